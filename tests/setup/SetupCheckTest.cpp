// The Check button of the Setup dialog against the console simulator, passes
// paced by the dialog's own timer: the verdict in the status box, what the
// user may do while a check runs, and the port always closed afterwards.
#include "tests/serial/Loopback.h"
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
// simulator's port (or another one) chosen while the configured port stays
// COM11.
bool ShowWithPort(MeterStage& stage, const Simulator& sim, const QString& port = {}) {
    if (sim.path.isEmpty() || !stage.Start())
        return false;
    TFormSetup& setup = *stage.setup;
    const QString chosen = port.isEmpty() ? sim.path : port;
    setup.ComboBoxPerseus->addItem(chosen);
    setup.show();
    setup.PageControlSetup->setCurrentWidget(setup.TabCAT);
    setup.ComboBoxPerseus->setCurrentIndex(setup.ComboBoxPerseus->findText(chosen));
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
    QVERIFY(!stage.meter->FLink || !stage.meter->FLink->IsOpen());
    QVERIFY(!PortHeld(path.toStdString()));
}

} // namespace

class SetupCheckTest : public QObject {
    Q_OBJECT

private slots:
    void answerEndsLime();
    void closeDuringCheckIsAtOnce_data();
    void closeDuringCheckIsAtOnce();
    void unansweredConnectEndsWithTheOpenError();
    void longVerdictShowsItsStartAndAllInTheTooltip();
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

// OK, Cancel and Esc close the dialog at once while a check runs, whatever
// the check waits for: a silent console, or a host that does not answer the
// connect (its accept queue full). The check ends with them and leaves no
// port open; only OK applies.
void SetupCheckTest::closeDuringCheckIsAtOnce_data() {
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("network");
    for (const bool network : {false, true}) {
        const char* link = network ? "host without answer" : "silent console";
        QTest::addRow("Cancel, %s", link) << QStringLiteral("cancel") << network;
        QTest::addRow("Esc, %s", link) << QStringLiteral("esc") << network;
        QTest::addRow("OK, %s", link) << QStringLiteral("ok") << network;
    }
}

void SetupCheckTest::closeDuringCheckIsAtOnce() {
    QFETCH(QString, how);
    QFETCH(bool, network);
    Simulator sim({QStringLiteral("--silent")});
    Listener listener(0);
    QVERIFY(listener.ok());
    FullBacklog backlog(listener);
    if (network && !backlog.full())
        QSKIP("the accept queue did not fill");
    const QString port = network ? QString::fromStdString(LoopbackName(listener.port())) : sim.path;

    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim, port));
    TFormSetup& setup = *stage.setup;
    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(setup.StaticTextTestPersus->text().toInt() >= 3, kCheckPatience);
    QVERIFY(setup.CheckRunning());

    if (how == QLatin1String("cancel"))
        QTest::mouseClick(setup.ButtonCancel, Qt::LeftButton);
    else if (how == QLatin1String("esc"))
        QTest::keyClick(&setup, Qt::Key_Escape);
    else
        QTest::mouseClick(setup.ButtonOk, Qt::LeftButton);
    QVERIFY(!setup.isVisible());
    QVERIFY(!setup.CheckRunning());
    QCOMPARE(setup.result(),
             int(how == QLatin1String("ok") ? QDialog::Accepted : QDialog::Rejected));
    QVERIFY(!stage.meter->FLink->IsOpen());
    QVERIFY(!PortHeld(sim.path.toStdString()));
    QCOMPARE(stage.meter->FComPort,
             how == QLatin1String("ok") ? port.toStdString() : std::string("COM11"));
    QVERIFY(stage.errors.isEmpty());
    // No box comes later either: the check is over.
    QTest::qWait(kCheckPassMs * 4);
    QVERIFY(stage.errors.isEmpty());
}

// A host that does not answer the connect: the passes count while it is
// under way, and the open error names it once no answer came in time.
void SetupCheckTest::unansweredConnectEndsWithTheOpenError() {
    Simulator sim;
    Listener listener(0);
    QVERIFY(listener.ok());
    FullBacklog backlog(listener);
    if (!backlog.full())
        QSKIP("the accept queue did not fill");
    const QString port = QString::fromStdString(LoopbackName(listener.port()));
    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim, port));
    TFormSetup& setup = *stage.setup;

    QVERIFY(CheckToTheEnd(setup));
    QCOMPARE(stage.errors.size(), 1);
    QCOMPARE(stage.errors.first(),
             QStringLiteral("Impossible to connect to %1\n\rNo answer from %1 within a second.")
                 .arg(port));
    QVERIFY(setup.isVisible());
    QVERIFY(!stage.meter->FLink->IsOpen());
}

// gqrx turning the meter's host away (it takes the connection and closes
// it) is told as a sentence, far wider than the box.
void SetupCheckTest::longVerdictShowsItsStartAndAllInTheTooltip() {
    Simulator sim;
    Listener listener;
    QVERIFY(listener.ok());
    MeterStage stage;
    QVERIFY(ShowWithPort(stage, sim,
                         QStringLiteral("gqrx:") +
                             QString::fromStdString(LoopbackName(listener.port()))));
    TFormSetup& setup = *stage.setup;

    QTest::mouseClick(setup.ButtonTestPerseus, Qt::LeftButton);
    Peer(listener.Accept()).Close();
    QVERIFY(QTest::qWaitFor([&] { return !setup.CheckRunning(); }, kCheckPatience));
    QCOMPARE(StatusColour(setup), QColor(255, 255, 0));
    const QString full = setup.StaticTextTestPersus->toolTip();
    QVERIFY2(full.startsWith(QStringLiteral("gqrx closed the connection without an answer")),
             qPrintable(full));
    const QString shown = setup.StaticTextTestPersus->text();
    QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
    QVERIFY2(full.startsWith(shown.chopped(1)), qPrintable(shown));
    QVERIFY(setup.StaticTextTestPersus->fontMetrics().horizontalAdvance(shown) <=
            setup.StaticTextTestPersus->contentsRect().width());
    QVERIFY(stage.errors.isEmpty());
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
    QVERIFY(!stage.meter->FLink->IsOpen());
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
