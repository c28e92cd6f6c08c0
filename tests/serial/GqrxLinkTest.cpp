// The gqrx link: the meter's requests as gqrx remote-control queries on the
// wire, the answers as levels in dBFS, check answers and refusals, a stopped
// receiver, and gqrx 2.15 dropping the link for another client; then polling
// and the port check through it, against a small gqrx played by the test
// (what the real gqrx answers: its level with one decimal place, its
// frequency in hertz, 1 or 0 to "u DSP", "RPRT 1" for what it does not
// know).
#include "link/GqrxLink.h"
#include "core/NeedleAngle.h"
#include "core/PortCheck.h"
#include "tests/serial/OpenLink.h"
#include "tests/support/CheckedCore.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Levels = std::vector<double>;

const char kRefusedAdvice[] = "gqrx's remote control is off until it is switched on in gqrx: "
                              "Tools > Remote control (its port is set in Tools > Remote control "
                              "settings).";
const char kTurnedAway[] = "gqrx closed the connection without an answer: add this computer to "
                           "the allowed hosts in gqrx, Tools > Remote control settings.";
const char kInUse[] = "Another program is using gqrx's remote control; gqrx before 2.17 serves "
                      "one program at a time.";

// The test plays gqrx at the other end (peer). Every connection begins with
// the link's question whether the receiver runs, which the fixture answers:
// it does.
class FakeGqrx : public LinkedTo<GqrxLink> {
protected:
    void SetUp() override {
        LinkedTo::SetUp();
        if (!HasFatalFailure())
            Running();
    }
    void Running() {
        EXPECT_EQ(peer->ReadLine(), "u DSP\n");
        EXPECT_TRUE(Deliver("1\n").levels.empty());
    }
    // The link opened again, as polling does after a loss; false when it
    // did not connect.
    bool Reopen() {
        link->Close();
        if (Open(*link) != OpenState::Connected)
            return false;
        peer = std::make_unique<Peer>(listener.Accept());
        return peer->ok();
    }

    // Sends bytes from gqrx and lets the link read them all.
    LinkInput Deliver(const std::string& bytes) {
        LinkInput input;
        Deliver(bytes, input);
        return input;
    }
    void Deliver(const std::string& bytes, LinkInput& input) {
        ASSERT_TRUE(peer->Write(bytes));
        ASSERT_TRUE(waitFor([&] { return bytesWaiting(Socket()) >= bytes.size(); }));
        link->Read(input);
        EXPECT_EQ(bytesWaiting(Socket()), 0u);
    }
    // What the link has sent, waited for until nothing more comes.
    std::string Sent() { return peer->Read(4096, 200ms); }
};

struct ExchangeCase {
    const char* requests; // L: level of receiver 1, R: of receiver 2, C: check
    const char* sent;     // to gqrx
    std::string answer;   // from gqrx
    Levels levels;        // dBFS
    int checkAnswers;
    const char* lastRefusal;
};

std::ostream& operator<<(std::ostream& out, const ExchangeCase& c) {
    return out << c.requests << " / " << c.answer;
}

