// The port check's steps and verdicts on real pseudo-terminals, with the
// passes driven directly: the console's side is either a test pty whose
// bytes the test writes pass by pass, or the simulator. No display needed.
#include "core/PortCheck.h"
#include "core/SmeterCore.h"
#include "tests/serial/Loopback.h"
#include "tests/setup/SimulatorProcess.h"
#include "tests/support/Descriptors.h"
#include "tests/support/PtyPair.h"
#include "tests/support/QuietCore.h"

#include <QTest>

#include <memory>
#include <termios.h>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(CheckColour)

namespace {

struct Shown {
    CheckColour colour;
    std::string text;
};

// The meter's state with its port object; error boxes are recorded.
class CheckStage : public QuietCore, public CheckStatusBox {
public:
    CheckStage() { FPort = std::make_unique<TPortaSeriale>(); }

    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    void ShowCheckStatus(CheckColour colour, const std::string& text) override {
        shown.push_back({colour, text});
    }

    std::vector<std::string> errorBoxes;
    std::vector<Shown> shown;
    TPortCheck check{*this, *this};
};

// Bytes waiting at the meter's side of the port the check holds, seen at a
// descriptor on the same tty (the test's own) or at the link's socket.
bool WaitForInput(int meterSide, size_t count) {
    return waitForBytes(meterSide, count, 5000ms);
}

// The check's link is open (or opening).
bool LinkOpen(const CheckStage& stage) {
    return stage.FLink && stage.FLink->IsOpen();
}

} // namespace

class PortCheckTest : public QObject {
    Q_OBJECT

private slots:
    void verdicts_data();
    void verdicts();
    void inputWaitingBeforeTheCheckIsDiscarded();
    void simulatorAnswersInTheFirstPass();
    void greetingOverTcpIsSkipped();
    void silentPortCountsWithFlashesThenRed();
    void portHeldByAnotherProcess();
    void oneCheckAtATimeAndAbort();
};

// What the console writes before each pass, and the verdict.
void PortCheckTest::verdicts_data() {
    QTest::addColumn<QStringList>("arrivals");
    QTest::addColumn<CheckColour>("colour");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("pass");

    QTest::newRow("both replies at once")
        << QStringList{"ZZMD01;ZZMD01;"} << CheckColour::Lime << "1 - Ok" << 1;
    QTest::newRow("reply in a later pass")
        << QStringList{"", "", "ZZMD01;"} << CheckColour::Lime << "3 - Ok" << 3;
    QTest::newRow("reply split over two passes")
        << QStringList{"ZZMD", "01;"} << CheckColour::Lime << "2 - Ok" << 2;
    QTest::newRow("text ending with ; before the reply")
        << QStringList{"?;ZZMD01;"} << CheckColour::Yellow << "Reply Error: $00" << 1;
    QTest::newRow("; in one pass, ZZMD in the next")
        << QStringList{"AB;", "ZZMD01;"} << CheckColour::Yellow << "Reply Error: $00" << 2;
    QTest::newRow("replies without ZZMD")
        << QStringList{"ZZSM0134;", "ZZSM0134;"} << CheckColour::Red << "Error" << kCheckPasses;
    QTest::newRow("ZZMD whose ; never comes")
        << QStringList{"ZZMD01"} << CheckColour::Red << "Error" << kCheckPasses;
    QTest::newRow("no answer") << QStringList{} << CheckColour::Red << "Error" << kCheckPasses;
}

