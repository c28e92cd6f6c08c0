// The rigctld link: the meter's requests as rigctld queries on the wire, the
// answers as levels in dBm, check answers and refusals; peers that say
// nothing to "\chk_vfo", that answer twice, or not at all, and answers too
// long to read. First against the test playing rigctld, then against the
// real rigctld with its dummy rig (skipped where Hamlib's rigctld is not
// installed).
#include "link/RigctldLink.h"
#include "core/NeedleAngle.h"
#include "core/PortCheck.h"
#include "link/TcpCatLink.h"
#include "tests/serial/OpenLink.h"
#include "tests/support/CheckedCore.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <ostream>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Levels = std::vector<double>;

struct LevelCase {
    long long db; // over S9, as rigctld gives STRENGTH
    double dbm;
};

class LevelOf : public ::testing::TestWithParam<LevelCase> {};

// S9 stands at -73 dBm. No clamp: a level no receiver reports is the meter's
// to refuse, for every link alike.
TEST_P(LevelOf, IsMinus73PlusTheValue) {
    EXPECT_EQ(RigctldLink::LevelOf(GetParam().db), GetParam().dbm);
}

INSTANTIATE_TEST_SUITE_P(Table, LevelOf,
                         ::testing::Values(LevelCase{-12, -85}, LevelCase{0, -73},
                                           LevelCase{60, -13}, LevelCase{-54, -127},
                                           LevelCase{-68, -141}, LevelCase{432, 359},
                                           LevelCase{433, 360},
                                           LevelCase{999999999999LL, 999999999926.0},
                                           LevelCase{-999999999999LL, -1000000000072.0}));

// The test plays rigctld at the other end (peer). Every connection begins
// with the link's question whether queries must name the VFO.
class FakeRigctld : public LinkedTo<RigctldLink> {
protected:
    void SetUp() override {
        LinkedTo::SetUp();
        if (!HasFatalFailure()) {
            EXPECT_EQ(peer->ReadLine(), "\\chk_vfo\n");
        }
    }

    // Sends bytes from rigctld and lets the link read them all.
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

    // rigctld says whether queries name the VFO; the link then asks the
    // frequency, which brings the answers in step, before any level.
    void InStep(const std::string& vfoAnswer) {
        const LinkInput vfo = Deliver(vfoAnswer);
        EXPECT_TRUE(vfo.levels.empty());
        EXPECT_EQ(vfo.checkAnswers, 0);
        EXPECT_EQ(Refusal(vfo), "");
        const bool named = vfoAnswer == "1\n" || vfoAnswer == "CHKVFO 1\n";
        EXPECT_EQ(Sent(), named ? "f currVFO\n" : "f\n");
        const LinkInput frequency = Deliver("145000000\n");
        EXPECT_TRUE(frequency.levels.empty());
        EXPECT_EQ(frequency.checkAnswers, 0);
    }
};

struct ExchangeCase {
    const char* vfoAnswer; // to \chk_vfo
    const char* requests;  // L: level of receiver 1, R: of receiver 2, C: check
    const char* sent;      // to rigctld
    std::string answer;    // from rigctld
    Levels levels;
    int checkAnswers;
    const char* lastRefusal;
};

std::ostream& operator<<(std::ostream& out, const ExchangeCase& c) {
    return out << c.vfoAnswer << " / " << c.requests << " / " << c.answer;
}

class Exchanges : public FakeRigctld, public ::testing::WithParamInterface<ExchangeCase> {};

TEST_P(Exchanges, QueriesOutAnswersIn) {
    const ExchangeCase& c = GetParam();
    InStep(c.vfoAnswer);
    MakeRequests(*link, c.requests);
    EXPECT_EQ(Sent(), c.sent);
    const LinkInput got = Deliver(c.answer);
    EXPECT_EQ(LevelsOf(got), c.levels);
    EXPECT_EQ(got.checkAnswers, c.checkAnswers);
    EXPECT_EQ(Refusal(got), c.lastRefusal);
}

INSTANTIATE_TEST_SUITE_P(
    VfoNamed, Exchanges,
    ::testing::Values(
        // rigctld started with --vfo; 4.5 answers the bare "1".
        ExchangeCase{"CHKVFO 1\n", "L", "l currVFO STRENGTH\n", "-12\n", {-85}, 0, ""},
        ExchangeCase{
            "1\n", "LC", "l currVFO STRENGTH\nf currVFO\n", "-12\n145000000\n", {-85}, 1, ""}));

