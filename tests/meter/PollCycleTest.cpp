// Polling on a pty: the start with its line settings and first request, the
// two-phase tick, the stop that parks the needle and frees the port. The
// console going away and coming back is in ReconnectTest.
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <string>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Log = std::vector<std::string>;

std::vector<double> Angles(const std::vector<int>& levels) {
    std::vector<double> angles;
    for (int level : levels)
        angles.push_back(AngleForLevel(level));
    return angles;
}

// Leaves the slave with line settings that the start has to replace.
void Set9600SevenEvenTwo(const std::string& path) {
    const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios t;
    ASSERT_EQ(tcgetattr(fd, &t), 0);
    cfsetspeed(&t, B9600);
    t.c_cflag = (t.c_cflag & ~CSIZE) | CS7 | PARENB | CSTOPB;
    ASSERT_EQ(tcsetattr(fd, TCSANOW, &t), 0);
    close(fd);
}

// Sends (first tick) and reads (second tick) with the console's answer between.
void SendAnswerRead(MeterOnPty& m, const std::string& answer) {
    m.core.Timer_CATTimer();
    ASSERT_EQ(m.Wire(6), "ZZSM0;");
    ASSERT_TRUE(m.Answer(answer));
    m.core.Timer_CATTimer();
}

TEST(PollStart, OpensThePortAndSendsTheFirstRequestAtOnce) {
    MeterOnPty m;
    ASSERT_TRUE(m.pty.ok());
    Set9600SevenEvenTwo(m.pty.slavePath());
    m.core.FCatInterval = 35;
    m.core.FAvgType = 3;
    m.core.FLastLevel = -50;
    m.core.FPollPhase = 1;
    m.core.FNeedleRed = m.core.FNeedleGreen = m.core.FNeedleBlue = 7;

    m.core.AntButtonSynchClick();

    EXPECT_EQ(m.core.log, (Log{"controls polling", "face", "interval 35", "timer on"}));
    EXPECT_TRUE(m.core.errorBoxes.empty());
    EXPECT_TRUE(m.core.FSynchOn);
    ASSERT_TRUE(m.PortOpen());
    EXPECT_EQ(m.core.FLastLevel, kNoLevel);
    EXPECT_EQ(m.core.FAvgStep, 8);
    EXPECT_EQ(m.core.FPollPhase, 0);
    EXPECT_EQ(m.core.FNeedleRed + m.core.FNeedleGreen + m.core.FNeedleBlue, 3 * 128);
    EXPECT_EQ(m.Wire(6), "ZZSM0;");
    EXPECT_EQ(m.WireSoFar(), "");

    termios t;
    ASSERT_EQ(tcgetattr(m.pty.slave(), &t), 0); // the same tty as the meter's
    EXPECT_EQ(cfgetispeed(&t), B19200);
    EXPECT_EQ(cfgetospeed(&t), B19200);
    EXPECT_EQ(t.c_cflag & (CSIZE | PARENB | CSTOPB), tcflag_t(CS8));
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO | ISIG), 0u);
    EXPECT_EQ(t.c_oflag & OPOST, 0u);
}

TEST(PollStart, RequestAndSmoothingStepFollowTheSettings) {
    struct {
        int rx;
        int requestBefore;
        std::string wire;
        int avgType;
        int avgStep;
    } const rows[] = {
        {1, 2, "ZZSM0;", 0, 1},
        {2, 1, "ZZSM1;", 5, 32},
        {3, 2, "ZZSM1;", 1, 2}, // no such receiver: the request stays
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("receiver " + std::to_string(row.rx));
        MeterOnPty m;
        m.core.FRxNumber = row.rx;
        m.core.FRequestReceiver = row.requestBefore;
        m.core.FAvgType = row.avgType;
        m.core.AntButtonSynchClick();
        ASSERT_TRUE(m.core.FSynchOn);
        EXPECT_EQ(m.Wire(6), row.wire);
        EXPECT_EQ(m.core.FAvgStep, row.avgStep);
        m.core.AntButtonSynchOnClick();
    }
}

