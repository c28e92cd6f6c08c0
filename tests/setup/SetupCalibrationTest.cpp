// The Setup dialog's calibration field on the CAT page: it shows the
// calibration in force, takes a signed number with one decimal at most, and
// applies nothing that cannot be applied: a number beyond the bounds is
// brought to the bound and shown first, a text that is no number stays until
// it is put right. Empty or 0 is no calibration.
#include "core/OptionalSettings.h"
#include "tests/support/MeterStage.h"
#include "ui/setup/RadioGroup.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

namespace {

bool ShowActive(TFormSetup& setup) {
    setup.show();
    setup.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &setup; });
}

// The settings file with one more line, read again as at the start.
void AddLine(MeterStage& stage, const QByteArray& line) {
    QFile file(stage.ConfigPath());
    QVERIFY(file.open(QIODevice::Append));
    file.write(line + "\r\n");
    file.close();
    QVERIFY(stage.meter->LoadConfigLines());
    stage.meter->LoadConfig();
}

// The field with the focus and the given text, on its page.
void EditCalibration(TFormSetup& setup, const QString& text) {
    setup.PageControlSetup->setCurrentWidget(setup.TabCAT);
    setup.LabeledEditCalibration->setFocus();
    setup.LabeledEditCalibration->setText(text);
}

} // namespace

class SetupCalibrationTest : public QObject {
    Q_OBJECT

private slots:
    void fieldShowsTheCalibration_data();
    void fieldShowsTheCalibration();
    void fitsTheCatPage();
    void keysTypeANumberOnly_data();
    void keysTypeANumberOnly();
    void okAppliesAndSaves_data();
    void okAppliesAndSaves();
    void okShowsWhatCannotBeApplied_data();
    void okShowsWhatCannotBeApplied();
    void cancelAppliesNothing();
};

void SetupCalibrationTest::fieldShowsTheCalibration_data() {
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<QString>("shown");
    QTest::newRow("none") << QByteArray() << "";
    QTest::newRow("negative") << QByteArray("CalibrationDb=-6.5;") << "-6.5";
    QTest::newRow("whole") << QByteArray("CalibrationDb=12;") << "12.0";
    QTest::newRow("zero") << QByteArray("CalibrationDb=0.0;") << "";
    QTest::newRow("no number") << QByteArray("CalibrationDb=abc;") << "";
}

void SetupCalibrationTest::fieldShowsTheCalibration() {
    QFETCH(QByteArray, line);
    QFETCH(QString, shown);
    MeterStage stage;
    QVERIFY(stage.Start());
    if (!line.isEmpty())
        AddLine(stage, line);
    stage.setup->show();
    QCOMPARE(stage.setup->LabeledEditCalibration->text(), shown);
}

// Within the dialog's fixed size: the group lies on the page beside the
// receiver choice, its caption whole inside it.
void SetupCalibrationTest::fitsTheCatPage() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    setup.PageControlSetup->setCurrentWidget(setup.TabCAT);
    QCOMPARE(setup.size(), QSize(412, 273));

    const QRect group = setup.GroupBoxCalibration->geometry();
    QVERIFY(setup.TabCAT->rect().contains(group));
    QVERIFY(!group.intersects(setup.RadioGroupRTX->geometry()));
    QVERIFY(!group.intersects(setup.GroupBoxPerseus->geometry()));
    const QRect inside = setup.GroupBoxCalibration->rect();
    QVERIFY(inside.contains(setup.LabeledEditCalibration->geometry()));
    QVERIFY(inside.contains(setup.LabelCalibration->geometry()));
    QVERIFY(
        !setup.LabelCalibration->geometry().intersects(setup.LabeledEditCalibration->geometry()));

    // Alt+L, the caption's key, reaches the field.
    setup.ButtonOk->setFocus();
    QTest::keyClick(&setup, Qt::Key_L, Qt::AltModifier);
    QVERIFY(setup.LabeledEditCalibration->hasFocus());
}

// Keys pressed in the empty field; the text they leave.
void SetupCalibrationTest::keysTypeANumberOnly_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("text");
    QTest::newRow("negative with a decimal") << "-6.5"
                                             << "-6.5";
    QTest::newRow("letters and blanks dropped") << "1a2 x"
                                                << "12";
    QTest::newRow("a second decimal dropped") << "12.55"
                                              << "12.5";
    QTest::newRow("a sign only in front") << "+1-2"
                                          << "+12";
    QTest::newRow("a comma is no point") << "6,5"
                                         << "65";
    QTest::newRow("four digits") << "1000"
                                 << "100";
}

void SetupCalibrationTest::keysTypeANumberOnly() {
    QFETCH(QString, typed);
    QFETCH(QString, text);
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    EditCalibration(setup, QString());
    QTest::keyClicks(setup.LabeledEditCalibration, typed);
    QCOMPARE(setup.LabeledEditCalibration->text(), text);
}

