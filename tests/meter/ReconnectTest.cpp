// A console program that goes away and comes back while the meter polls: the
// needle rests once no level has come for a second, a lost link is opened
// again by name about once a second without a box, and polling goes on by
// itself. The console sits behind a link in a scratch folder, as socat's
// link= puts it; time is the core's count of ticks, driven here by hand.
#include "link/NetLink.h"
#include "tests/meter/CoreProbe.h"
#include "tests/serial/Loopback.h"
#include "tests/support/Descriptors.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The descriptor of the meter's link, -1 when it has none open: a socket
// for a network name, else the one on the device the name leads to, other
// than except (the test's own on it).
int LinkHandle(const TSmeterCore& core, int except = -1) {
    if (!core.FLink || !core.FLink->IsOpen())
        return -1;
    const size_t colon = core.FComPort.rfind(':');
    if (colon != std::string::npos)
        return SocketConnectedTo(
            static_cast<unsigned>(std::stoul(core.FComPort.substr(colon + 1))));
    return DescriptorOn(core.FComPort, except);
}
using Log = std::vector<std::string>;

// The console program's end of the link, which can go and come back as a new
// pty under the same name.
class Console {
public:
    Console() : link_(folder_.Path() + "/cat") { Back(); }

    const std::string& Link() const { return link_; }
    PtyPair& Pty() { return *pty_; }
    // The test's own descriptor on the console's pty, -1 while it is gone.
    int OwnSlave() const { return pty_ ? pty_->slave() : -1; }

    // Both sides closed; the link removed (a clean exit) or left pointing at
    // the gone pty (a killed console).
    void Go(bool removeLink) {
        pty_.reset();
        if (removeLink)
            std::filesystem::remove(link_);
    }
    // A fresh pty, and the link moved to it in one step.
    void Back() {
        pty_ = std::make_unique<PtyPair>();
        const std::string fresh = link_ + ".new";
        std::filesystem::remove(fresh);
        std::filesystem::create_symlink(pty_->slavePath(), fresh);
        std::filesystem::rename(fresh, link_);
    }

private:
    ScratchFolder folder_;
    std::string link_;
    std::unique_ptr<PtyPair> pty_;
};

// The meter polling the console behind its link.
class Stage {
public:
    Stage() {
        core.FPort = std::make_unique<TPortaSeriale>();
        core.FComPort = console.Link();
    }
    ~Stage() {
        if (Handle() != INVALID_HANDLE_VALUE)
            core.CloseCatPort();
    }

    // The meter's descriptor on the console's pty, -1 when none is open.
    int Handle() const { return LinkHandle(core, console.OwnSlave()); }

    void Ticks(int n) {
        for (int i = 0; i < n; ++i)
            core.Timer_CATTimer();
    }
    // Starts by the Synch click and brings the needle to level through one
    // request and its answer.
    void StartLiveAt(const std::string& answer, double angle) {
        core.AntButtonSynchClick();
        ASSERT_TRUE(core.FSynchOn);
        ASSERT_EQ(console.Pty().read(6, 5s), "ZZSM0;");
        AnswerAndRead(answer);
        ASSERT_EQ(core.FNeedleAngle, angle);
    }
    // The console answers; the next two ticks, one of which reads, take it.
    void AnswerAndRead(const std::string& answer) {
        const size_t before = bytesWaiting(Handle());
        ASSERT_TRUE(console.Pty().write(answer));
        ASSERT_TRUE(waitForBytes(Handle(), before + answer.size(), 5s));
        Ticks(2);
    }
    size_t Rests() const {
        size_t n = 0;
        for (double angle : core.repaints)
            n += angle == kRestAngle;
        return n;
    }

    Console console;
    ProbeCore core;
};