INSTANTIATE_TEST_SUITE_P(
    VfoNotNamed, Exchanges,
    ::testing::Values(
        ExchangeCase{"CHKVFO 0\n", "L", "l STRENGTH\n", "-12\n", {-85}, 0, ""},
        ExchangeCase{"0\n", "C", "f\n", "145000000\n", {}, 1, ""},
        // Too old to know \chk_vfo: it wants no VFO.
        ExchangeCase{"RPRT -11\n", "L", "l STRENGTH\n", "-12\n", {-85}, 0, ""},
        ExchangeCase{"RPRT -11\n", "C", "f\n", "145000000\n", {}, 1, ""},
        // Receiver 2 reads the same level.
        ExchangeCase{"0\n", "R", "l STRENGTH\n", "-12\n", {-85}, 0, ""},
        ExchangeCase{"0\n", "LR", "l STRENGTH\nl STRENGTH\n", "-12\n0\n", {-85, -73}, 0, ""},
        ExchangeCase{"0\n", "L", "l STRENGTH\n", "+5\r\n", {-68}, 0, ""},
        // Blanks around the number are no part of it.
        ExchangeCase{"0\n", "L", "l STRENGTH\n", "  -12  \n", {-85}, 0, ""},
        ExchangeCase{"0\n", "L", "l STRENGTH\n", "\t+5 \r\n", {-68}, 0, ""},
        // A line too long to hold is dropped whole, never read in part (its
        // first 256 characters would be -73), and it answers its query.
        ExchangeCase{"0\n",
                     "LL",
                     "l STRENGTH\nl STRENGTH\n",
                     "-" + std::string(300, '0') + "12\n-12\n",
                     {-85},
                     0,
                     ""},
        // An error answer gives no level, says why, and the next answer still
        // finds its query.
        ExchangeCase{"0\n",
                     "L",
                     "l STRENGTH\n",
                     "RPRT -1\n",
                     {},
                     0,
                     "rigctld answered RPRT -1 to l STRENGTH."},
        ExchangeCase{"0\n", "C", "f\n", "RPRT -1\n", {}, 0, "rigctld answered RPRT -1 to f."},
        ExchangeCase{"0\n",
                     "LC",
                     "l STRENGTH\nf\n",
                     "RPRT -11\n7\n",
                     {},
                     1,
                     "rigctld answered RPRT -11 to l STRENGTH."},
        ExchangeCase{"0\n",
                     "CL",
                     "f\nl STRENGTH\n",
                     "RPRT -1\n-12\n",
                     {-85},
                     0,
                     "rigctld answered RPRT -1 to f."},
        // Answers that say nothing, and lines nobody asked for.
        ExchangeCase{"0\n", "L", "l STRENGTH\n", "S9\n", {}, 0, ""},
        ExchangeCase{"0\n", "C", "f\n", "\n", {}, 0, ""},
        ExchangeCase{"0\n", "", "", "-12\n145000000\n", {}, 0, ""}));

// Polling and the port check ask at once when the connection is made, before
// rigctld has said whether queries must name the VFO: a query without it
// makes a rigctld started with --vfo take the next word for the VFO, and no
// query of the connection is answered right again. The level is asked again
// at the next tick; the check is answered by the frequency that brings the
// answers in step.
TEST_F(FakeRigctld, RequestsMadeBeforeTheVfoAnswerWaitForIt) {
    link->RequestLevel(1);
    link->RequestCheck();
    EXPECT_EQ(Sent(), "");
    Deliver("CHKVFO 1\n");
    EXPECT_EQ(Sent(), "f currVFO\n");
    EXPECT_EQ(Deliver("145000000\n").checkAnswers, 1);
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l currVFO STRENGTH\n");
    EXPECT_EQ(LevelsOf(Deliver("-12\n")), Levels{-85});
}

// rigctld says nothing to a long command it does not know, and so do older
// versions and look-alikes: a second of silence means no VFO mode, and the
// link goes on, in step with the answers.
TEST_F(FakeRigctld, SilenceToChkVfoMeansNoVfoMode) {
    link->RequestCheck();
    std::string sent;
    EXPECT_TRUE(waitFor(
        [&] {
            LinkInput input;
            link->Read(input);
            sent += peer->Read(4096, 10ms);
            return !sent.empty();
        },
        5s));
    EXPECT_EQ(sent, "f\n");
    EXPECT_FALSE(link->Lost());
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l STRENGTH\n");
    // A late answer to "\chk_vfo" is no answer to what came after it.
    const LinkInput got = Deliver("0\n145000000\n-12\n");
    EXPECT_EQ(got.checkAnswers, 1);
    EXPECT_EQ(LevelsOf(got), Levels{-85});
}

// A peer that answers every line twice: the second "0" to "\chk_vfo" is no
// level (it would be S9, -73 dBm), nor is any other second answer.
TEST_F(FakeRigctld, AnswersGivenTwiceAreTakenOnce) {
    link->RequestLevel(1);
    LinkInput input;
    Deliver("0\n0\n", input);
    EXPECT_EQ(Sent(), "f\n");
    Deliver("145000000\n145000000\n", input);
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l STRENGTH\n");
    Deliver("-12\n-12\n", input);
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l STRENGTH\n");
    Deliver("-10\n-10\n", input);
    EXPECT_EQ(LevelsOf(input), (Levels{-85, -83}));
}

