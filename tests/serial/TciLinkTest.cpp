// The TCI link against the simulator playing a console's TCI server (a real
// WebSocket on loopback): levels in every push form and by query, both
// receivers, the check, the binary frames it skips, and a console that goes;
// then what the open says for a console that never becomes ready, closes
// before it does, a refused port, and a server that speaks no WebSocket; and
// Setup's Check over it.
#include "link/TciLink.h"
#include "core/PortCheck.h"
#include "link/PortaSeriale.h"
#include "tests/serial/OpenLink.h"
#include "tests/support/CheckedCore.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <poll.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The simulator as a child process: its port name from its first line, its
// standard error kept for the lines a test waits for.
class SimConsole {
public:
    explicit SimConsole(const std::vector<std::string>& options) {
        int out[2], err[2];
        if (pipe(out) != 0 || pipe(err) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(out[1], 1);
            dup2(err[1], 2);
            std::vector<std::string> args = {SIM_PATH, "--tci", "0", "--log"};
            args.insert(args.end(), options.begin(), options.end());
            std::vector<char*> argv;
            for (std::string& arg : args)
                argv.push_back(arg.data());
            argv.push_back(nullptr);
            execv(SIM_PATH, argv.data());
            _exit(127);
        }
        close(out[1]);
        close(err[1]);
        out_ = out[0];
        err_ = err[0];
        name_ = ReadLineFrom(out_);
        if (name_.rfind("tci:", 0) == 0)
            port_ = static_cast<unsigned>(std::stoul(name_.substr(name_.rfind(':') + 1)));
    }
    ~SimConsole() {
        Stop();
        close(out_);
        close(err_);
    }
    bool ok() const { return port_ != 0; }
    const std::string& name() const { return name_; }
    unsigned port() const { return port_; }