void PortCheckTest::verdicts() {
    QFETCH(QStringList, arrivals);
    QFETCH(CheckColour, colour);
    QFETCH(QString, text);
    QFETCH(int, pass);

    PtyPair console;
    QVERIFY(console.ok());
    CheckStage stage;
    // A reply begun, left over from polling on the same link.
    QVERIFY(stage.LinkFor(console.slavePath()).Begin());
    QVERIFY(console.write("ZZSM0"));
    QVERIFY(WaitForInput(console.slave(), 5));
    stage.ReadReply();
    stage.CloseCatPort();
    QVERIFY(stage.check.Begin(console.slavePath()));
    QCOMPARE(QString::fromStdString(stage.shown.back().text), QStringLiteral("Send"));
    QCOMPARE(QString::fromStdString(console.read(10)), QStringLiteral("ZZMD;ZZMD;"));

    bool more = true;
    for (int n = 1; more; ++n) {
        QVERIFY(n <= kCheckPasses);
        const std::string bytes =
            n <= arrivals.size() ? arrivals[n - 1].toStdString() : std::string();
        if (!bytes.empty()) {
            QVERIFY(console.write(bytes));
            QVERIFY(WaitForInput(console.slave(), bytes.size()));
        }
        more = stage.check.Pass();
        if (more) // no verdict yet: the pass number stands in the box
            QCOMPARE(stage.shown.back().text, std::to_string(n));
    }

    QCOMPARE(stage.check.PassNumber(), pass);
    QCOMPARE(stage.shown.back().colour, colour);
    QCOMPARE(QString::fromStdString(stage.shown.back().text), text);
    QVERIFY(!stage.check.Running());
    QVERIFY(!LinkOpen(stage));
    QVERIFY(!PortHeld(console.slavePath()));
    QVERIFY(stage.errorBoxes.empty());
}

void PortCheckTest::inputWaitingBeforeTheCheckIsDiscarded() {
    PtyPair console;
    QVERIFY(console.ok());
    {
        // Raw, so that the stale text is waiting without a line end.
        const int fd = ::open(console.slavePath().c_str(), O_RDWR | O_NOCTTY);
        QVERIFY(fd >= 0);
        termios t;
        QVERIFY(tcgetattr(fd, &t) == 0);
        cfmakeraw(&t);
        QVERIFY(tcsetattr(fd, TCSANOW, &t) == 0);
        QVERIFY(console.write("X;"));
        const bool waiting = waitForBytes(fd, 2, 5000ms);
        ::close(fd);
        QVERIFY(waiting);
    }
    CheckStage stage;
    QVERIFY(stage.check.Begin(console.slavePath()));
    QVERIFY(console.write("ZZMD01;"));
    QVERIFY(WaitForInput(console.slave(), 7));
    QVERIFY(!stage.check.Pass());
    QCOMPARE(stage.shown.back().text, std::string("1 - Ok"));
}

void PortCheckTest::simulatorAnswersInTheFirstPass() {
    Simulator sim;
    const std::string path = sim.Path();
    QVERIFY(!path.empty());

    CheckStage stage;
    QVERIFY(stage.check.Begin(path));
    QVERIFY(WaitForInput(DescriptorOn(path), 14)); // "ZZMD01;" twice
    QVERIFY(!stage.check.Pass());
    QCOMPARE(stage.shown.back().colour, CheckColour::Lime);
    QCOMPARE(stage.shown.back().text, std::string("1 - Ok"));
    QVERIFY(!PortHeld(path));
}

// A console on TCP greets its client with a frame of its own before the
// replies; that frame is no malformed reply.
// The test plays the console on TCP: its greeting frame comes after the check
// has begun (whatever waited before is discarded at the start), and is no
// answer to the check.
void PortCheckTest::greetingOverTcpIsSkipped() {
    Listener listener;
    QVERIFY(listener.ok());
    CheckStage stage;
    QVERIFY(stage.check.Begin(LoopbackName(listener.port())));
    Peer console(listener.Accept());
    QVERIFY(console.ok());
    // The connect is made; the next pass sends the queries.
    QVERIFY(stage.check.Pass());
    QCOMPARE(console.Read(10), std::string("ZZMD;ZZMD;"));

    const std::string frames = "#SIM#;ZZMD01;ZZMD01;";
    QVERIFY(console.Write(frames));
    QVERIFY(WaitForInput(SocketConnectedTo(listener.port()), frames.size()));
    QVERIFY(!stage.check.Pass());
    QCOMPARE(QString::fromStdString(stage.shown.back().text),
             QStringLiteral("%1 - Ok").arg(stage.check.PassNumber()));
    QCOMPARE(stage.shown.back().colour, CheckColour::Lime);
    QVERIFY(stage.errorBoxes.empty());
}