class Exchanges : public FakeGqrx, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(Exchanges, QueriesOutAnswersIn) {
    const ExchangeCase& c = GetParam();
    MakeRequests(*link, c.requests);
    EXPECT_EQ(Sent(), c.sent);
    const LinkInput got = Deliver(c.answer);
    EXPECT_EQ(LevelsOf(got), c.levels);
    EXPECT_EQ(got.checkAnswers, c.checkAnswers);
    EXPECT_EQ(Refusal(got), c.lastRefusal);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Exchanges,
    ::testing::Values(
        // The level as gqrx gives it, tenths kept: no question about a VFO
        // first, as rigctld gets.
        ExchangeCase{"L", "l STRENGTH\n", "-40.0\n", {-40.0}, 0, ""},
        ExchangeCase{"L", "l STRENGTH\n", "-40.3\n", {-40.3}, 0, ""},
        ExchangeCase{"L", "l STRENGTH\n", "-87\r\n", {-87.0}, 0, ""},
        ExchangeCase{"L", "l STRENGTH\n", "  -40.5  \n", {-40.5}, 0, ""},
        ExchangeCase{"L", "l STRENGTH\n", "+0.5\n", {0.5}, 0, ""},
        // Receiver 2 reads the same level.
        ExchangeCase{"R", "l STRENGTH\n", "-60.1\n", {-60.1}, 0, ""},
        ExchangeCase{"LR", "l STRENGTH\nl STRENGTH\n", "-60.1\n-61.0\n", {-60.1, -61.0}, 0, ""},
        ExchangeCase{"C", "f\n", "145500000\n", {}, 1, ""},
        ExchangeCase{"LC", "l STRENGTH\nf\n", "-70.0\n145500000\n", {-70.0}, 1, ""},
        // The receiver stopped: about -200, which is no level.
        ExchangeCase{"L", "l STRENGTH\n", "-200.0\n", {}, 0, ""},
        ExchangeCase{"L", "l STRENGTH\n", "-150.0\n", {}, 0, ""},
        ExchangeCase{"L", "l STRENGTH\n", "-149.9\n", {-149.9}, 0, ""},
        ExchangeCase{"LLL",
                     "l STRENGTH\nl STRENGTH\nl STRENGTH\n",
                     "-50.0\n-200.0\n-51.0\n",
                     {-50.0, -51.0},
                     0,
                     ""},
        // An error answer gives no level, says why, and the next answer still
        // finds its query.
        ExchangeCase{"L", "l STRENGTH\n", "RPRT 1\n", {}, 0, "gqrx answered RPRT 1 to l STRENGTH."},
        ExchangeCase{"C", "f\n", "RPRT 1\n", {}, 0, "gqrx answered RPRT 1 to f."},
        ExchangeCase{
            "LC", "l STRENGTH\nf\n", "RPRT 1\n7\n", {}, 1, "gqrx answered RPRT 1 to l STRENGTH."},
        // Answers that say nothing, and lines nobody asked for.
        ExchangeCase{"L", "l STRENGTH\n", "S9\n", {}, 0, ""},
        ExchangeCase{"L", "l STRENGTH\n", "-40.35\n", {}, 0, ""},
        ExchangeCase{"LL",
                     "l STRENGTH\nl STRENGTH\n",
                     "-" + std::string(300, '0') + "40.3\n-41.0\n",
                     {-41.0},
                     0,
                     ""},
        ExchangeCase{"C", "f\n", "\n", {}, 0, ""}, ExchangeCase{"C", "f\n", "VFO A\n", {}, 0, ""},
        ExchangeCase{"", "", "-40.0\n145500000\n", {}, 0, ""}));

TEST_F(FakeGqrx, AnswersSplitAcrossReadsAreJoined) {
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l STRENGTH\n");
    LinkInput input;
    Deliver("-4", input);
    Deliver("0.", input);
    EXPECT_TRUE(input.levels.empty());
    Deliver("3\n", input);
    EXPECT_EQ(LevelsOf(input), Levels{-40.3});
}

TEST_F(FakeGqrx, SendsNoMoreThanItsCapOfUnansweredQueries) {
    for (size_t i = 0; i < GqrxLink::kMaxPending + 3; ++i)
        link->RequestLevel(1);
    std::string lines;
    for (size_t i = 0; i < GqrxLink::kMaxPending; ++i)
        lines += "l STRENGTH\n";
    EXPECT_EQ(Sent(), lines);
    EXPECT_EQ(LevelsOf(Deliver("-40.0\n")), Levels{-40.0});
    link->RequestLevel(1);
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l STRENGTH\n");
}

