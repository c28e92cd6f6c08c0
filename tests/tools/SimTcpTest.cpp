// The simulator listening on TCP: the address it prints, several clients at
// once, the greeting, the drop of a silent client, and the faults over TCP.

#include "SimHarness.h"

#include <algorithm>
#include <arpa/inet.h>
#include <csignal>
#include <gtest/gtest.h>
#include <memory>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

class SimTcp : public ::testing::Test {
protected:
    // Starts the simulator on a free port and reads the address it prints.
    void start(std::vector<std::string> args) {
        args.insert(args.begin(), {"--tcp", "0", "--log"});
        sim_ = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(sim_->started());
        address_ = sim_->firstLine();
        ASSERT_NE(portOf(address_), 0)
            << "no address printed: '" << address_ << "'; stderr: " << sim_->errorText();
    }

    std::unique_ptr<TcpClient> connectClient() {
        auto client = std::make_unique<TcpClient>(address_);
        EXPECT_TRUE(client->ok()) << "cannot connect to " << address_;
        return client;
    }

    static std::string ask(LinkEnd& client, const std::string& commands, size_t replies = 1) {
        EXPECT_TRUE(client.write(commands));
        return client.readReplies(replies);
    }

    // The log lines that begin with a time stamp: one per command received.
    std::vector<std::string> commandLines() {
        std::vector<std::string> lines;
        std::istringstream log(sim_->errorText());
        for (std::string line; std::getline(log, line);)
            if (line.size() > 13 && hasShape(line.substr(0, 13), "##:##:##.### "))
                lines.push_back(line.substr(13));
        return lines;
    }

    // Waits until the log tells of count clients closed, whether at the
    // read ("closed the connection") or at the write ("..., closed").
    bool waitForClosedClients(size_t count) {
        const auto end = std::chrono::steady_clock::now() + kPatience;
        for (;;) {
            const std::string log = sim_->errorText();
            size_t closed = 0;
            for (size_t at = log.find("closed"); at != std::string::npos;
                 at = log.find("closed", at + 1))
                ++closed;
            if (closed >= count)
                return true;
            if (std::chrono::steady_clock::now() >= end)
                return false;
            std::this_thread::sleep_for(20ms);
        }
    }

    std::unique_ptr<SimProcess> sim_;
    std::string address_;
};

TEST_F(SimTcp, PrintsALoopbackAddressThatAnswers) {
    start({"--level", "-73"});
    EXPECT_EQ(address_.rfind("127.0.0.1:", 0), 0u) << address_;
    auto client = connectClient();
    EXPECT_EQ(ask(*client, "ZZSM0;"), "ZZSM0134;");
    EXPECT_EQ(client->drain(), "") << "something besides the reply, with no greeting asked for";
}

TEST_F(SimTcp, TwoClientsAtOnceEachGetTheirOwnReplies) {
    start({"--level", "-73", "--level2", "-100"});
    auto a = connectClient();
    auto b = connectClient();
    // a's command arrives in two pieces with all of b's in between: each
    // client's bytes are cut into commands on their own.
    ASSERT_TRUE(a->write("ZZS"));
    std::this_thread::sleep_for(50ms); // lets the simulator read the piece alone
    const std::string toB = ask(*b, "ZZSM1;ZZMD;", 2);
    EXPECT_TRUE(hasShape(toB, "ZZSM1080;ZZMD##;")) << toB;
    EXPECT_EQ(ask(*a, "M0;"), "ZZSM0134;");
    EXPECT_EQ(a->drain(), "");
    EXPECT_EQ(b->drain(), "");
}

TEST_F(SimTcp, GreetingComesFirstToEachNewClientOnly) {
    start({"--level", "-73", "--greeting", "#SIM#;"});
    auto a = connectClient();
    // Asked at once: the greeting still comes before the reply.
    EXPECT_EQ(ask(*a, "ZZSM0;", 2), "#SIM#;ZZSM0134;");
    auto b = connectClient();
    EXPECT_EQ(ask(*b, "ZZSM0;", 2), "#SIM#;ZZSM0134;");
    EXPECT_EQ(ask(*a, "ZZSM0;"), "ZZSM0134;") << "a client was greeted twice";
}

TEST_F(SimTcp, DropsASilentClientAndKeepsOneThatTalks) {
    start({"--level", "-73", "--drop-after", "2"});
    auto silent = connectClient();
    auto talking = connectClient();
    bool dropped = false;
    for (int round = 0; round < 200 && !dropped; ++round) {
        ASSERT_EQ(ask(*talking, "ZZSM0;"), "ZZSM0134;") << "round " << round;
        dropped = silent->waitClosed(100ms);
    }
    EXPECT_TRUE(dropped);
    EXPECT_EQ(ask(*talking, "ZZSM0;"), "ZZSM0134;");
    EXPECT_NE(sim_->errorText().find("dropped after 2 s of silence"), std::string::npos)
        << sim_->errorText();
    // The simulator goes on serving new clients.
    auto later = connectClient();
    EXPECT_EQ(ask(*later, "ZZSM0;"), "ZZSM0134;");
}

TEST_F(SimTcp, ClientThatLeavesEndsOnlyItsOwnConnection) {
    start({"--level", "-73"});
    auto staying = connectClient();
    for (int i = 0; i < 3; ++i) {
        auto leaving = connectClient();
        // Replies are still on their way when it leaves.
        ASSERT_TRUE(leaving->write("ZZSM0;ZZSM0;ZZSM0;"));
        leaving.reset();
        // The simulator may see the leaving at its read (end of stream) or at
        // its write of the pending replies (reset): either way it closes.
        ASSERT_TRUE(waitForClosedClients(i + 1)) << sim_->errorText();
        EXPECT_EQ(ask(*staying, "ZZSM0;"), "ZZSM0134;") << "after client " << i;
    }
    EXPECT_EQ(sim_->waitExit(0ms), std::nullopt) << sim_->errorText();
}