// A peer that stops answering (a busy rigctld): a query unanswered for a
// second is no reply, and the link is lost, to be opened again afresh.
TEST_F(FakeRigctld, AQueryUnansweredForASecondLosesTheLink) {
    InStep("0\n");
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l STRENGTH\n");
    EXPECT_FALSE(link->Lost());
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }, 5s));
    link->Close();
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    peer = std::make_unique<Peer>(listener.Accept());
    ASSERT_TRUE(peer->ok());
    EXPECT_EQ(peer->ReadLine(), "\\chk_vfo\n");
    EXPECT_FALSE(link->Lost());
}

// Ten megabytes without a line end are drained within a few reads, dropped,
// and the answer after them is taken.
TEST_F(FakeRigctld, AHugeLineIsDrainedAndDropped) {
    InStep("0\n");
    link->RequestLevel(1);
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l STRENGTH\nl STRENGTH\n");
    std::thread flood([&] {
        const std::string chunk(1 << 20, '9');
        for (int i = 0; i < 10; ++i)
            peer->Write(chunk);
        peer->Write("\n-12\n");
    });
    LinkInput input;
    int reads = 0;
    while (input.levels.empty() && reads < 500 && !link->Lost()) {
        link->Read(input);
        ++reads;
        std::this_thread::sleep_for(5ms);
    }
    flood.join();
    EXPECT_EQ(LevelsOf(input), Levels{-85}) << reads << " reads";
    EXPECT_FALSE(link->Lost());
}

TEST_F(FakeRigctld, AnswersSplitAcrossReadsAreJoined) {
    LinkInput input;
    Deliver("CHKV", input);
    Deliver("FO 1", input);
    Deliver("\n", input);
    EXPECT_EQ(Sent(), "f currVFO\n");
    Deliver("145000000\n", input);
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l currVFO STRENGTH\n");
    Deliver("-1", input);
    EXPECT_TRUE(input.levels.empty());
    Deliver("2\r", input);
    EXPECT_TRUE(input.levels.empty());
    Deliver("\n", input);
    EXPECT_EQ(LevelsOf(input), Levels{-85});
}

// Polling faster than the rig answers must not queue queries without end in
// rigctld; the questions before the first level count among them.
TEST_F(FakeRigctld, SendsNoMoreThanItsCapOfUnansweredQueries) {
    for (size_t i = 0; i < RigctldLink::kMaxPending + 3; ++i)
        link->RequestLevel(1);
    EXPECT_EQ(Sent(), "");

    Deliver("0\n");
    for (size_t i = 0; i < RigctldLink::kMaxPending + 3; ++i)
        link->RequestLevel(1);
    const std::string line = "l STRENGTH\n";
    std::string lines = "f\n";
    for (size_t i = 1; i < RigctldLink::kMaxPending; ++i)
        lines += line;
    EXPECT_EQ(Sent(), lines);

    // One answer makes room for one query.
    EXPECT_TRUE(Deliver("145000000\n").levels.empty());
    link->RequestLevel(1);
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), line);
    EXPECT_EQ(LevelsOf(Deliver("-12\n")), Levels{-85});
}

// A new connection starts afresh: the VFO question asked again, and nothing
// of the last connection's unanswered queries or half line kept.
TEST_F(FakeRigctld, ANewConnectionForgetsTheLast) {
    InStep("CHKVFO 0\n");
    link->RequestLevel(1);
    link->RequestCheck();
    EXPECT_EQ(Sent(), "l STRENGTH\nf\n");
    Deliver("RPRT -");

    peer->Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    link->Close();
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    peer = std::make_unique<Peer>(listener.Accept());
    ASSERT_TRUE(peer->ok());
    EXPECT_EQ(peer->ReadLine(), "\\chk_vfo\n");
    InStep("CHKVFO 1\n");
    link->RequestLevel(1);
    EXPECT_EQ(Sent(), "l currVFO STRENGTH\n");
    const LinkInput got = Deliver("-12\n");
    EXPECT_EQ(LevelsOf(got), Levels{-85});
    EXPECT_EQ(got.checkAnswers, 0);
    EXPECT_EQ(Refusal(got), "");
}

TEST_F(FakeRigctld, APeerThatClosesIsALostLink) {
    EXPECT_FALSE(link->Lost());
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    LinkInput input;
    link->Read(input);
    EXPECT_TRUE(input.levels.empty());
}