// gqrx takes a connection from a host it does not allow and closes it at
// once: the port check shows why instead of a bare "Error". A gqrx that quits
// after it has answered is only a lost link.
TEST_F(FakeGqrx, AConnectionClosedBeforeAnyAnswerSaysWhy) {
    ASSERT_TRUE(Reopen()) << link->ErrorText();
    link->RequestCheck();
    peer->Close();
    const LinkInput turnedAway =
        ReadUntil(*link, [](const LinkInput& in) { return !Refusal(in).empty(); });
    EXPECT_EQ(Refusal(turnedAway), kTurnedAway);
    EXPECT_EQ(turnedAway.checkAnswers, 0);
    EXPECT_TRUE(link->Lost());

    // A new connection that answers, then ends.
    ASSERT_TRUE(Reopen()) << link->ErrorText();
    link->RequestCheck();
    EXPECT_EQ(Sent(), "u DSP\nf\n");
    EXPECT_EQ(Deliver("1\n145500000\n").checkAnswers, 1);
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    LinkInput after;
    link->Read(after);
    EXPECT_EQ(Refusal(after), "");

    // And the next one that is turned away says so again.
    ASSERT_TRUE(Reopen()) << link->ErrorText();
    peer->Close();
    EXPECT_EQ(ReadUntil(*link, [](const LinkInput& in) { return !Refusal(in).empty(); }).errorText,
              kTurnedAway);
}

// gqrx 2.15 answers the last level it had for as long as its receiver is
// stopped: asked about once a second, a stopped receiver gives no level.
TEST_F(FakeGqrx, AStoppedReceiverGivesNoLevel) {
    LinkInput input;
    for (const char* running : {"0\n", "1\n"}) {
        std::this_thread::sleep_for(GqrxLink::kRunningEvery);
        link->RequestLevel(1);
        EXPECT_EQ(Sent(), "u DSP\nl STRENGTH\n");
        Deliver(std::string(running) + "-40.3\n", input);
        link->RequestLevel(1);
        EXPECT_EQ(Sent(), "l STRENGTH\n");
        Deliver("-40.3\n", input);
    }
    EXPECT_EQ(LevelsOf(input), (Levels{-40.3, -40.3}));
}

// gqrx before 2.17 drops its client when another connects. The link takes
// the connection back once; dropped again soon after, it leaves gqrx to the
// other program, says so, and opens no more.
TEST_F(FakeGqrx, DroppedTwiceForAnotherClientItGivesWay) {
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    LinkInput first;
    link->Read(first);
    EXPECT_EQ(Refusal(first), "");

    ASSERT_TRUE(Reopen()) << link->ErrorText();
    Running();
    peer->Close();
    const LinkInput second =
        ReadUntil(*link, [](const LinkInput& in) { return in.error != LinkError::None; });
    EXPECT_EQ(second.error, LinkError::InUse);
    EXPECT_EQ(second.errorText, kInUse);
    EXPECT_TRUE(link->Lost());

    link->Close();
    EXPECT_FALSE(link->Begin());
    EXPECT_EQ(link->Error(), LinkError::InUse);
    EXPECT_EQ(link->ErrorText(), kInUse);
    EXPECT_EQ(link->Progress(), OpenState::Failed);
    EXPECT_EQ(listener.Accept(300ms), -1) << "it connected again";
}

// A gqrx that quits and comes back is no other program: the refused connect
// between tells them apart, and the link follows gqrx as often as it comes
// back.
TEST_F(FakeGqrx, AGqrxThatQuitsAndComesBackIsFollowed) {
    const unsigned port = listener.port();
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        peer->Close();
        listener.Close();
        EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
        LinkInput gone;
        link->Read(gone);
        EXPECT_EQ(Refusal(gone), "");
        link->Close();
        EXPECT_EQ(Open(*link), OpenState::Failed);
        EXPECT_EQ(link->Error(), LinkError::Refused);

        listener.~Listener();
        new (&listener) Listener(8, false, port);
        ASSERT_TRUE(listener.ok());
        ASSERT_TRUE(Reopen()) << link->ErrorText();
        Running();
    }
}