void SetupCalibrationTest::okAppliesAndSaves_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("applied");
    QTest::addColumn<QByteArray>("added"); // to the file; empty: the file is as before
    QTest::newRow("negative") << "-6.5" << -6.5 << QByteArray("CalibrationDb=-6.5;\r\n");
    QTest::newRow("whole") << "12" << 12.0 << QByteArray("CalibrationDb=12.0;\r\n");
    QTest::newRow("bound") << "-100" << -100.0 << QByteArray("CalibrationDb=-100.0;\r\n");
    QTest::newRow("empty") << "" << 0.0 << QByteArray();
    QTest::newRow("zero") << "0" << 0.0 << QByteArray();
    QTest::newRow("blanks") << "  " << 0.0 << QByteArray();
}

void SetupCalibrationTest::okAppliesAndSaves() {
    QFETCH(QString, typed);
    QFETCH(double, applied);
    QFETCH(QByteArray, added);
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    const QByteArray before = stage.SettingsFile();
    EditCalibration(setup, typed);
    QTest::keyClick(setup.LabeledEditCalibration, Qt::Key_Return);

    QVERIFY(!setup.isVisible());
    QCOMPARE(setup.result(), int(QDialog::Accepted));
    QCOMPARE(stage.meter->FCalibration.Db(), applied);
    QCOMPARE(stage.SettingsFile(), before + added);
}

// Enter works OK in the field, a click on OK leaves it first; either way a
// value that cannot be applied is not: the first OK shows the field (brought
// into range where it can be), selected, and applies nothing.
void SetupCalibrationTest::okShowsWhatCannotBeApplied_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("click");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("retyped"); // for the next OK; empty: as shown
    QTest::addColumn<double>("applied");
    for (const bool click : {false, true}) {
        const char* how = click ? "click on OK" : "Enter";
        QTest::addRow("above, %s", how) << "150" << click << "100.0"
                                        << "" << 100.0;
        QTest::addRow("below, %s", how) << "-100.5" << click << "-100.0"
                                        << "" << -100.0;
        QTest::addRow("a sign alone, %s", how) << "-" << click << "-"
                                               << "-6" << -6.0;
        QTest::addRow("no decimal after the point, %s", how) << "12." << click << "12."
                                                             << "12.5" << 12.5;
    }
}

void SetupCalibrationTest::okShowsWhatCannotBeApplied() {
    QFETCH(QString, typed);
    QFETCH(bool, click);
    QFETCH(QString, shown);
    QFETCH(QString, retyped);
    QFETCH(double, applied);
    MeterStage stage;
    QVERIFY(stage.Start());
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    const QByteArray before = stage.SettingsFile();
    EditCalibration(setup, typed);
    // On another page when OK is pressed: the field's page comes back.
    if (click)
        setup.PageControlSetup->setCurrentWidget(setup.TabSystem);
    const auto ok = [&] {
        if (click)
            QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);
        else
            QTest::keyClick(setup.LabeledEditCalibration, Qt::Key_Return);
    };
    ok();

    QVERIFY(setup.isVisible());
    QCOMPARE(setup.PageControlSetup->currentWidget(), setup.TabCAT);
    QVERIFY(setup.LabeledEditCalibration->hasFocus());
    QCOMPARE(setup.LabeledEditCalibration->text(), shown);
    QCOMPARE(setup.LabeledEditCalibration->selectedText(), shown);
    QCOMPARE(stage.meter->FCalibration.Db(), 0.0);
    QCOMPARE(stage.SettingsFile(), before);

    if (!retyped.isEmpty()) {
        // Still no number: still nothing applied.
        ok();
        QVERIFY(setup.isVisible());
        QCOMPARE(stage.SettingsFile(), before);
        QTest::keyClicks(setup.LabeledEditCalibration, retyped);
    }
    ok();
    QVERIFY(!setup.isVisible());
    QCOMPARE(stage.meter->FCalibration.Db(), applied);
    QVERIFY(stage.SettingsFile().contains(
        "CalibrationDb=" + QByteArray::fromStdString(CalibrationText(applied)) + ";"));
}

void SetupCalibrationTest::cancelAppliesNothing() {
    MeterStage stage;
    QVERIFY(stage.Start());
    AddLine(stage, "CalibrationDb=3.5;");
    TFormSetup& setup = *stage.setup;
    QVERIFY(ShowActive(setup));
    const QByteArray before = stage.SettingsFile();
    EditCalibration(setup, QStringLiteral("-20"));
    QTest::keyClick(setup.LabeledEditCalibration, Qt::Key_Escape);
    QVERIFY(!setup.isVisible());
    QCOMPARE(stage.meter->FCalibration.Db(), 3.5);
    QCOMPARE(stage.SettingsFile(), before);
    // The next showing loads the meter's value again.
    setup.show();
    QCOMPARE(setup.LabeledEditCalibration->text(), QStringLiteral("3.5"));
}

METER_TEST_MAIN(SetupCalibrationTest)
#include "SetupCalibrationTest.moc"
