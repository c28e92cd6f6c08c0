// TPortaSeriale on rigctld: names: the meter's commands become rigctld
// queries on the wire, the answers come back as the console's replies. First
// against the test playing rigctld, then against the real rigctld with its
// dummy rig (skipped where Hamlib's rigctld is not installed).
#include "meter/NeedleAngle.h"
#include "meter/PortCheck.h"
#include "serial/PortaSeriale.h"
#include "tests/serial/LinkedPort.h"
#include "tests/serial/Loopback.h"
#include "tests/support/PtyPair.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;

// The test plays rigctld at the other end (peer).
class FakeRigctld : public LinkedPort {
protected:
    // LinkedPort is given the "rigctld:" prefix here, while the plain TCP fixture gives an empty
    // one; with it, peer sees rigctld queries instead of the console's text.
    FakeRigctld() : LinkedPort("rigctld:") {}
};

TEST_F(FakeRigctld, StrengthQueryAnsweredAsTheConsolesReply) {
    port.WriteText(handle, u"ZZSM0;");
    EXPECT_EQ(peer->ReadLine(), "l STRENGTH\n");
    ASSERT_TRUE(peer->Write("-12\n"));
    // An answer of -12 comes back as the nine bytes ZZSM0110; ReadAll waits for exactly that many.
    EXPECT_EQ(ReadAll(port, handle, 9), "ZZSM0110;");

    port.WriteText(handle, u"ZZSM1;");
    EXPECT_EQ(peer->ReadLine(), "l STRENGTH\n");
    // The answer arrives in two writes, "-1" and "2\n"; the port must join them before reading the
    // number, so receiver 1 gets the same ZZSM1110 as receiver 0.
    ASSERT_TRUE(peer->Write("-1"));
    ASSERT_TRUE(peer->Write("2\n"));
    EXPECT_EQ(ReadAll(port, handle, 9), "ZZSM1110;");
}

TEST_F(FakeRigctld, ModeQueryAsksTheFrequencyAndErrorsGiveNoReply) {
    port.WriteText(handle, u"ZZMD;");
    EXPECT_EQ(peer->ReadLine(), "f\n");
    // The RPRT -1 answer gives no reply at all, so the seven bytes read below can only come from
    // the second ZZMD query.
    ASSERT_TRUE(peer->Write("RPRT -1\n"));
    port.WriteText(handle, u"ZZMD;");
    EXPECT_EQ(peer->ReadLine(), "f\n");
    ASSERT_TRUE(peer->Write("145000000\n"));
    EXPECT_EQ(ReadAll(port, handle, 7), "ZZMD00;");
}

TEST_F(FakeRigctld, OtherTextIsNotSentAndLineSettingsAreNoError) {
    // SetState must report success although a socket has no line settings.
    EXPECT_TRUE(port.SetState(handle));
    // Only the ZZSM0 completed by the ";" of the next write becomes a query; "#hello#" and "FA"
    // reach nothing, so the first line peer reads is the STRENGTH query.
    port.WriteText(handle, u"#hello#;FA;ZZSM0");
    port.WriteText(handle, u";");
    EXPECT_EQ(peer->ReadLine(), "l STRENGTH\n");
}

TEST_F(FakeRigctld, ReadByteGivesTheRepliesOneCharacterAtATime) {
    port.WriteText(handle, u"ZZSM0;");
    EXPECT_EQ(peer->ReadLine(), "l STRENGTH\n");
    ASSERT_TRUE(peer->Write("0\n"));
    std::string bytes;
    bool got = false;
    // ReadByte sets got only when a byte was there; the loop keeps polling until all nine bytes of
    // the reply to "0\n" have come.
    waitFor([&] {
        const uint8_t b = port.ReadByte(handle, got);
        if (got)
            bytes.push_back(static_cast<char>(b));
        return bytes.size() >= 9;
    });
    EXPECT_EQ(bytes, "ZZSM0134;");
}

TEST_F(FakeRigctld, APeerThatClosesIsALostLink) {
    EXPECT_FALSE(port.LinkLost(handle));
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return port.LinkLost(handle); }));
    std::u16string text = u"x";
    // text starts as "x" so the check shows ReadText empties it on a lost link rather than leaving
    // it untouched.
    port.ReadText(handle, text);
    EXPECT_EQ(text, u"");
}

// The system gives a closed descriptor's number to the next open: a plain TCP
// link opened after Close must not inherit the translation.
TEST_F(FakeRigctld, CloseForgetsTheTranslation) {
    const PortHandle old = handle;
    port.Close(handle);
    handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(port.Open(LoopbackName(listener.port()), handle)) << port.OpenFailure();
    // The test proves something only when the number really is reused, so a different handle stops
    // it here; the console then receives ZZSM0; as sent and its "0\n" comes back raw.
    ASSERT_EQ(handle, old);
    Peer console(listener.Accept());
    port.WriteText(handle, u"ZZSM0;");
    EXPECT_EQ(console.Read(6), "ZZSM0;");
    ASSERT_TRUE(console.Write("0\n"));
    EXPECT_EQ(ReadAll(port, handle, 2), "0\n");
}

