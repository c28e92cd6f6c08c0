// The Check button of the Setup dialog against the console simulator, passes
// paced by the dialog's own timer: the verdict in the status box, what the
// user may do while a check runs, and the port always closed afterwards.
#include "tests/setup/SimulatorProcess.h"
#include "tests/support/MeterStage.h"

#include <QComboBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// A whole check takes about 2.5 s; this leaves room for a slow machine.
constexpr int kCheckPatience = 20000;

// The meter started and its dialog shown, on its CAT page, with the
// simulator's port chosen while the configured port stays COM11.
bool ShowWithPort(MeterStage& stage, const Simulator& sim) {
    if (sim.path.isEmpty() || !stage.Start())
        return false;
    TFormSetup& setup = *stage.setup;
    setup.ComboBoxPerseus->addItem(sim.path);
    setup.show();
    setup.PageControlSetup->setCurrentWidget(setup.TabCAT);
    setup.ComboBoxPerseus->setCurrentIndex(setup.ComboBoxPerseus->findText(sim.path));
    return true;
}

// A click on Check, then its end.
bool CheckToTheEnd(TFormSetup& setup) {
    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton);
    return QTest::qWaitFor([&] { return !setup.CheckRunning(); }, kCheckPatience);
}

QColor StatusColour(const TFormSetup& setup) {
    return setup.StaticTextTestPersus->palette().color(QPalette::Window);
}

// The meter's port state is as before any check: nothing open, no bytes.
void VerifyPortLeftClosed(const MeterStage& stage, const QString& path) {
    QCOMPARE(stage.meter->FPortHandle, INVALID_HANDLE_VALUE);
    QVERIFY(stage.meter->FReplyBuffer.empty());
    QVERIFY(!PortHeld(path.toStdString()));
}

} // namespace

class SetupCheckTest : public QObject {
    Q_OBJECT

private slots:
    void answerEndsLime();
    void silentEndsRedWhileCloseWaits();
    void okDuringCheckAppliesAndClosesAtTheEnd();
    void portHeldElsewhere();
    void dialogGoneDuringCheck();
};

void SetupCheckTest::answerEndsLime() {
    Simulator sim;
    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim));
    TFormSetup& setup = *stage.setup;

    QVERIFY(CheckToTheEnd(setup));
    QVERIFY2(QRegularExpression(QStringLiteral("^[0-9]+ - Ok$"))
                 .match(setup.StaticTextTestPersus->text())
                 .hasMatch(),
             qPrintable(setup.StaticTextTestPersus->text()));
    QCOMPARE(StatusColour(setup), QColor(0, 255, 0));
    VerifyPortLeftClosed(stage, sim.path);
    QCOMPARE(stage.meter->FComPort, std::string("COM11"));
    QVERIFY(stage.errors.isEmpty());
}

// A silent console: the passes count to 100, then red "Error". Check again,
// Cancel and the close box are taken meanwhile; the dialog closes when the
// check has ended, and nothing is applied.
void SetupCheckTest::silentEndsRedWhileCloseWaits() {
    Simulator sim({QStringLiteral("--silent")});
    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim));
    TFormSetup& setup = *stage.setup;

    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(setup.StaticTextTestPersus->text().toInt() >= 8, kCheckPatience);
    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton); // ignored
    QTest::mouseClick(setup.ButtonCancel, Qt::LeftButton);
    setup.close();
    QVERIFY(setup.isVisible());
    QVERIFY(setup.CheckRunning());

    QTRY_VERIFY_WITH_TIMEOUT(!setup.isVisible(), kCheckPatience);
    QCOMPARE(setup.StaticTextTestPersus->text(), QStringLiteral("Error"));
    QCOMPARE(StatusColour(setup), QColor(255, 0, 0));
    QCOMPARE(setup.result(), int(QDialog::Rejected));
    VerifyPortLeftClosed(stage, sim.path);
    QCOMPARE(stage.meter->FComPort, std::string("COM11"));
    QCOMPARE(stage.SettingsFile(), SettingsText(MeterSettings()));
    QVERIFY(stage.errors.isEmpty());
}

// OK is handled at once, the closing waits for the check's verdict.
void SetupCheckTest::okDuringCheckAppliesAndClosesAtTheEnd() {
    Simulator sim({QStringLiteral("--delay"), QStringLiteral("300")});
    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim));
    TFormSetup& setup = *stage.setup;

    // The clicks are handled one after the other with no pass between them.
    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton);
    QVERIFY(setup.CheckRunning());
    QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);
    QCOMPARE(stage.meter->FComPort, sim.path.toStdString());
    QVERIFY(stage.SettingsFile().contains("ComCat1=" + sim.path.toLocal8Bit() + ";"));
    QVERIFY(setup.isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!setup.isVisible(), kCheckPatience);
    QVERIFY(setup.StaticTextTestPersus->text().endsWith(QStringLiteral(" - Ok")));
    QCOMPARE(setup.result(), int(QDialog::Accepted));
    VerifyPortLeftClosed(stage, sim.path);
}

// The error box names the port; the status box keeps the last verdict.
void SetupCheckTest::portHeldElsewhere() {
    Simulator sim;
    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim));
    TFormSetup& setup = *stage.setup;
    QVERIFY(CheckToTheEnd(setup));
    const QString verdict = setup.StaticTextTestPersus->text();
    QVERIFY(verdict.endsWith(QStringLiteral(" - Ok")));

    QProcess holder;
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("--exclusive"), sim.path, QStringLiteral("cat")});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(PortHeld(sim.Path()), 10000);

    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton);
    QCOMPARE(stage.errors,
             QStringList{QStringLiteral("Impossible to open serial port: ") + sim.path +
                         "\n\rThe port is in use by another program. It is held "
                         "by flock (process " +
                         QString::number(holder.processId()) + ")."});
    QVERIFY(!setup.CheckRunning());
    QCOMPARE(setup.StaticTextTestPersus->text(), verdict);
    QCOMPARE(StatusColour(setup), QColor(0, 255, 0));
    QCOMPARE(stage.meter->FPortHandle, INVALID_HANDLE_VALUE);
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
}

// The program ends while a check runs: the meter window takes its dialog
// with it, the check ends before the meter's port object goes, and the port
// is not left open.
void SetupCheckTest::dialogGoneDuringCheck() {
    Simulator sim({QStringLiteral("--silent")});
    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim));
    QTest::mouseClick(stage.setup->ButtonTestPerseus, Qt::LeftButton);
    QVERIFY(stage.setup->CheckRunning());
    QVERIFY(PortHeld(sim.Path()));
    QPointer<TFormSetup> dialog(stage.setup);

    stage.meter.reset();
    QVERIFY(dialog.isNull());
    QVERIFY(!PortHeld(sim.path.toStdString()));
}

METER_TEST_MAIN(SetupCheckTest)
#include "SetupCheckTest.moc"
