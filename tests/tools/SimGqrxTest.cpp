// The simulator standing in for gqrx's remote control: the port name it
// prints, the answers to the level, frequency and DSP queries, the stopped
// receiver on SIGUSR1 (answering -200 or, as gqrx 2.15, its last level), one
// client at a time as gqrx before 2.17, and the options that go with it or
// not.

#include "SimHarness.h"

#include <algorithm>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>

namespace {

// Reads until count answer lines have come.
std::string readLines(LinkEnd& client, size_t count) {
    return client.readUntil([count](const std::string& s) {
        return static_cast<size_t>(std::count(s.begin(), s.end(), '\n')) >= count;
    });
}

class SimGqrx : public ::testing::Test {
protected:
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--gqrx", "0", "--log"});
        sim_ = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(sim_->started());
        name_ = sim_->firstLine();
        ASSERT_EQ(name_.rfind("gqrx:127.0.0.1:", 0), 0u)
            << "no port name printed: '" << name_ << "'; stderr: " << sim_->errorText();
        ASSERT_NE(portOf(name_), 0) << name_;
    }

    std::unique_ptr<TcpClient> connectClient() {
        auto client = std::make_unique<TcpClient>(name_.substr(5));
        EXPECT_TRUE(client->ok()) << "cannot connect to " << name_;
        return client;
    }

    static std::string ask(LinkEnd& client, const std::string& lines, size_t answers = 1) {
        EXPECT_TRUE(client.write(lines));
        return readLines(client, answers);
    }

    // Waits until the log tells of count stops and starts of the receiver.
    bool waitForToggles(size_t count) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            const std::string log = sim_->errorText();
            size_t told = 0;
            for (size_t at = log.find("receiver st"); at != std::string::npos;
                 at = log.find("receiver st", at + 1))
                ++told;
            if (told >= count)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    std::unique_ptr<SimProcess> sim_;
    std::string name_;
};

struct AnswerCase {
    const char* name;
    std::vector<std::string> args;
    std::string asked;
    size_t answers;
    const char* shape; // see hasShape()
};

void PrintTo(const AnswerCase& c, std::ostream* os) {
    *os << c.name;
}