// Hamlib's rigctld with its dummy rig, whose STRENGTH with static data is a
// fixed -12 dB over S9, that is -85 dBm.
class RealRigctld : public ::testing::Test {
protected:
    void SetUp() override {
        const char* binary = "/usr/bin/rigctld";
        if (access(binary, X_OK) != 0)
            GTEST_SKIP() << "rigctld is not installed (Debian package libhamlib-utils)";
        // The probe listener takes a free port and releases it at the end of the block so rigctld
        // can bind the same number.
        unsigned freePort = 0;
        {
            Listener probe;
            ASSERT_TRUE(probe.ok());
            freePort = probe.port();
        }
        const std::string portText = std::to_string(freePort);
        pid = fork();
        ASSERT_GE(pid, 0);
        // In the child, stdin, stdout and stderr go to /dev/null so rigctld prints nothing into
        // the test output; _exit(127) ends the child if execl fails, without running the parent's
        // cleanup.
        if (pid == 0) {
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            execl(binary, "rigctld", "-m", "1", "--set-conf=static_data=1", "-T", "127.0.0.1", "-t",
                  portText.c_str(), static_cast<char*>(nullptr));
            _exit(127);
        }
        name = "rigctld:" + LoopbackName(freePort);
        // Up to ten seconds for rigctld to start listening before the first Open is tried.
        ASSERT_TRUE(waitFor([&] { return ListeningOn(freePort); }, 10s))
            << "rigctld does not listen on " << freePort;
    }
    void TearDown() override {
        // pid stays -1 when SetUp skipped, so nothing is signalled; waitpid reaps the child after
        // SIGTERM.
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }

    pid_t pid = -1;
    std::string name;
    TPortaSeriale port;
};

TEST_F(RealRigctld, AnswersBothReceiversAndTheModeQuery) {
    PortHandle handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(port.Open(name, handle)) << port.OpenFailure();
    port.WriteText(handle, u"ZZSM0;");
    EXPECT_EQ(ReadAll(port, handle, 9), "ZZSM0110;");
    port.WriteText(handle, u"ZZSM1;");
    EXPECT_EQ(ReadAll(port, handle, 9), "ZZSM1110;");
    port.WriteText(handle, u"ZZMD;");
    EXPECT_EQ(ReadAll(port, handle, 7), "ZZMD00;");
    port.Close(handle);
}

// A QuietCore that opens a real TPortaSeriale and records error boxes and the last check status
// instead of showing them.
class CheckedCore : public QuietCore, public CheckStatusBox {
public:
    CheckedCore() { FPort = std::make_unique<TPortaSeriale>(); }
    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    void ShowCheckStatus(CheckColour colour, const std::string& text) override {
        lastColour = colour;
        lastText = text;
    }
    std::vector<std::string> errorBoxes;
    CheckColour lastColour = CheckColour::ButtonFace;
    std::string lastText;
};

TEST_F(RealRigctld, PortCheckSaysOk) {
    CheckedCore core;
    TPortCheck check(core, core);
    ASSERT_TRUE(check.Begin(name));
    // Pass is called again after each kCheckPassMs pause until it returns false; the last status
    // must then be Lime with that pass's number.
    while (check.Pass())
        waitFor([] { return false; }, std::chrono::milliseconds(kCheckPassMs));
    EXPECT_EQ(core.lastColour, CheckColour::Lime);
    EXPECT_EQ(core.lastText, std::to_string(check.PassNumber()) + " - Ok");
    EXPECT_TRUE(core.errorBoxes.empty());
}

TEST_F(RealRigctld, PollingShowsMinus85Dbm) {
    CheckedCore core;
    core.FComPort = name;
    core.FAvgOn = true;
    core.FCatInterval = 20;
    core.AntButtonSynchClick();
    ASSERT_TRUE(core.FSynchOn);
    // The test drives the CAT timer itself every 20 ms, up to five seconds, until the averaged
    // level reaches -85.
    EXPECT_TRUE(waitFor(
        [&] {
            core.Timer_CATTimer();
            waitFor([] { return false; }, 20ms);
            return core.FLastLevel == -85;
        },
        5s));
    EXPECT_EQ(core.FNeedleAngle, AngleForLevel(-85));
    core.AntButtonSynchOnClick();
    // No error box may have been shown at any point, including on AntButtonSynchOnClick.
    EXPECT_TRUE(core.errorBoxes.empty());
}

} // namespace