// A new connection starts afresh: nothing of the last one's unanswered
// queries or half line.
TEST_F(FakeGqrx, ANewConnectionForgetsTheLast) {
    link->RequestLevel(1);
    link->RequestCheck();
    EXPECT_EQ(Sent(), "l STRENGTH\nf\n");
    Deliver("-4");
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    ASSERT_TRUE(Reopen()) << link->ErrorText();
    link->RequestCheck();
    EXPECT_EQ(Sent(), "u DSP\nf\n");
    const LinkInput got = Deliver("1\n145500000\n");
    EXPECT_EQ(got.checkAnswers, 1);
    EXPECT_TRUE(got.levels.empty());
}

// gqrx's remote control is off until the user switches it on: the refusal
// says where, after the sentence every network link gives.
TEST(GqrxLinkOpen, RefusedConnectionSaysHowToSwitchTheRemoteControlOn) {
    unsigned free = 0;
    {
        Listener gone;
        free = gone.port();
    }
    GqrxLink link("gqrx:" + LoopbackName(free), "127.0.0.1", free);
    EXPECT_EQ(Open(link), OpenState::Failed);
    EXPECT_EQ(link.Error(), LinkError::Refused);
    EXPECT_EQ(link.ErrorText(), "Connection refused by " + LoopbackName(free) +
                                    ": no program listens on that port. " + kRefusedAdvice);
    // Asked again, as polling and the box do, it says the same once.
    EXPECT_EQ(link.Progress(), OpenState::Failed);
    EXPECT_EQ(link.ErrorText(), "Connection refused by " + LoopbackName(free) +
                                    ": no program listens on that port. " + kRefusedAdvice);
}

// The meter's side of gqrx: each line that came is answered as gqrx answers
// it, the level being whatever the test sets.
class GqrxPeer {
public:
    explicit GqrxPeer(int fd) : peer_(fd) {}
    bool ok() const { return peer_.ok(); }
    std::string level = "-40.0";
    bool running = true;

    void Serve() {
        received_ += peer_.Read(4096, 5ms);
        for (size_t end; (end = received_.find('\n')) != std::string::npos;) {
            const std::string line = received_.substr(0, end);
            received_.erase(0, end + 1);
            if (line == "l STRENGTH")
                peer_.Write(level + "\n");
            else if (line == "f")
                peer_.Write("145500000\n");
            else if (line == "u DSP")
                peer_.Write(running ? "1\n" : "0\n");
            else
                peer_.Write("RPRT 1\n");
        }
    }

private:
    Peer peer_;
    std::string received_;
};

class GqrxPolling : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(listener.ok());
        core.FComPort = "gqrx:" + LoopbackName(listener.port());
        core.FCatInterval = 20;
    }
    void Start() {
        core.AntButtonSynchClick();
        ASSERT_TRUE(core.FSynchOn);
        gqrx = std::make_unique<GqrxPeer>(listener.Accept());
        ASSERT_TRUE(gqrx->ok());
    }
    // Ticks as the poll timer gives them, gqrx answering between them, until
    // the needle stands at angle; false when it does not within the ticks of
    // a few seconds.
    bool TicksUntilAngle(double angle, int ticks = 200) {
        for (int tick = 0; tick < ticks; ++tick) {
            core.Timer_CATTimer();
            gqrx->Serve();
            if (core.FNeedleAngle == angle)
                return true;
        }
        return false;
    }

    Listener listener;
    CheckedCore core;
    std::unique_ptr<GqrxPeer> gqrx;
};

// The level on the dial is gqrx's dBFS plus the calibration. A calibration
// that brings -200 onto the dial shows that a stopped receiver gives no level:
// the needle rests, as for a silent console, and moves again with the
// receiver started.
TEST_F(GqrxPolling, NeedleFollowsTheLevelPlusTheCalibrationAndRestsWhileStopped) {
    core.FCalibration.SetDb(100.0);
    Start();
    gqrx->level = "-140.0";
    EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-40.0)));
    gqrx->level = "-120.5";
    EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-20.5)));
    ASSERT_NE(AngleForLevel(-200.0 + 100.0), kRestAngle);
    gqrx->level = "-200.0";
    EXPECT_TRUE(TicksUntilAngle(kRestAngle));
    gqrx->level = "-140.0";
    EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-40.0)));
    // gqrx 2.15 stopped: the last level goes on, the receiver says it is
    // stopped.
    gqrx->running = false;
    EXPECT_TRUE(TicksUntilAngle(kRestAngle, 1000));
    gqrx->running = true;
    EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-40.0)));
    core.AntButtonSynchOnClick();
    EXPECT_TRUE(core.errorBoxes.empty());
}