class SimGqrxAnswers : public SimGqrx, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(SimGqrxAnswers, AsGqrxAnswers) {
    std::vector<std::string> args = {"--level", "-40"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    start(args);
    auto client = connectClient();
    const std::string answers = ask(*client, GetParam().asked, GetParam().answers);
    EXPECT_TRUE(hasShape(answers, GetParam().shape)) << answers;
    EXPECT_EQ(client->drain(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Queries, SimGqrxAnswers,
    ::testing::Values(
        AnswerCase{"level", {}, "l STRENGTH\n", 1, "-40.0\n"},
        AnswerCase{"frequency", {}, "f\n", 1, "#########\n"},
        AnswerCase{"dsp", {}, "u DSP\n", 1, "1\n"},
        AnswerCase{"crlf", {}, "l STRENGTH\r\nf\r\n", 2, "-40.0\n#########\n"},
        AnswerCase{"unknown", {}, "l SQL\nF 7000000\nzz\n", 3, "RPRT 1\nRPRT 1\nRPRT 1\n"},
        AnswerCase{"emptyLineIgnored", {}, "\nl STRENGTH\n", 1, "-40.0\n"},
        AnswerCase{"overlong", {}, std::string(100, 'x') + "\nf\n", 2, "RPRT 1\n#########\n"},
        AnswerCase{"otherLevel", {"--level", "-173"}, "l STRENGTH\n", 1, "-173.0\n"},
        AnswerCase{"delayedSplit",
                   {"--delay", "100", "--split"},
                   "l STRENGTH\nf\n",
                   2,
                   "-40.0\n#########\n"}),
    [](const auto& info) { return info.param.name; });

// Each client's bytes are cut into lines on their own.
TEST_F(SimGqrx, LinesArriveInPiecesFromTwoClients) {
    start({"--level", "-40"});
    auto a = connectClient();
    auto b = connectClient();
    ASSERT_TRUE(a->write("l STR"));
    EXPECT_EQ(ask(*b, "f\n"), "145500000\n");
    EXPECT_EQ(ask(*a, "ENGTH\n"), "-40.0\n");
    ASSERT_TRUE(sim_->waitForError("l STRENGTH")) << sim_->errorText();
}

// Without --level the band moves, given in dBFS with one decimal place.
TEST_F(SimGqrx, BandLevelMoves) {
    start({"--seed", "7"});
    auto client = connectClient();
    std::set<std::string> seen;
    for (int i = 0; i < 10; ++i) {
        const std::string answer = ask(*client, "l STRENGTH\n");
        EXPECT_TRUE(hasShape(answer, "-##.#\n") || hasShape(answer, "-###.#\n")) << answer;
        seen.insert(answer);
    }
    EXPECT_GT(seen.size(), 1u);
}

// While its receiver is stopped gqrx says so to "u DSP", and its level
// answer is -200 for a receiver that never ran or, with --keep-level, the
// level it had when it stopped (gqrx 2.15); the connection stays.
TEST_F(SimGqrx, Sigusr1StopsAndStartsTheReceiver) {
    struct Case {
        std::vector<std::string> args;
        const char* stoppedLevel;
    };
    for (const Case& c : {Case{{"--level", "-40"}, "-200.0\n"},
                          Case{{"--level", "-40", "--keep-level"}, "-40.0\n"}}) {
        SCOPED_TRACE(c.stoppedLevel);
        start(c.args);
        auto client = connectClient();
        EXPECT_EQ(ask(*client, "l STRENGTH\nu DSP\n", 2), "-40.0\n1\n");
        size_t toggles = 0;
        const std::string stopped = std::string(c.stoppedLevel) + "0\n";
        for (const std::string& expected : {stopped, std::string("-40.0\n1\n"), stopped}) {
            ASSERT_TRUE(sim_->signal(SIGUSR1));
            ++toggles;
            ASSERT_TRUE(waitForToggles(toggles)) << sim_->errorText();
            EXPECT_EQ(ask(*client, "l STRENGTH\nu DSP\nf\n", 3), expected + "145500000\n");
        }
        const std::string log = sim_->errorText();
        EXPECT_LT(log.find("receiver stopped"), log.find("receiver started")) << log;
        EXPECT_EQ(sim_->waitExit(0ms), std::nullopt) << sim_->errorText();
    }
}

// gqrx before 2.17 serves one client: the one that connects drops the one
// before, which the log tells.
TEST_F(SimGqrx, OneClientModeDropsTheClientBefore) {
    start({"--level", "-40", "--one-client"});
    auto first = connectClient();
    EXPECT_EQ(ask(*first, "l STRENGTH\n"), "-40.0\n");
    auto second = connectClient();
    EXPECT_TRUE(first->waitClosed());
    EXPECT_EQ(ask(*second, "f\n"), "145500000\n");
    ASSERT_TRUE(sim_->waitForError("dropped: another client connected")) << sim_->errorText();
}

TEST(SimGqrxOptions, OthersThatCannotGoWithItEndWithStatus2) {
    const std::vector<std::vector<std::string>> cases = {
        {"--gqrx"},
        {"--gqrx", "x"},
        {"--gqrx", "65536"},
        {"--gqrx", "0", "--tcp", "0"},
        {"--gqrx", "0", "--device", "/dev/null"},
        {"--gqrx", "0", "--link", "/tmp/vr-sim-no-link"},
        {"--gqrx", "0", "--greeting", "#G#;"},
        {"--gqrx", "0", "--level2", "-73"},
        {"--gqrx", "0", "--flood", "2"},
        {"--gqrx", "0", "--noise"},
        {"--tcp", "0", "--one-client"},
        {"--keep-level"},
    };
    for (const auto& args : cases) {
        std::string shown;
        for (const auto& a : args)
            shown += "[" + a + "]";
        const SimRun run = runSim(args);
        EXPECT_EQ(run.exitCode, 2) << shown;
        EXPECT_EQ(run.out, "") << shown;
        EXPECT_NE(run.err.find("--help"), std::string::npos) << shown << ": " << run.err;
    }
}

TEST(SimGqrxOptions, HelpNamesTheMode) {
    const SimRun run = runSim({"--help"});
    EXPECT_EQ(run.exitCode, 0);
    for (const char* word : {"--gqrx", "l STRENGTH", "u DSP", "dBFS", "SIGUSR1", "RPRT 1",
                             "--one-client", "--keep-level"})
        EXPECT_NE(run.out.find(word), std::string::npos) << "--help does not mention " << word;
}

} // namespace