void PortCheckTest::silentPortCountsWithFlashesThenRed() {
    Simulator sim({QStringLiteral("--silent")});
    const std::string path = sim.Path();
    QVERIFY(!path.empty());

    CheckStage stage;
    QVERIFY(stage.check.Begin(path));
    while (stage.check.Pass()) {
    }

    // "Send", then the passes 1 to 100, yellow in the last three of every
    // ten, then red "Error".
    QCOMPARE(stage.shown.size(), size_t(kCheckPasses + 2));
    QCOMPARE(stage.shown.front().text, std::string("Send"));
    QCOMPARE(stage.shown.front().colour, CheckColour::ButtonFace);
    for (int n = 1; n <= kCheckPasses; ++n) {
        const Shown& s = stage.shown[size_t(n)];
        QCOMPARE(s.text, std::to_string(n));
        const bool flash = n % 10 >= 8 || n % 10 == 0;
        QCOMPARE(s.colour, flash ? CheckColour::Yellow : CheckColour::ButtonFace);
    }
    QCOMPARE(stage.shown.back().colour, CheckColour::Red);
    QCOMPARE(stage.shown.back().text, std::string("Error"));
    QVERIFY(!PortHeld(path));
}

void PortCheckTest::portHeldByAnotherProcess() {
    PtyPair console;
    QVERIFY(console.ok());
    QProcess holder;
    holder.start(QStringLiteral("flock"),
                 {QStringLiteral("--exclusive"), QString::fromStdString(console.slavePath()),
                  QStringLiteral("cat")});
    QVERIFY(holder.waitForStarted(10000));
    QTRY_VERIFY_WITH_TIMEOUT(PortHeld(console.slavePath()), 10000);

    CheckStage stage;
    QVERIFY(!stage.check.Begin(console.slavePath()));
    QCOMPARE(stage.errorBoxes.size(), size_t(1));
    QCOMPARE(stage.errorBoxes[0], "Impossible to open serial port: " + console.slavePath() +
                                      "\n\rThe port is in use by another program. It is held "
                                      "by flock (process " +
                                      std::to_string(holder.processId()) + ").");
    QVERIFY(stage.shown.empty()); // the status box keeps what it had
    QVERIFY(!LinkOpen(stage));
    QVERIFY(!stage.check.Running());
    QCOMPARE(console.drain(50ms), std::string()); // nothing was sent
    holder.closeWriteChannel();
    QVERIFY(holder.waitForFinished(10000));
}

void PortCheckTest::oneCheckAtATimeAndAbort() {
    PtyPair console;
    QVERIFY(console.ok());
    CheckStage stage;
    QVERIFY(stage.check.Begin(console.slavePath()));
    const int handle = DescriptorOn(console.slavePath(), console.slave());
    QVERIFY(handle >= 0);
    QVERIFY(!stage.check.Begin(console.slavePath())); // the running check goes on
    QCOMPARE(DescriptorOn(console.slavePath(), console.slave()), handle);
    QVERIFY(LinkOpen(stage));
    QVERIFY(stage.errorBoxes.empty());
    QVERIFY(stage.check.Pass());

    stage.check.Abort();
    QVERIFY(!stage.check.Running());
    QVERIFY(!LinkOpen(stage));
    QVERIFY(!PortHeld(console.slavePath()));
    QVERIFY(!stage.check.Pass());
}

QTEST_GUILESS_MAIN(PortCheckTest)
#include "PortCheckTest.moc"