// Polling gqrx 2.15 while another program keeps taking it: the meter takes
// it back once, then rests and says why, and stays off gqrx until the user
// starts polling again.
TEST_F(GqrxPolling, DroppedTwiceItRestsUntilStartedAgain) {
    Start();
    gqrx->level = "-60.0";
    EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-60.0)));
    for (int drop = 0; drop < 2; ++drop) {
        gqrx.reset();
        int fd = -1;
        for (int tick = 0; tick < 300 && fd < 0; ++tick) {
            core.Timer_CATTimer();
            fd = listener.Accept(10ms);
        }
        if (drop == 1) {
            EXPECT_EQ(fd, -1) << "it took gqrx back a second time";
            break;
        }
        ASSERT_GE(fd, 0) << "it did not take gqrx back";
        gqrx = std::make_unique<GqrxPeer>(fd);
        gqrx->level = "-60.0";
        EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-60.0)));
    }
    EXPECT_EQ(core.FNeedleAngle, kRestAngle);
    EXPECT_TRUE(core.FSynchOn);
    ASSERT_FALSE(core.troubles.empty());
    EXPECT_EQ(core.troubles.back(), kInUse);
    EXPECT_TRUE(core.errorBoxes.empty());

    core.AntButtonSynchOnClick();
    Start();
    gqrx->level = "-60.0";
    EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-60.0)));
    core.AntButtonSynchOnClick();
}

TEST_F(GqrxPolling, ReceiverTwoReadsTheSameLevel) {
    core.FRxNumber = 2;
    Start();
    gqrx->level = "-80.0";
    EXPECT_TRUE(TicksUntilAngle(AngleForLevel(-80.0)));
    core.AntButtonSynchOnClick();
}

TEST_F(GqrxPolling, PortCheckCountsTheFrequencyAsOk) {
    TPortCheck check(core, core);
    ASSERT_TRUE(check.Begin(core.FComPort));
    gqrx = std::make_unique<GqrxPeer>(listener.Accept());
    ASSERT_TRUE(gqrx->ok());
    while (check.Pass())
        gqrx->Serve();
    EXPECT_EQ(core.lastColour, CheckColour::Lime) << core.lastText;
    EXPECT_EQ(core.lastText, std::to_string(check.PassNumber()) + " - Ok");
    EXPECT_TRUE(core.errorBoxes.empty());
}

TEST_F(GqrxPolling, PortCheckTurnedAwaySaysWhy) {
    TPortCheck check(core, core);
    ASSERT_TRUE(check.Begin(core.FComPort));
    Peer(listener.Accept()).Close();
    while (check.Pass())
        waitFor([] { return false; }, std::chrono::milliseconds(kCheckPassMs));
    EXPECT_EQ(core.lastColour, CheckColour::Yellow);
    EXPECT_EQ(core.lastText, kTurnedAway);
}

TEST(GqrxStart, RefusedStartShowsTheBoxWithTheWayToSwitchItOn) {
    unsigned free = 0;
    {
        Listener gone;
        free = gone.port();
    }
    CheckedCore core;
    core.FComPort = "gqrx:" + LoopbackName(free);
    core.AntButtonSynchClick();
    for (int tick = 0; tick < 100 && core.FSynchOn; ++tick) {
        core.Timer_CATTimer();
        waitFor([] { return false; }, 10ms);
    }
    EXPECT_FALSE(core.FSynchOn);
    ASSERT_EQ(core.errorBoxes.size(), 1u);
    EXPECT_EQ(core.errorBoxes[0], "Impossible to connect to " + core.FComPort +
                                      "\n\rConnection refused by " + LoopbackName(free) +
                                      ": no program listens on that port. " + kRefusedAdvice);
}

} // namespace