    // Waits until the simulator has written a line holding text.
    bool Said(const std::string& text, std::chrono::milliseconds timeout = 5000ms) {
        return waitFor(
            [&] {
                for (;;) {
                    const std::string line = ReadLineFrom(err_, 0);
                    if (line.empty())
                        return false;
                    if (line.find(text) != std::string::npos)
                        return true;
                }
            },
            timeout);
    }
    void Stop() {
        if (pid_ <= 0)
            return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

private:
    // One line, waiting up to timeoutMs for each byte; empty when none came.
    static std::string ReadLineFrom(int fd, int timeoutMs = 5000) {
        std::string line;
        for (;;) {
            pollfd p{fd, POLLIN, 0};
            char c = 0;
            if (poll(&p, 1, line.empty() ? timeoutMs : 5000) <= 0 || read(fd, &c, 1) != 1 ||
                c == '\n')
                return line;
            line += c;
        }
    }

    pid_t pid_ = -1;
    int out_ = -1, err_ = -1;
    std::string name_;
    unsigned port_ = 0;
};

std::unique_ptr<TciLink> LinkTo(unsigned port) {
    return std::make_unique<TciLink>("tci:127.0.0.1:" + std::to_string(port), "127.0.0.1", port);
}

// Asks for receiver's level at the meter's pace (as the core does every
// other tick) until want has come.
std::vector<double> LevelsAsked(TciLink& link, int receiver, double want) {
    LinkInput input;
    waitFor(
        [&] {
            link.RequestLevel(receiver);
            link.Read(input);
            const std::vector<double> levels = LevelsOf(input);
            return !levels.empty() && levels.back() == want;
        },
        5000ms);
    return LevelsOf(input);
}

struct FormCase {
    const char* style;
    bool audio;
};

class TciForms : public testing::TestWithParam<FormCase> {};

TEST_P(TciForms, ReadsBothReceiversAndAnswersTheCheck) {
    std::vector<std::string> options = {"--tci-style", GetParam().style, "--level",
                                        "-80",         "--level2",       "-60"};
    if (GetParam().audio)
        options.push_back("--tci-audio");
    SimConsole console(options);
    ASSERT_TRUE(console.ok());
    const auto link = LinkTo(console.port());
    link->SetReadingInterval(40);
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    EXPECT_EQ(link->Device(), "Vorrim-Rozi Sim");
    EXPECT_GE(link->ArrivalDescriptor(), 0);

    LinkInput check;
    link->Read(check);
    link->RequestCheck();
    link->Read(check);
    EXPECT_EQ(check.checkAnswers, 1);
    EXPECT_EQ(check.checkAbout, "Vorrim-Rozi Sim");

    // Only receiver 1's levels, and no 0 dBm from the binary frames.
    for (double level : LevelsAsked(*link, 1, -80))
        EXPECT_EQ(level, -80);
    const std::vector<double> second = LevelsAsked(*link, 2, -60);
    ASSERT_FALSE(second.empty());
    EXPECT_EQ(second.back(), -60);
    for (double level : second)
        EXPECT_TRUE(level == -80 || level == -60) << level;
    // A console that pushes nothing is asked.
    if (std::string(GetParam().style) == "answer") {
        EXPECT_TRUE(console.Said("tci rx_smeter:0,0"));
    }
    EXPECT_FALSE(link->Lost());
}

INSTANTIATE_TEST_SUITE_P(Styles, TciForms,
                         testing::Values(FormCase{"channel", true}, FormCase{"ex", false},
                                         FormCase{"sensors", false}, FormCase{"smeter", false},
                                         FormCase{"answer", false}),
                         [](const testing::TestParamInfo<FormCase>& info) {
                             return std::string(info.param.style) +
                                    (info.param.audio ? "WithAudio" : "");
                         });

// Setup's Check over TCI: "n - Ok" once the console is ready, the device
// name it greeted with for the box's tooltip; no console there: the open
// error box, and nothing for the tooltip.
void RunCheck(CheckedCore& core, const std::string& portName) {
    TPortCheck check(core, core);
    if (!check.Begin(portName))
        return;
    while (check.Pass())
        waitFor([] { return false; }, std::chrono::milliseconds(kCheckPassMs));
}

TEST(TciLink, PortCheckIsOkWithTheDeviceName) {
    SimConsole console({});
    ASSERT_TRUE(console.ok());
    CheckedCore core;
    RunCheck(core, console.name());
    EXPECT_EQ(core.lastColour, CheckColour::Lime) << core.lastText;
    EXPECT_NE(core.lastText.find(" - Ok"), std::string::npos) << core.lastText;
    EXPECT_EQ(core.about, "Vorrim-Rozi Sim");
    EXPECT_TRUE(core.errorBoxes.empty());

    const unsigned port = console.port();
    console.Stop();
    CheckedCore refused;
    RunCheck(refused, "tci:127.0.0.1:" + std::to_string(port));
    ASSERT_EQ(refused.errorBoxes.size(), 1u);
    EXPECT_NE(refused.errorBoxes[0].find("switch TCI on"), std::string::npos)
        << refused.errorBoxes[0];
    EXPECT_TRUE(refused.about.empty());
}

TEST(TciLink, AsksForPushesAtTheReadingInterval) {
    SimConsole console({});
    ASSERT_TRUE(console.ok());
    const struct {
        int readingMs;
        const char* asked;
    } cases[] = {{40, "rx_sensors_enable:true,40"},
                 {10, "rx_sensors_enable:true,30"},
                 {1800, "rx_sensors_enable:true,1000"}};
    const auto link = LinkTo(console.port());
    for (const auto& c : cases) {
        link->SetReadingInterval(c.readingMs);
        ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
        EXPECT_TRUE(console.Said(c.asked)) << c.readingMs;
        link->Close();
    }
}

// A command of a mebibyte that begins as a level ("rx_smeter:0,0,-1.000...")
// comes before the first push: it is dropped whole, and the pushes after it
// are read.
TEST(TciLink, OversizedCommandIsDropped) {
    SimConsole console({"--tci-oversized", "--level", "-70"});
    ASSERT_TRUE(console.ok());
    const auto link = LinkTo(console.port());
    link->SetReadingInterval(40);
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    const std::vector<double> levels = LevelsAsked(*link, 1, -70);
    ASSERT_FALSE(levels.empty());
    for (double level : levels)
        EXPECT_EQ(level, -70);
    EXPECT_FALSE(link->Lost());
}

// A console that neither pushes nor answers: the link asks, and says so
// once, after kLevelWait.
TEST(TciLink, ConsoleThatGivesNoLevelIsToldOnce) {
    SimConsole console({"--tci-style", "silent"});
    ASSERT_TRUE(console.ok());
    const auto link = LinkTo(console.port());
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    int told = 0;
    LinkInput input;
    std::string text;
    const auto tell = [&] {
        link->RequestLevel(1);
        input = {};
        link->Read(input);
        EXPECT_TRUE(input.levels.empty());
        if (input.error != LinkError::None) {
            ++told;
            EXPECT_EQ(input.error, LinkError::LevelRefused);
            text = input.errorText;
        }
        return told > 0;
    };
    ASSERT_TRUE(waitFor(tell, 15s));
    EXPECT_NE(text.find("neither pushed nor answered"), std::string::npos) << text;
    EXPECT_TRUE(console.Said("tci rx_smeter:0,0"));
    // Asked on for a while longer: not told again.
    waitFor([&] { return tell() && told > 1; }, 500ms);
    EXPECT_EQ(told, 1);
    EXPECT_FALSE(link->Lost());
}

TEST(TciLink, LostWhenTheConsoleQuits) {
    SimConsole console({"--level", "-70"});
    ASSERT_TRUE(console.ok());
    const auto link = LinkTo(console.port());
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    EXPECT_FALSE(LevelsAsked(*link, 1, -70).empty());
    console.Stop();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }, 5000ms));
}