TEST(PollStart, PortThatCannotBeOpenedGivesOneBoxAndChangesNothing) {
    TempFolder folder;
    WriteBytes("plain-file", "not a tty");
    PtyPair taken;
    TPortaSeriale holder;
    PortHandle held = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(holder.Open(taken.slavePath(), held));

    // The second line says why, so the user knows what to do about it.
    const std::pair<std::string, std::string> rows[] = {
        {folder.Path() + "/no-such-port",
         "No such file or directory.\n\rChoose the port in Setup, on the CAT page."},
        {folder.Path() + "/plain-file", "The device is not a serial port."},
        {taken.slavePath(), "The port is in use by another program."},
    };
    for (const auto& [name, why] : rows) {
        SCOPED_TRACE(name);
        ProbeCore core;
        core.FPort = std::make_unique<TPortaSeriale>();
        core.FComPort = name;
        core.FRxNumber = 2;
        core.FLastLevel = -50;
        core.FAvgStep = 4;
        core.FPollPhase = 1;
        core.FNeedleAngle = 1.5;

        core.AntButtonSynchClick();

        EXPECT_EQ(core.errorBoxes, Log{"Impossible to open serial port: " + name + "\n\r" + why});
        EXPECT_EQ(core.log, Log{"error box"});
        EXPECT_FALSE(core.FSynchOn);
        EXPECT_TRUE(!core.FLink || !core.FLink->IsOpen());
        EXPECT_EQ(core.FRequestReceiver, 1);
        EXPECT_EQ(core.FLastLevel, -50);
        EXPECT_EQ(core.FAvgStep, 4);
        EXPECT_EQ(core.FPollPhase, 1);
        EXPECT_EQ(core.FNeedleAngle, 1.5);
    }

    // Once the port is free, a start by hand works.
    holder.Close(held);
    MeterOnPty m;
    m.core.FComPort = taken.slavePath();
    m.core.AntButtonSynchClick();
    EXPECT_TRUE(m.core.FSynchOn);
    EXPECT_TRUE(m.core.errorBoxes.empty());
    EXPECT_EQ(taken.read(6, 5s), "ZZSM0;");
    m.core.AntButtonSynchOnClick();
}

TEST(PollStart, AutomaticStartSwitchesItsTimerOffFirst) {
    MeterOnPty m;
    m.core.TimerAutoStartTimer();
    EXPECT_EQ(m.core.log,
              (Log{"autostart off", "controls polling", "face", "interval 20", "timer on"}));
    EXPECT_EQ(m.Wire(6), "ZZSM0;");

    ProbeCore missing;
    missing.FPort = std::make_unique<TPortaSeriale>();
    missing.FComPort = "/nonexistent/tty";
    missing.TimerAutoStartTimer();
    EXPECT_EQ(missing.log, (Log{"autostart off", "error box"}));
}

// A second start while polling (the automatic start behind a click) must not
// open the port again: that would fail on the exclusive port and lose the
// handle that polling uses.
TEST(PollStart, SecondStartWhilePollingChangesNothing) {
    MeterOnPty m;
    m.core.AntButtonSynchClick();
    ASSERT_EQ(m.Wire(6), "ZZSM0;");
    const CatLink* link = m.core.FLink.get();
    const size_t mark = m.core.log.size();

    m.core.AntButtonSynchClick();
    m.core.TimerAutoStartTimer();

    EXPECT_EQ(m.core.LogSince(mark), Log{"autostart off"});
    EXPECT_TRUE(m.core.errorBoxes.empty());
    EXPECT_EQ(m.core.FLink.get(), link);
    EXPECT_TRUE(m.PortOpen());
    EXPECT_EQ(m.WireSoFar(), "");
    SendAnswerRead(m, "ZZSM0134;");
    EXPECT_EQ(m.core.repaints, Angles({-73}));
}

