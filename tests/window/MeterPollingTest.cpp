// Polling as the window runs it: its buttons, the error boxes of a failed
// start, and a real pseudo-terminal playing the console program.
#include "tests/support/MeterStage.h"
#include "tests/support/PtyPair.h"

#include <QTest>
#include <QTimer>

namespace {

const QRgb kCore = qRgb(32, 32, 32);
const char kMissingPort[] = "/nonexistent/vorrim-rozi-port";

// The buttons and timers of a meter that is not polling.
void VerifyIdle(const TFormSmeter& m) {
    QVERIFY(!m.FSynchOn);
    QVERIFY(m.AntButtonSynch->isVisible());
    QVERIFY(!m.AntButtonSynchOn->isVisible());
    QVERIFY(m.AntButtonSetup->Enabled());
    QVERIFY(!m.Timer_CAT->isActive());
    QVERIFY(!m.TimerAutoStart->isActive());
    QVERIFY(!m.FLink || !m.FLink->IsOpen());
}

} // namespace

class MeterPollingTest : public QObject {
    Q_OBJECT

private slots:
    void failedStartShowsOneBox_data();
    void failedStartShowsOneBox();
    void missingSettingsFile();
    void startStopAndStartAgain();
    void linkTroubleIsTheNeedlesTooltip();
};

void MeterPollingTest::failedStartShowsOneBox_data() {
    QTest::addColumn<bool>("automatic");
    QTest::newRow("start button") << false;
    QTest::newRow("automatic start") << true;
}

// The box goes through the one error-box function; the meter stays idle and
// its buttons and needle as they were.
void MeterPollingTest::failedStartShowsOneBox() {
    QFETCH(bool, automatic);
    MeterSettings settings;
    settings.port = kMissingPort;
    settings.autoSynch = automatic ? 1 : 0;
    MeterStage stage(settings);
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    const QImage before = stage.Screen();

    if (!automatic)
        stage.Click(m.AntButtonSynch);
    QTRY_COMPARE(stage.errors.size(), 1);
    QCOMPARE(stage.errors.first(),
             QStringLiteral("Impossible to open serial port: %1\n\rNo such file or directory.\n\r"
                            "Choose the port in Setup, on the CAT page.")
                 .arg(kMissingPort));
    VerifyIdle(m);
    QCOMPARE(m.FNeedleAngle, kRestAngle);
    QTRY_COMPARE(stage.Screen(), before);
    QCOMPARE(stage.errors.size(), 1);
}

// No settings file: one box that tells where the file was looked for, then
// the end before the window is shown; nothing is written.
void MeterPollingTest::missingSettingsFile() {
    MeterStage stage(std::nullopt);
    TFormSmeter& m = *stage.meter;
    QCOMPARE(stage.errors,
             QStringList("File ConfigVorrim-Rozi.txt not found.\n\rPut the file in the folder " +
                         QDir::currentPath() +
                         "\n\rAn example settings file is installed as " VR_EXAMPLE_PATH));
    QVERIFY(!m.Run());
    QVERIFY(m.Terminated());
    QVERIFY(!m.isVisible());
    QVERIFY(!m.TimerAutoStart->isActive());
    QCoreApplication::processEvents();
    QCOMPARE(stage.errors.size(), 1);
    QVERIFY(QDir(stage.Folder()).entryList(QDir::Files).isEmpty());
}

// The console program on a pty: the start button opens the port and sends the
// first request at once, replies move the needle, the AVG pair works during
// polling, the stop button parks the needle, and the same port starts again.
void MeterPollingTest::startStopAndStartAgain() {
    PtyPair console;
    QVERIFY(console.ok());
    MeterSettings settings;
    settings.port = console.slavePath();
    MeterStage stage(settings);
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    VerifyIdle(m);

    stage.Click(m.AntButtonSynch);
    QVERIFY(m.FSynchOn);
    QVERIFY(!m.AntButtonSynch->isVisible());
    QVERIFY(m.AntButtonSynchOn->isVisible());
    QVERIFY(!m.AntButtonSetup->Enabled());
    QCOMPARE(m.AntButtonSetup->State(), TAntButton::StateDisabled);
    QVERIFY(m.Timer_CAT->isActive());
    QCOMPARE(console.read(6), std::string("ZZSM0;"));

    // The disabled Setup button opens no dialog (a guard closes one that
    // would open, so that a fault cannot hang the test).
    bool opened = false;
    QTimer guard;
    connect(&guard, &QTimer::timeout, &m, [&] {
        if (m.FormSetup->isVisible()) {
            opened = true;
            m.FormSetup->reject();
        }
    });
    guard.start(5);
    stage.Click(m.AntButtonSetup);
    guard.stop();
    QVERIFY(!opened);

    QVERIFY(console.write("ZZSM0134;"));
    QTRY_COMPARE(m.FNeedleAngle, AngleForLevel(-73));
    QCOMPARE(stage.Screen().pixel(168, 25), kCore);

    // Smoothing switched on while polling: the next reading moves the needle
    // as it is, the one after falls by one step.
    stage.Click(m.AntButtonAVG);
    QVERIFY(m.FAvgOn);
    QVERIFY(m.AntButtonAVGOn->isVisible());
    QVERIFY(console.write("ZZSM0254;"));
    QTRY_COMPARE(m.FNeedleAngle, AngleForLevel(-13));
    QVERIFY(console.write("ZZSM0020;"));
    QTRY_COMPARE(m.FNeedleAngle, AngleForLevel(-15));

    // The stop parks the needle at once, smoothing on and the needle high.
    stage.Click(m.AntButtonSynchOn);
    VerifyIdle(m);
    QCOMPARE(m.FNeedleAngle, kRestAngle);
    const QImage parked = stage.Screen();
    QCOMPARE(parked.pixel(66, 78), kCore);
    QCOMPARE(parked.pixel(168, 25), m.ImageSfondoBianco->Picture().pixel(168, 25));
    QVERIFY(stage.errors.isEmpty());

    // Again on the same port.
    console.drain(std::chrono::milliseconds(50));
    stage.Click(m.AntButtonSynch);
    QVERIFY(m.FSynchOn);
    QCOMPARE(console.read(6), std::string("ZZSM0;"));
    QVERIFY(console.write("ZZSM0174;"));
    QTRY_COMPARE(m.FNeedleAngle, AngleForLevel(-53));
    stage.Click(m.AntButtonSynchOn);
    VerifyIdle(m);
    QVERIFY(stage.errors.isEmpty());
}

METER_TEST_MAIN(MeterPollingTest)
// What a link finds wrong while polling is the needle's tooltip, until a level
// comes; no box.
void MeterPollingTest::linkTroubleIsTheNeedlesTooltip() {
    MeterStage stage(MeterSettings{});
    QVERIFY(stage.Start());
    TFormSmeter& m = *stage.meter;
    QCOMPARE(m.PaintBoxSmeter->toolTip(), QString());

    LinkInput refused;
    refused.error = LinkError::LevelRefused;
    refused.errorText = "rigctld answered RPRT -11 to l STRENGTH.";
    m.TakeInput(refused);
    QCOMPARE(m.PaintBoxSmeter->toolTip(),
             QStringLiteral("rigctld answered RPRT -11 to l STRENGTH."));

    LinkInput level;
    level.levels = {{-73, 1000}};
    m.TakeInput(level);
    QCOMPARE(m.PaintBoxSmeter->toolTip(), QString());
    QVERIFY(stage.errors.isEmpty());
}

#include "MeterPollingTest.moc"