// Hamlib's rigctld with its dummy rig, whose STRENGTH with static data is a
// fixed -12 dB over S9, that is -85 dBm. The parameter is rigctld's option
// that makes every query name the VFO, or none.
class RealRigctld : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        const char* binary = "/usr/bin/rigctld";
        if (access(binary, X_OK) != 0)
            GTEST_SKIP() << "rigctld is not installed (Debian package libhamlib-utils)";
        // A port free a moment ago may be taken before rigctld binds it.
        bool listening = false;
        for (int attempt = 0; attempt < 3 && !listening; ++attempt) {
            Stop();
            listening = Start(binary);
        }
        ASSERT_TRUE(listening) << "rigctld did not listen";
    }
    void TearDown() override { Stop(); }

    pid_t pid = -1;
    std::string name;

private:
    bool Start(const char* binary) {
        unsigned freePort = 0;
        {
            Listener probe;
            if (!probe.ok())
                return false;
            freePort = probe.port();
        }
        const std::string portText = std::to_string(freePort);
        const std::string vfo = GetParam();
        pid = fork();
        if (pid < 0)
            return false;
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            if (vfo.empty())
                execl(binary, "rigctld", "-m", "1", "--set-conf=static_data=1", "-T", "127.0.0.1",
                      "-t", portText.c_str(), static_cast<char*>(nullptr));
            else
                execl(binary, "rigctld", "-m", "1", "--set-conf=static_data=1", "-T", "127.0.0.1",
                      "-t", portText.c_str(), vfo.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        name = "rigctld:" + LoopbackName(freePort);
        // Seen in the kernel's table, not by connecting: rigctld 4.5 can cut
        // the next client's connection when a client leaves.
        bool ended = false;
        waitFor(
            [&] {
                ended = waitpid(pid, nullptr, WNOHANG) == pid;
                return ended || ListeningOn(freePort);
            },
            10s);
        if (ended)
            pid = -1;
        return !ended && ListeningOn(freePort);
    }
    void Stop() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
        pid = -1;
    }
};

// Asked as polling and the port check ask: at once when the connection is
// made, and again.
TEST_P(RealRigctld, GivesTheLevelOfBothReceiversAndAnswersTheCheck) {
    TPortaSeriale port;
    const auto link = MakeCatLink(name, port);
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    const auto answered = [](size_t levels, int checks) {
        return [=](const LinkInput& in) {
            return (in.levels.size() >= levels && in.checkAnswers >= checks) ||
                   !Refusal(in).empty();
        };
    };
    // The check waits for rigctld's answer about the VFO; a level asked
    // before it is asked again at the next tick.
    link->RequestLevel(1);
    link->RequestCheck();
    const LinkInput checked = ReadUntil(*link, answered(0, 1), 5s);
    EXPECT_EQ(checked.checkAnswers, 1);
    EXPECT_EQ(Refusal(checked), "");
    link->RequestLevel(1);
    const LinkInput first = ReadUntil(*link, answered(1, 0), 5s);
    EXPECT_EQ(LevelsOf(first), Levels{-85});
    EXPECT_EQ(Refusal(first), "");

    link->RequestLevel(2);
    const LinkInput second = ReadUntil(*link, answered(1, 0), 5s);
    EXPECT_EQ(LevelsOf(second), Levels{-85});
    EXPECT_EQ(Refusal(second), "");
}

TEST_P(RealRigctld, PortCheckSaysOk) {
    CheckedCore core;
    TPortCheck check(core, core);
    ASSERT_TRUE(check.Begin(name));
    while (check.Pass())
        waitFor([] { return false; }, std::chrono::milliseconds(kCheckPassMs));
    EXPECT_EQ(core.lastColour, CheckColour::Lime) << core.lastText;
    EXPECT_EQ(core.lastText, std::to_string(check.PassNumber()) + " - Ok");
    EXPECT_TRUE(core.errorBoxes.empty());
}

TEST_P(RealRigctld, PollingShowsMinus85Dbm) {
    CheckedCore core;
    core.FComPort = name;
    core.FAvgOn = true;
    core.FCatInterval = 20;
    core.AntButtonSynchClick();
    ASSERT_TRUE(core.FSynchOn);
    EXPECT_TRUE(waitFor(
        [&] {
            core.Timer_CATTimer();
            waitFor([] { return false; }, 20ms);
            return core.FLastLevel == -85;
        },
        5s));
    EXPECT_EQ(core.FNeedleAngle, AngleForLevel(-85));
    core.AntButtonSynchOnClick();
    EXPECT_TRUE(core.errorBoxes.empty());
}

INSTANTIATE_TEST_SUITE_P(VfoOption, RealRigctld, ::testing::Values("", "--vfo"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.param).empty() ? "Plain" : "VfoNamed";
                         });

} // namespace