TEST_F(SimTcp, LogHasOneTimeStampedLinePerCommandOfEveryClient) {
    start({"--level", "-73"});
    auto a = connectClient();
    auto b = connectClient();
    EXPECT_EQ(ask(*a, "ZZSM0;ZZSM0;ZZSM0;", 3), "ZZSM0134;ZZSM0134;ZZSM0134;");
    ASSERT_TRUE(b->write("ZZSM1;ZZXY;"));
    ASSERT_TRUE(sim_->waitForError("ZZXY;")) << sim_->errorText();
    auto lines = commandLines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines,
              (std::vector<std::string>{"ZZSM0;", "ZZSM0;", "ZZSM0;", "ZZSM1;", "ZZXY; (ignored)"}))
        << sim_->errorText();
}

struct FaultCase {
    const char* name;
    std::vector<std::string> args;
    const char* commands;
    size_t replies;
    const char* shape; // see hasShape()
};

void PrintTo(const FaultCase& c, std::ostream* os) {
    for (const auto& a : c.args)
        *os << a << " ";
    *os << c.commands;
}

class SimTcpFaults : public SimTcp, public ::testing::WithParamInterface<FaultCase> {};

TEST_P(SimTcpFaults, WorkAsOnThePty) {
    std::vector<std::string> args = {"--level", "-73", "--level2", "-100"};
    args.insert(args.end(), GetParam().args.begin(), GetParam().args.end());
    start(args);
    auto client = connectClient();
    const std::string replies = ask(*client, GetParam().commands, GetParam().replies);
    EXPECT_TRUE(hasShape(replies, GetParam().shape)) << replies;
    EXPECT_EQ(client->drain(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Faults, SimTcpFaults,
    ::testing::Values(
        FaultCase{"split", {"--split"}, "ZZSM0;ZZSM1;", 2, "ZZSM0134;ZZSM1080;"},
        FaultCase{"delay", {"--delay", "150"}, "ZZSM0;ZZMD;ZZSM1;", 3, "ZZSM0134;ZZMD##;ZZSM1080;"},
        FaultCase{"flood", {"--flood", "2"}, "ZZSM1;", 3, "ZZSM1000;ZZSM1999;ZZSM1080;"},
        FaultCase{"level", {"--level", "-13"}, "ZZSM0;", 1, "ZZSM0254;"},
        FaultCase{"greetingBeforeDelayedSplitReply",
                  {"--greeting", "@SIM@;", "--delay", "100", "--split"},
                  "ZZSM0;",
                  2,
                  "@SIM@;ZZSM0134;"}),
    [](const auto& info) { return info.param.name; });

TEST_F(SimTcp, NoiseFollowsEachReply) {
    start({"--level", "-73", "--noise"});
    auto client = connectClient();
    ASSERT_TRUE(client->write("ZZSM0;"));
    const std::string stream = client->readUntil([](const std::string& s) {
        const auto end = s.find(';');
        return end != std::string::npos && s.size() > end + 1;
    });
    ASSERT_EQ(stream.substr(0, 9), "ZZSM0134;") << stream;
    EXPECT_EQ(stream.find(';', 9), std::string::npos) << stream;
}

TEST_F(SimTcp, SilentSendsTheGreetingAndNoReply) {
    start({"--level", "-73", "--silent", "--greeting", "#G#;"});
    auto client = connectClient();
    EXPECT_EQ(client->readReplies(1), "#G#;");
    ASSERT_TRUE(client->write("ZZSM0;ZZMD;"));
    ASSERT_TRUE(sim_->waitForError("ZZMD;")) << sim_->errorText();
    EXPECT_EQ(client->drain(), "");
}

class SimTcpStop : public SimTcp, public ::testing::WithParamInterface<int> {};

TEST_P(SimTcpStop, EndsWithStatus0AndStartsAgainOnTheSamePort) {
    start({"--level", "-73"});
    const std::string first = address_;
    {
        auto client = connectClient();
        ASSERT_EQ(ask(*client, "ZZSM0;"), "ZZSM0134;");
        ASSERT_TRUE(sim_->signal(GetParam()));
        EXPECT_EQ(sim_->waitExit(), 0) << sim_->errorText();
        EXPECT_TRUE(client->waitClosed());
    }
    // The connections the first one closed linger on that port a while;
    // a console that comes back still listens on it at once.
    SimProcess again({"--tcp", std::to_string(portOf(first)), "--level", "-73"});
    ASSERT_EQ(again.firstLine(), first) << again.errorText();
    TcpClient client(first);
    ASSERT_TRUE(client.ok());
    EXPECT_EQ(ask(client, "ZZSM0;"), "ZZSM0134;");
}

INSTANTIATE_TEST_SUITE_P(Signals, SimTcpStop, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

TEST(SimTcpPort, InUseEndsWithStatus1) {
    const int taken = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(taken, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(bind(taken, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(taken, 1), 0);
    ASSERT_EQ(getsockname(taken, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const std::string port = std::to_string(ntohs(address.sin_port));

    const SimRun run = runSim({"--tcp", port});
    close(taken);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.out, "");
    EXPECT_NE(run.err.find("127.0.0.1:" + port), std::string::npos) << run.err;
}

} // namespace