TEST(Reconnect, LostLinkRestsTheNeedleThenOpensTheNameAgainAboutOnceASecond) {
    struct {
        const char* name;
        bool removeLink;
        bool avg;
    } const rows[] = {
        {"link removed", true, false},
        // The first level after the rest is taken as it is, not climbed to.
        {"link left to the gone pty, smoothing on", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Stage s;
        s.core.FAvgOn = row.avg;
        s.StartLiveAt("ZZSM0134;", AngleForLevel(-73));

        s.console.Go(row.removeLink);
        size_t mark = s.core.log.size();
        s.Ticks(1);
        EXPECT_EQ(s.core.LogSince(mark), (Log{"timer off", "repaint", "timer on"}));
        EXPECT_EQ(s.core.FNeedleAngle, kRestAngle);
        EXPECT_EQ(s.Handle(), INVALID_HANDLE_VALUE);
        EXPECT_TRUE(s.core.FSynchOn);

        // Two seconds of ticks (20 ms each) with the console away: quiet
        // attempts, nothing shown.
        mark = s.core.log.size();
        s.Ticks(100);
        Log ticks;
        for (int tick = 0; tick < 100; ++tick)
            ticks.insert(ticks.end(), {"timer off", "timer on"});
        EXPECT_EQ(s.core.LogSince(mark), ticks);
        EXPECT_EQ(s.Handle(), INVALID_HANDLE_VALUE);

        // Back right after an attempt: the next one comes a second later.
        s.console.Back();
        s.Ticks(49);
        EXPECT_EQ(s.Handle(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(s.console.Pty().drain(20ms), "");
        s.Ticks(1);
        ASSERT_NE(s.Handle(), INVALID_HANDLE_VALUE);
        EXPECT_EQ(s.console.Pty().read(6, 5s), "ZZSM0;");

        // Polling goes on by itself, and the needle is live again.
        s.AnswerAndRead("ZZSM0254;");
        EXPECT_EQ(s.core.FNeedleAngle, AngleForLevel(-13));
        EXPECT_EQ(s.console.Pty().read(6, 5s), "ZZSM0;");
        EXPECT_TRUE(s.core.errorBoxes.empty());
        EXPECT_TRUE(s.core.FSynchOn);

        s.core.AntButtonSynchOnClick();
        EXPECT_EQ(s.Handle(), INVALID_HANDLE_VALUE);
    }
}

// A console that keeps the link but stops answering S-meter requests: the
// needle rests once the ticks since the last level add up to a second, and
// moves with the next level; the port stays open all along.
TEST(Reconnect, SilentConsoleRestsAfterASecondOfTicksAndMovesAgainOnTheSameHandle) {
    struct {
        int interval;
        int ticksToRest; // after the tick that took the last level
    } const rows[] = {{20, 50}, {5, 200}, {300, 4}, {500, 2}};
    for (const auto& row : rows) {
        SCOPED_TRACE("interval " + std::to_string(row.interval));
        Stage s;
        s.core.FCatInterval = row.interval;
        // Replies to other commands and noise are no level.
        s.StartLiveAt("ZZSM0134;ZZFA00014200000;ZZSM0x;", AngleForLevel(-73));
        const PortHandle handle = s.Handle();
        const size_t repaints = s.core.repaints.size();

        s.Ticks(row.ticksToRest - 1);
        EXPECT_EQ(s.core.repaints.size(), repaints);
        s.Ticks(1);
        ASSERT_EQ(s.core.repaints.size(), repaints + 1);
        EXPECT_EQ(s.core.FNeedleAngle, kRestAngle);

        // Resting once is enough; the requests go on meanwhile.
        s.console.Pty().drain(20ms);
        s.Ticks(2 * row.ticksToRest);
        EXPECT_EQ(s.core.repaints.size(), repaints + 1);
        std::string requests;
        for (int n = 0; n < row.ticksToRest; ++n)
            requests += "ZZSM0;";
        EXPECT_EQ(s.console.Pty().read(requests.size(), 5s), requests);
        EXPECT_EQ(s.Handle(), handle);

        s.AnswerAndRead("ZZSM0254;");
        EXPECT_EQ(s.core.FNeedleAngle, AngleForLevel(-13));
        EXPECT_EQ(s.Handle(), handle);
        EXPECT_TRUE(s.core.errorBoxes.empty());
        s.core.AntButtonSynchOnClick();
    }
}

// At the longest interval a read comes once a second: an answer at every read
// keeps the needle up.
TEST(Reconnect, AnswerAtEveryReadKeepsTheNeedleUpAtTheLongestInterval) {
    Stage s;
    s.core.FCatInterval = 500;
    s.StartLiveAt("ZZSM0134;", AngleForLevel(-73));
    for (int cycle = 0; cycle < 5; ++cycle) {
        ASSERT_EQ(s.console.Pty().read(6, 5s), "ZZSM0;");
        s.AnswerAndRead("ZZSM0134;");
    }
    EXPECT_EQ(s.Rests(), 0u);
    EXPECT_EQ(s.core.FNeedleAngle, AngleForLevel(-73));
}

TEST(Reconnect, StopWhileWaitingEndsTheAttempts) {
    Stage s;
    s.StartLiveAt("ZZSM0134;", AngleForLevel(-73));
    s.console.Go(true);
    s.Ticks(1);
    ASSERT_EQ(s.Handle(), INVALID_HANDLE_VALUE);

    const size_t mark = s.core.log.size();
    s.core.AntButtonSynchOnClick();
    s.console.Back();
    s.Ticks(200); // ticks already queued behind the stop
    EXPECT_EQ(s.core.LogSince(mark), (Log{"controls idle", "face", "timer off", "repaint"}));
    EXPECT_EQ(s.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(s.console.Pty().drain(20ms), "");
    EXPECT_FALSE(s.core.FSynchOn);

    // A new start opens at once.
    s.StartLiveAt("ZZSM0254;", AngleForLevel(-13));
    EXPECT_TRUE(s.core.errorBoxes.empty());
    s.core.AntButtonSynchOnClick();
}

// The first open of a start still says why it failed; only the attempts
// while polling are quiet.
TEST(Reconnect, StartWithTheConsoleAwayShowsTheBoxAndTriesNoMore) {
    Stage s;
    s.console.Go(true);
    s.core.AntButtonSynchClick();
    EXPECT_EQ(s.core.errorBoxes.size(), 1u);
    EXPECT_FALSE(s.core.FSynchOn);
    s.console.Back();
    s.Ticks(100);
    EXPECT_EQ(s.Handle(), INVALID_HANDLE_VALUE);
    EXPECT_EQ(s.console.Pty().drain(20ms), "");
}

// A start on a host that does not answer the connect (its accept queue
// full) lights Synch at once and never waits; once a second has gone by
// without an answer, polling stops with the open error box, and the poll
// timer stays off.
TEST(Reconnect, StartWhoseConnectGetsNoAnswerStopsWithTheBox) {
    Listener listener(0);
    ASSERT_TRUE(listener.ok());
    FullBacklog backlog(listener);
    if (!backlog.full())
        GTEST_SKIP() << "the backlog did not fill";
    ProbeCore core;
    core.FPort = std::make_unique<TPortaSeriale>();
    core.FComPort = LoopbackName(listener.port());

    core.AntButtonSynchClick();
    EXPECT_TRUE(core.FSynchOn);
    EXPECT_TRUE(core.errorBoxes.empty());
    core.Timer_CATTimer();
    EXPECT_TRUE(core.FSynchOn);

    std::this_thread::sleep_for(NetLink::kOpenWait + 100ms);
    core.log.clear();
    core.Timer_CATTimer();
    EXPECT_FALSE(core.FSynchOn);
    ASSERT_EQ(core.errorBoxes.size(), 1u);
    EXPECT_EQ(core.errorBoxes[0], "Impossible to connect to " + core.FComPort +
                                      "\n\rNo answer from " + core.FComPort + " within a second.");
    EXPECT_EQ(LinkHandle(core), -1);
    ASSERT_FALSE(core.log.empty());
    EXPECT_EQ(core.log.back(), "error box");
    EXPECT_EQ(std::count(core.log.begin(), core.log.end(), "timer on"), 0);
}

// The local port of the meter's connect waiting for an answer from port, not
// one of those in others; 0 when there is none: a new attempt is a new socket
// with a new one.
unsigned WaitingConnect(unsigned port, const std::vector<unsigned>& others) {
    for (const unsigned local : ConnectsWaitingFor(port))
        if (std::find(others.begin(), others.end(), local) == others.end())
            return local;
    return 0;
}

// A console on another machine is a TCP server there; one that is switched
// off answers nothing, so the attempts must never wait for it. Here the
// server comes back with its accept queue full, which drops connection
// requests unanswered, until the queue is emptied.
TEST(Reconnect, TcpConsoleBackAfterAnAttemptThatGotNoAnswerAtFirst) {
    auto listener = std::make_unique<Listener>();
    ASSERT_TRUE(listener->ok());
    const unsigned port = listener->port();
    ProbeCore core;
    core.FPort = std::make_unique<TPortaSeriale>();
    core.FComPort = LoopbackName(port);
    const auto ticks = [&](int n) {
        for (int i = 0; i < n; ++i)
            core.Timer_CATTimer();
    };
    const auto answer = [&](Peer& peer) {
        ASSERT_EQ(peer.Read(6), "ZZSM0;");
        ASSERT_TRUE(peer.Write("ZZSM0134;"));
        ASSERT_TRUE(waitForBytes(LinkHandle(core), 9, 5s));
        ticks(2);
        EXPECT_EQ(core.FNeedleAngle, AngleForLevel(-73));
    };

    core.AntButtonSynchClick();
    ASSERT_TRUE(core.FSynchOn);
    auto peer = std::make_unique<Peer>(listener->Accept());
    ASSERT_TRUE(peer->ok());
    answer(*peer);

    // The console closes: rest, and refused attempts meanwhile, quietly.
    peer.reset();
    listener.reset();
    ticks(1);
    EXPECT_EQ(core.FNeedleAngle, kRestAngle);
    EXPECT_EQ(LinkHandle(core), INVALID_HANDLE_VALUE);
    ticks(101); // attempts at 50 and 100, each refused and closed a tick later
    EXPECT_EQ(LinkHandle(core), INVALID_HANDLE_VALUE);
    const size_t repaints = core.repaints.size();

    listener = std::make_unique<Listener>(0, false, port);
    ASSERT_TRUE(listener->ok());
    FullBacklog backlog(*listener);
    if (!backlog.full()) {
        core.AntButtonSynchOnClick();
        GTEST_SKIP() << "the backlog did not fill";
    }
    const std::vector<unsigned> fillers = ConnectsWaitingFor(port);
    ticks(48);
    EXPECT_EQ(LinkHandle(core), INVALID_HANDLE_VALUE);
    // The attempt a second after the last one begins the connect and goes
    // back to the window; the ticks that follow look at it.
    ticks(1);
    ASSERT_TRUE(core.FLink->IsOpen());
    const unsigned first = WaitingConnect(port, fillers);
    ASSERT_NE(first, 0u);
    ticks(49);
    EXPECT_EQ(WaitingConnect(port, fillers), first);
    // No answer within a second: closed, and the next attempt begun.
    std::this_thread::sleep_for(NetLink::kOpenWait + 100ms);
    ticks(1);
    ASSERT_TRUE(core.FLink->IsOpen());
    const unsigned second = WaitingConnect(port, fillers);
    EXPECT_NE(second, 0u);
    EXPECT_NE(second, first);

    // The server takes connections again; the attempt under way gets in with
    // its next request, and the tick after that polls on the new link.
    backlog.Release(*listener);
    pollfd queued{listener->fd(), POLLIN, 0};
    ASSERT_EQ(poll(&queued, 1, 15000), 1);
    ticks(1);
    peer = std::make_unique<Peer>(listener->Accept());
    ASSERT_TRUE(peer->ok());
    answer(*peer);
    EXPECT_EQ(peer->Read(6), "ZZSM0;");
    EXPECT_EQ(core.repaints.size(), repaints + 1);
    EXPECT_TRUE(core.errorBoxes.empty());
    EXPECT_TRUE(core.FSynchOn);

    core.AntButtonSynchOnClick();
    EXPECT_EQ(LinkHandle(core), INVALID_HANDLE_VALUE);
}

} // namespace