TEST(TciLink, ConsoleThatNeverBecomesReady) {
    SimConsole console({"--tci-never-ready"});
    ASSERT_TRUE(console.ok());
    const auto link = LinkTo(console.port());
    ASSERT_TRUE(link->Begin());
    EXPECT_EQ(Settled(*link, 15s), OpenState::Failed);
    EXPECT_EQ(link->Error(), LinkError::NoAnswer);
    EXPECT_NE(link->ErrorText().find("did not become ready"), std::string::npos)
        << link->ErrorText();
    EXPECT_FALSE(link->IsOpen());
}

TEST(TciLink, ConsoleThatClosesBeforeReady) {
    SimConsole console({"--tci-never-ready"});
    ASSERT_TRUE(console.ok());
    const auto link = LinkTo(console.port());
    ASSERT_TRUE(link->Begin());
    ASSERT_TRUE(console.Said("tci client connected"));
    console.Stop();
    EXPECT_EQ(Settled(*link), OpenState::Failed);
    EXPECT_EQ(link->Error(), LinkError::Network);
    EXPECT_NE(link->ErrorText().find("closed the connection before it was ready"),
              std::string::npos)
        << link->ErrorText();
}

TEST(TciLink, RefusedPortSaysWhereTciIsSwitchedOn) {
    unsigned port = 0;
    {
        Listener listener;
        ASSERT_TRUE(listener.ok());
        port = listener.port();
    }
    const auto link = LinkTo(port);
    EXPECT_EQ(Open(*link), OpenState::Failed);
    EXPECT_EQ(link->Error(), LinkError::Refused);
    EXPECT_NE(link->ErrorText().find("switch TCI on in the console's settings, port 40001"),
              std::string::npos)
        << link->ErrorText();
}

// A server that answers the WebSocket's request with something else.
TEST(TciLink, ServerThatSpeaksNoWebSocket) {
    const char* const answers[] = {
        "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 2\r\n\r\nhi",
        "SSH-2.0-OpenSSH_9.2\r\n",
    };
    for (const char* answer : answers) {
        Listener listener;
        ASSERT_TRUE(listener.ok());
        const auto link = LinkTo(listener.port());
        ASSERT_TRUE(link->Begin());
        Peer peer(listener.Accept(5000ms));
        ASSERT_TRUE(peer.ok());
        EXPECT_FALSE(peer.ReadLine(5000ms).empty());
        peer.Write(answer);
        peer.Close();
        EXPECT_EQ(Settled(*link), OpenState::Failed) << answer;
        EXPECT_EQ(link->Error(), LinkError::Network) << answer;
        EXPECT_NE(link->ErrorText().find("is no TCI server"), std::string::npos)
            << link->ErrorText();
    }
}

} // namespace