TEST(PollTick, TwoRequestsGoOutBeforeTheFirstReadAndBothAnswersCount) {
    struct {
        int rx;
        std::string request;
        std::string answers;
        std::vector<int> levels;
    } const rows[] = {
        // Smoothing at its fastest step: -73 then -53 climbs by 4 to -69,
        // -73 then -140 falls by 1 to -74; only the later one would give -53
        // or -140.
        {1, "ZZSM0;", "ZZSM0134;ZZSM0174;", {-69}},
        {2, "ZZSM1;", "ZZSM0254;ZZSM1134;ZZSM1000;", {-74}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE("receiver " + std::to_string(row.rx));
        MeterOnPty m;
        m.core.FRxNumber = row.rx;
        m.core.FAvgOn = true;
        m.core.FAvgType = 0;
        m.core.AntButtonSynchClick();
        const size_t mark = m.core.log.size();

        m.core.Timer_CATTimer(); // sends
        EXPECT_EQ(m.Wire(12), row.request + row.request);
        EXPECT_TRUE(m.core.repaints.empty());
        ASSERT_TRUE(m.Answer(row.answers));
        m.core.Timer_CATTimer(); // reads both answers, then draws the needle once

        EXPECT_EQ(m.core.repaints, Angles(row.levels));
        EXPECT_EQ(m.core.smoothed, row.levels);
        Log expected{"timer off", "timer on", "timer off"};
        expected.insert(expected.end(), row.levels.size(), "repaint");
        expected.push_back("timer on");
        EXPECT_EQ(m.core.LogSince(mark), expected);

        // From here on the ticks alternate: one request, then one read.
        m.core.Timer_CATTimer();
        EXPECT_EQ(m.Wire(6), row.request);
        m.core.Timer_CATTimer();
        EXPECT_EQ(m.WireSoFar(), "");
        m.core.AntButtonSynchOnClick();
    }
}

TEST(PollStop, ParksTheNeedleAtOnceAndFreesThePort) {
    for (const bool avg : {true, false}) {
        SCOPED_TRACE(avg ? "smoothing on" : "smoothing off");
        MeterOnPty m;
        m.core.FAvgOn = avg;
        m.core.AntButtonSynchClick();
        ASSERT_EQ(m.Wire(6), "ZZSM0;");
        SendAnswerRead(m, "ZZSM0254;");
        ASSERT_EQ(m.core.FNeedleAngle, AngleForLevel(-13));
        m.pty.closeSlave(); // the meter's descriptor is the last one on the slave
        const size_t mark = m.core.log.size();

        m.core.AntButtonSynchOnClick();

        EXPECT_EQ(m.core.LogSince(mark), (Log{"controls idle", "face", "timer off", "repaint"}));
        EXPECT_EQ(m.core.repaints.back(), kRestAngle);
        EXPECT_EQ(m.core.FLastLevel, avg ? -140 : kNoLevel);
        EXPECT_FALSE(m.core.FSynchOn);
        EXPECT_FALSE(m.PortOpen());
        EXPECT_TRUE(waitFor([&] { return m.HungUp(); }, 5s));
        TPortaSeriale other;
        PortHandle h = INVALID_HANDLE_VALUE;
        EXPECT_TRUE(other.Open(m.pty.slavePath(), h));
        other.Close(h);
    }
}

// The start of a reply is left over at the stop, read and held by the link or
// still waiting in the port's queue. A start makes the link anew, which
// forgets what the old one held: the first full reply counts. A fragment
// still in the queue runs into the first full reply, which then does not
// count; the replies after it do.
TEST(PollStop, LeftoverFragmentDoesNotMoveTheNeedleAfterARestart) {
    for (const bool readBeforeStop : {true, false}) {
        SCOPED_TRACE(readBeforeStop ? "fragment held by the link" : "fragment in the queue");
        MeterOnPty m;
        m.core.AntButtonSynchClick();
        ASSERT_EQ(m.Wire(6), "ZZSM0;");
        m.core.Timer_CATTimer();
        ASSERT_EQ(m.Wire(6), "ZZSM0;");
        ASSERT_TRUE(m.Answer("ZZSM0"));
        if (readBeforeStop) {
            m.core.Timer_CATTimer();
            ASSERT_EQ(m.Waiting(), 0u); // read, and held as a reply begun
        }
        m.core.AntButtonSynchOnClick();
        const size_t parked = m.core.repaints.size();

        m.core.AntButtonSynchClick();
        ASSERT_TRUE(m.core.FSynchOn);
        ASSERT_EQ(m.Wire(6), "ZZSM0;");
        const size_t spoiled = readBeforeStop ? 0 : 1;
        SendAnswerRead(m, "ZZSM0134;");
        EXPECT_EQ(m.core.repaints.size(), parked + 1 - spoiled);
        SendAnswerRead(m, "ZZSM0174;");
        EXPECT_EQ(m.core.repaints.size(), parked + 2 - spoiled);
        EXPECT_EQ(m.core.FNeedleAngle, AngleForLevel(-53));
        m.core.AntButtonSynchOnClick();
    }
}

} // namespace
