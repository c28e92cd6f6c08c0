// The Calibrate dialog from the face's menu: S9 offered first, any level in
// dBm typed; OK sets the calibration that makes the reading now show that
// level and saves it; with no reading, or a calibration beyond the bounds, it
// offers nothing to apply. What it says of the reading fits the meter's
// state (polling or not) and the receiver's unit (gqrx's dBFS are not dBm).
// Enter, Esc and Alt+L work as usual.
#include "ui/meter/CalibrateDialog.h"
#include "base/NumberText.h"
#include "core/Calibration.h"
#include "core/OptionalSettings.h"
#include "tests/support/MeterStage.h"
#include "ui/meter/FaceMenu.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>

namespace {

bool ShowActive(QDialog& dialog) {
    dialog.show();
    dialog.activateWindow();
    return QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; });
}

QAction* CalibrateAction(TFormSmeter& meter) {
    for (QAction* action : meter.FaceMenu->Menu()->actions())
        if (action->text() == QStringLiteral("&Calibrate..."))
            return action;
    return nullptr;
}

} // namespace

class CalibrateDialogTest : public QObject {
    Q_OBJECT

private slots:
    void menuOpensTheDialogModal();
    void opensLevelWithTheMeter();
    void s9IsOfferedAndEnterApplies();
    void aTypedLevelApplies_data();
    void aTypedLevelApplies();
    void nothingToApply_data();
    void nothingToApply();
    void followsTheReadingWhileShown();
    void theReadingIsToldAsItIs_data();
    void theReadingIsToldAsItIs();
    void theReadingAtTheClickCounts();
    void escapeAppliesNothing();
};

// The entry is in the face's menu; it opens the dialog modal, over the meter.
void CalibrateDialogTest::menuOpensTheDialogModal() {
    MeterStage stage;
    QVERIFY(stage.Start());
    QAction* action = CalibrateAction(*stage.meter);
    QVERIFY(action);
    bool opened = false;
    QTimer::singleShot(0, [&] {
        auto* dialog = qobject_cast<TCalibrateDialog*>(QApplication::activeModalWidget());
        opened = dialog && dialog->parentWidget() == stage.meter.get() && dialog->isVisible();
        if (dialog)
            dialog->reject();
    });
    action->trigger();
    QVERIFY(opened);
}

// As Setup does: level with the meter's top, centred on it, on the screen.
void CalibrateDialogTest::opensLevelWithTheMeter() {
    MeterStage stage(PlacedAt(300, 200));
    QVERIFY(stage.Start());
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));
    const QRect meter = stage.meter->frameGeometry();
    const QRect placed = dialog.frameGeometry();
    QCOMPARE(placed.top(), meter.top());
    QCOMPARE(placed.left(), meter.left() + (meter.width() - placed.width()) / 2);
    QVERIFY(stage.meter->screen()->availableGeometry().contains(placed));
}

void CalibrateDialogTest::s9IsOfferedAndEnterApplies() {
    MeterStage stage;
    QVERIFY(stage.Start());
    const QByteArray before = stage.SettingsFile();
    stage.meter->TakeReading(-85); // rigctld's dummy rig
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));

    QVERIFY(dialog.EditLevel->hasFocus());
    QCOMPARE(dialog.EditLevel->text(), QStringLiteral("-73.0"));
    QCOMPARE(dialog.EditLevel->selectedText(), QStringLiteral("-73.0")); // typing replaces it
    QVERIFY(dialog.LabelReading->text().contains(QStringLiteral("-85.0 dBm")));
    QVERIFY(dialog.LabelOutcome->text().contains(QStringLiteral("+12.0 dB")));
    QVERIFY(dialog.ButtonOk->isEnabled());

    QTest::keyClick(dialog.EditLevel, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QCOMPARE(stage.meter->FCalibration.Db(), 12.0);
    QCOMPARE(stage.SettingsFile(), before + "CalibrationDb=12.0;\r\n");

    // The next reading shows S9.
    stage.meter->TakeReading(-85);
    QCOMPARE(stage.meter->FNeedleAngle, AngleForLevel(-73));
}

