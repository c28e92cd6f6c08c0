// What polling takes from a link, whatever its kind: an answer that comes
// with the peer's close, levels no receiver reports, errors found while
// running, and the time of each reading. Peers are real: a pty, and TCP
// servers on the loopback interface that the test plays itself.
#include "history/SMeterText.h"
#include "tests/meter/CoreProbe.h"
#include "tests/serial/Loopback.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class ReadingLog : public LevelListener {
public:
    std::vector<Reading> readings;
    void LevelRead(const Reading& reading) override { readings.push_back(reading); }
};

// Ticks the core as its timer would, with serve() between ticks, until
// done() or a generous deadline; gives done()'s last value.
template <typename Serve, typename Done>
bool TickUntil(ProbeCore& core, Serve serve, Done done, std::chrono::seconds limit = 10s) {
    return waitFor(
        [&] {
            if (core.FSynchOn)
                core.Timer_CATTimer();
            serve();
            return done();
        },
        limit);
}

// A connection waiting at the listener, or -1 at once when none is.
int AcceptNow(Listener& listener) {
    return listener.Accept(0ms);
}

// inetd's way: each connection gets one answer, and is closed with it. The
// answer must still count: the core reads what came before it asks whether
// the peer has gone.
TEST(LinkFaults, AnAnswerThatComesWithThePeersCloseIsTaken) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    ProbeCore core;
    core.FPort = std::make_unique<TPortaSeriale>();
    core.FComPort = LoopbackName(listener.port());
    ReadingLog log;
    core.Readings().Add(&log);
    core.AntButtonSynchClick();
    ASSERT_TRUE(core.FSynchOn);

    int served = 0;
    const auto serve = [&] {
        Peer peer(AcceptNow(listener));
        if (!peer.ok())
            return;
        if (peer.Read(6, 5s) == "ZZSM0;" && peer.Write("ZZSM0134;"))
            ++served;
    }; // the peer closes at the end of each serve
    EXPECT_TRUE(TickUntil(core, serve, [&] { return log.readings.size() >= 2; }))
        << served << " answers served, " << log.readings.size() << " taken";
    for (const Reading& r : log.readings)
        EXPECT_EQ(r.level, -73);
    EXPECT_TRUE(core.errorBoxes.empty());
    core.AntButtonSynchOnClick();
    core.Readings().Remove(&log);
}

struct BoundCase {
    double level; // as the link gives it
    double calibration;
    bool taken;
};

// A level outside what a receiver can report (after the calibration) is no
// level: no needle, no reading, no peak, for every link alike.
TEST(LinkFaults, LevelsNoReceiverReportsAreNoLevels) {
    const BoundCase cases[] = {
        {-73, 0, true},
        {30, 0, true},
        {30.1, 0, false},
        {20, 10, true},
        {20, 10.5, false},
        {-200, 0, true},
        {-200.1, 0, false},
        {-190, -10, true},
        {-190, -10.5, false},
        {145000000, 0, false}, // gqrx's frequency, answering another question
        {999999999999, 0, false},
        {std::numeric_limits<double>::quiet_NaN(), 0, false},
        {std::numeric_limits<double>::infinity(), 0, false},
        {-std::numeric_limits<double>::infinity(), 0, false},
    };
    for (const BoundCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " dBm " + std::to_string(c.calibration) + " dB");
        ProbeCore core;
        core.FCalibration.SetDb(c.calibration);
        core.SetPeakHold(true);
        core.repaints.clear();
        ReadingLog log;
        core.Readings().Add(&log);
        LinkInput input;
        input.levels = {{c.level, 1000}};
        core.TakeInput(input);
        EXPECT_EQ(log.readings.size(), c.taken ? 1u : 0u);
        EXPECT_EQ(core.repaints.size(), c.taken ? 1u : 0u);
        EXPECT_EQ(core.FCalibration.LastReading(), c.taken ? c.level : kNoLevel);
        EXPECT_EQ(core.PeakMarkAngle().has_value(), c.taken && c.level + c.calibration > -127);
        if (!c.taken) {
            EXPECT_EQ(core.FNeedleAngle, kRestAngle);
        }
        core.Readings().Remove(&log);
    }
}