void CalibrateDialogTest::aTypedLevelApplies_data() {
    QTest::addColumn<double>("raw");
    QTest::addColumn<double>("before");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("applied");
    QTest::newRow("a serial console at -100") << -100.0 << 0.0 << "-106.5" << -6.5;
    QTest::newRow("calibrated before") << -100.0 << 20.0 << "-106.5" << -6.5;
    QTest::newRow("a receiver in dBFS") << -40.0 << 0.0 << "-73" << -33.0;
    QTest::newRow("letters are not typed") << -85.0 << 0.0 << "-7x3 dBm" << 12.0;
}

void CalibrateDialogTest::aTypedLevelApplies() {
    QFETCH(double, raw);
    QFETCH(double, before);
    QFETCH(QString, typed);
    QFETCH(double, applied);
    MeterStage stage;
    QVERIFY(stage.Start());
    stage.meter->FCalibration.SetDb(before);
    stage.meter->TakeReading(raw);
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));
    QTest::keyClicks(dialog.EditLevel, typed);
    QVERIFY(dialog.LabelOutcome->text().contains(QString::fromStdString(SignedDb(applied))));
    QTest::mouseClick(dialog.ButtonOk, Qt::LeftButton);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(stage.meter->FCalibration.Db(), applied);
    QVERIFY(stage.SettingsFile().contains("CalibrationDb=" +
                                          QByteArray::fromStdString(CalibrationText(applied))));
}

// With no reading (not polling), or one that would need more than the bounds
// allow, or no level typed: OK is off, Enter does nothing, and the dialog says
// why.
void CalibrateDialogTest::nothingToApply_data() {
    QTest::addColumn<bool>("reading");
    QTest::addColumn<double>("raw");
    QTest::addColumn<QString>("typed"); // empty: S9 as offered
    QTest::addColumn<QString>("says");
    QTest::newRow("no reading") << false << 0.0 << ""
                                << "No reading now";
    QTest::newRow("a stopped receiver's -200") << true << -200.0 << ""
                                               << "+127.0 dB; it can be";
    QTest::newRow("a level beyond the dial") << true << -85.0 << "99"
                                             << "+184.0 dB; it can be";
    QTest::newRow("no level") << true << -85.0 << "-"
                              << "Type the level";
}

void CalibrateDialogTest::nothingToApply() {
    QFETCH(bool, reading);
    QFETCH(double, raw);
    QFETCH(QString, typed);
    QFETCH(QString, says);
    MeterStage stage;
    QVERIFY(stage.Start());
    if (reading)
        stage.meter->TakeReading(raw);
    const QByteArray before = stage.SettingsFile();
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));
    if (!typed.isEmpty())
        QTest::keyClicks(dialog.EditLevel, typed);

    QVERIFY((dialog.LabelReading->text() + dialog.LabelOutcome->text()).contains(says));
    QVERIFY(!dialog.ButtonOk->isEnabled());
    QTest::keyClick(dialog.EditLevel, Qt::Key_Return);
    QVERIFY(!dialog.ButtonOkClick());
    QVERIFY(dialog.isVisible());
    QCOMPARE(stage.meter->FCalibration.Db(), 0.0);
    QCOMPARE(stage.SettingsFile(), before);
}

// A console that comes back while the dialog shows: its reading shows, and OK
// comes on; the needle resting takes both away again.
void CalibrateDialogTest::followsTheReadingWhileShown() {
    MeterStage stage;
    QVERIFY(stage.Start());
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));
    QVERIFY(!dialog.ButtonOk->isEnabled());

    stage.meter->TakeReading(-97);
    QVERIFY(QTest::qWaitFor([&] { return dialog.ButtonOk->isEnabled(); }));
    QVERIFY(dialog.LabelReading->text().contains(QStringLiteral("-97.0 dBm, S5")));
    QVERIFY(dialog.LabelOutcome->text().contains(QStringLiteral("+24.0 dB")));

    stage.meter->FCalibration.Forget();
    QVERIFY(QTest::qWaitFor([&] { return !dialog.ButtonOk->isEnabled(); }));
    QVERIFY(dialog.LabelReading->text().startsWith(QStringLiteral("No reading now")));
}