// The s_meter column has no ceiling: the marks go on.
TEST(LinkFaults, TheSMeterTextHasNoCeiling) {
    EXPECT_EQ(SMeterText(30), "S9+100");
    EXPECT_EQ(SMeterText(1e6), "S9+1000070");
    EXPECT_EQ(SMeterText(1e7), "S9+10000070");
    EXPECT_EQ(SMeterText(145000000), "S9+145000070");
    EXPECT_EQ(SMeterText(-1e9), "S0");
}

// The first two readings after the start were asked 20 ms apart (the start's
// request, and the first tick's) and are read together on the second tick:
// each carries the time of its own request, and the exchange is as before.
TEST(LinkFaults, TheFirstTwoReadingsEachCarryTheTimeOfTheirRequest) {
    MeterOnPty m;
    ReadingLog log;
    m.core.Readings().Add(&log);
    const int64_t before = LinkClockMs();
    m.core.AntButtonSynchClick();
    ASSERT_EQ(m.Wire(6), "ZZSM0;");
    // A tick later, as the timer gives it.
    waitFor([] { return false; }, 20ms);
    m.core.Timer_CATTimer();
    ASSERT_EQ(m.Wire(6), "ZZSM0;");
    ASSERT_TRUE(m.Answer("ZZSM0134;ZZSM0174;"));
    waitFor([] { return false; }, 20ms);
    const int64_t answered = LinkClockMs();
    m.core.Timer_CATTimer();
    EXPECT_EQ(m.WireSoFar(), "");

    ASSERT_EQ(log.readings.size(), 2u);
    EXPECT_LT(log.readings[0].unixMs, log.readings[1].unixMs);
    EXPECT_GE(log.readings[0].unixMs, before);
    EXPECT_LT(log.readings[1].unixMs, answered);
    m.core.AntButtonSynchOnClick();
    m.core.Readings().Remove(&log);
}

const char kTurnedAway[] = "gqrx closed the connection without an answer: add this computer to "
                           "the allowed hosts in gqrx, Tools > Remote control settings.";

// gqrx takes the connection of a host it does not allow, and closes it at
// once. Said once, not at every attempt; turned away on kRefusalsToStop
// connections in a row, polling stops with the box: only a change in gqrx
// helps.
TEST(LinkFaults, AHostTurnedAwayIsToldOnceThenPollingStopsWithTheBox) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    ProbeCore core;
    core.FPort = std::make_unique<TPortaSeriale>();
    core.FComPort = "gqrx:" + LoopbackName(listener.port());
    core.AntButtonSynchClick();
    ASSERT_TRUE(core.FSynchOn);

    int turnedAway = 0;
    const auto serve = [&] {
        Peer peer(AcceptNow(listener));
        turnedAway += peer.ok();
    };
    EXPECT_TRUE(TickUntil(
        core, serve, [&] { return !core.FSynchOn; }, 30s));
    EXPECT_EQ(turnedAway, TSmeterCore::kRefusalsToStop);
    EXPECT_EQ(core.troubles, std::vector<std::string>({kTurnedAway, ""}));
    EXPECT_EQ(core.errorBoxes, std::vector<std::string>(
                                   {"Polling of " + core.FComPort + " stopped\n\r" + kTurnedAway}));
    EXPECT_EQ(core.FNeedleAngle, kRestAngle);
}

// A trouble ends with the next level: the tooltip goes, and the same trouble
// later is told again.
TEST(LinkFaults, ATroubleIsToldOncePerCauseUntilALevelComes) {
    ProbeCore core;
    LinkInput refused;
    refused.error = LinkError::LevelRefused;
    refused.errorText = "rigctld answered RPRT -11 to l STRENGTH.";
    LinkInput level;
    level.levels = {{-73, 1000}};
    LinkInput other = refused;
    other.errorText = "rigctld answered RPRT -1 to l STRENGTH.";

    for (const LinkInput* input :
         {&refused, &refused, &refused, &other, &other, &level, &level, &refused, &refused})
        core.TakeInput(*input);
    EXPECT_EQ(core.troubles, std::vector<std::string>(
                                 {refused.errorText, other.errorText, "", refused.errorText}));
    EXPECT_TRUE(core.errorBoxes.empty());
}

} // namespace