void CalibrateDialogTest::theReadingIsToldAsItIs_data() {
    QTest::addColumn<QString>("port");
    QTest::addColumn<bool>("polling");
    QTest::addColumn<double>("raw"); // kNoLevel: none
    QTest::addColumn<double>("calibration");
    QTest::addColumn<QString>("says");
    QTest::addColumn<QString>("never");
    QTest::newRow("not polling") << "COM11" << false << double(kNoLevel) << 0.0
                                 << "No reading now: start the meter with Synch"
                                 << "dBFS";
    QTest::newRow("polling, the console silent")
        << "COM11" << true << double(kNoLevel) << 0.0
        << "No level comes in: the receiver gives no reading while the meter polls."
        << "Synch";
    QTest::newRow("polling gqrx, which is silent")
        << "gqrx:127.0.0.1" << true << double(kNoLevel) << 0.0 << "No level comes in"
        << "Synch";
    QTest::newRow("a console in dBm")
        << "COM11" << true << -85.0 << 12.0
        << "Reads now: -73.0 dBm, S9 (-85.0 from the receiver, calibration +12.0 dB)."
        << "dBFS";
    QTest::newRow("rigctld in dBm")
        << "rigctld:127.0.0.1" << true << -85.0 << 0.0 << "Reads now: -85.0 dBm, S7"
        << "dBFS";
    QTest::newRow("gqrx uncalibrated")
        << "gqrx:127.0.0.1:7356" << true << -80.3 << 0.0
        << "Reads now: -80.3 dBFS from the receiver, calibration 0.0 dB: the dial shows "
           "-80.3, S8."
        << "dBm";
    QTest::newRow("gqrx calibrated")
        << "gqrx:127.0.0.1" << true << -80.3 << 20.0
        << "Reads now: -80.3 dBFS from the receiver, calibration +20.0 dB: the dial shows "
           "-60.3, S9+10."
        << "dBm";
}

void CalibrateDialogTest::theReadingIsToldAsItIs() {
    QFETCH(QString, port);
    QFETCH(bool, polling);
    QFETCH(double, raw);
    QFETCH(double, calibration);
    QFETCH(QString, says);
    QFETCH(QString, never);
    MeterStage stage;
    QVERIFY(stage.Start());
    stage.meter->FComPort = port.toStdString();
    stage.meter->FCalibration.SetDb(calibration);
    if (raw > kNoLevel)
        stage.meter->TakeReading(raw);
    stage.meter->FSynchOn = polling;
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));
    const QString reading = dialog.LabelReading->text();
    QVERIFY2(reading.contains(says), qPrintable(reading));
    QVERIFY2(!reading.contains(never), qPrintable(reading));
    // All of it shows in the dialog's fixed size.
    QLabel* label = dialog.LabelReading;
    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(reading));
    stage.meter->FSynchOn = false;
}

// A fading signal: what counts is the reading when OK is pressed, not the one
// the dialog showed last.
void CalibrateDialogTest::theReadingAtTheClickCounts() {
    MeterStage stage;
    QVERIFY(stage.Start());
    stage.meter->TakeReading(-85);
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));
    QVERIFY(dialog.ButtonOk->isEnabled());

    stage.meter->TakeReading(-80);
    QVERIFY(dialog.ButtonOkClick());
    QCOMPARE(stage.meter->FCalibration.Db(), 7.0);

    stage.meter->FCalibration.Forget();
    QVERIFY(!dialog.ButtonOkClick());
    QCOMPARE(stage.meter->FCalibration.Db(), 7.0);
}

void CalibrateDialogTest::escapeAppliesNothing() {
    MeterStage stage;
    QVERIFY(stage.Start());
    stage.meter->TakeReading(-85);
    const QByteArray before = stage.SettingsFile();
    TCalibrateDialog dialog(*stage.meter, stage.meter.get());
    QVERIFY(ShowActive(dialog));
    // Alt+L comes back to the level from elsewhere in the dialog.
    dialog.ButtonCancel->setFocus();
    QTest::keyClick(&dialog, Qt::Key_L, Qt::AltModifier);
    QVERIFY(dialog.EditLevel->hasFocus());
    QTest::keyClick(dialog.EditLevel, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QCOMPARE(stage.meter->FCalibration.Db(), 0.0);
    QCOMPARE(stage.SettingsFile(), before);
}

METER_TEST_MAIN(CalibrateDialogTest)
#include "CalibrateDialogTest.moc"
