// TPortaSeriale on TCP names: a real connection to a listening socket on
// 127.0.0.1 that the test serves itself.
#include "serial/PortaSeriale.h"
#include "tests/serial/LinkedPort.h"
#include "tests/serial/Loopback.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <netinet/tcp.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

class TcpLink : public LinkedPort {
protected:
    TcpLink() : LinkedPort("") {}
};

TEST_F(TcpLink, WriteTextSendsTheLow8BitsOfEachCharacterUnchanged) {
    port.WriteText(handle, u"ZZSM0;");
    port.WriteText(handle, std::u16string{u'\u20AC', u'\0', u'\n', u'\r', u';'});
    EXPECT_EQ(peer->Read(11), std::string("ZZSM0;\xAC\x00\x0A\x0D;", 11));
}

// Greeting frames and other clients' replies pass as they are: picking the
// reply out is the meter's work.
TEST_F(TcpLink, ReadTextGivesEveryByteAsACharacter) {
    std::u16string text = u"stale";
    port.ReadText(handle, text);
    EXPECT_EQ(text, u"");

    const std::string sent("#greeting#;ZZFA00014074000;ZZSM0110;\x00\xE9", 39);
    ASSERT_TRUE(peer->Write(sent));
    EXPECT_EQ(ReadAll(port, handle, sent.size()), sent);
}

TEST_F(TcpLink, ReadTextMovesAtMost4096BytesAndLosesNone) {
    std::string sent;
    for (int i = 0; i < 9000; ++i)
        sent.push_back(static_cast<char>(i % 251));
    ASSERT_TRUE(peer->Write(sent));
    std::string all;
    waitFor([&] {
        std::u16string text;
        port.ReadText(handle, text);
        EXPECT_LE(text.size(), 4096u);
        all += Bytes(text);
        return all.size() >= sent.size();
    });
    EXPECT_EQ(all, sent);
}

TEST_F(TcpLink, ReadByteTakesOneByteAtATime) {
    bool got = true;
    EXPECT_EQ(port.ReadByte(handle, got), 0);
    EXPECT_FALSE(got);
    ASSERT_TRUE(peer->Write("ZZSM0134;"));
    std::string bytes;
    waitFor([&] {
        const uint8_t b = port.ReadByte(handle, got);
        if (got)
            bytes.push_back(static_cast<char>(b));
        return bytes.size() >= 9;
    });
    EXPECT_EQ(bytes, "ZZSM0134;");
    port.ReadByte(handle, got);
    EXPECT_FALSE(got);
}

// The start of polling and the port check set 19200 8N1: on a socket that is
// no error, and nothing is sent or dropped by it.
TEST_F(TcpLink, LineSettingsDoNotApplyAndAreNoError) {
    port.BaudRate = 12345;
    port.ByteSize = 7;
    port.GetState(handle);
    EXPECT_EQ(port.BaudRate, 12345u);
    EXPECT_EQ(port.ByteSize, 7);
    port.BaudRate = 19200;
    port.ByteSize = 8;
    port.Parity = 0;
    port.StopBits = 0;
    EXPECT_TRUE(port.SetState(handle));
    EXPECT_TRUE(port.SetBuffers(handle, 2048, 2048));
    port.WriteText(handle, u"ZZMD;");
    port.PurgeOutput(handle);
    EXPECT_EQ(peer->Read(5), "ZZMD;");
    EXPECT_EQ(port.ClearErrors(handle), 0u);
}

TEST_F(TcpLink, HandleIsNonBlockingCloseOnExecWithoutNagle) {
    EXPECT_TRUE(fcntl(handle, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(handle, F_GETFD) & FD_CLOEXEC);
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(getsockopt(handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
}

TEST_F(TcpLink, APeerThatClosesIsALostLinkAfterItsLastBytes) {
    EXPECT_FALSE(port.LinkLost(handle)); // silent, not gone
    ASSERT_TRUE(peer->Write("ZZSM0110;"));
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return port.LinkLost(handle); }));
    EXPECT_EQ(ReadAll(port, handle, 9), "ZZSM0110;");
    std::u16string text = u"x";
    port.ReadText(handle, text);
    EXPECT_EQ(text, u"");
    EXPECT_TRUE(port.LinkLost(handle)); // stays lost after the end was read
    EXPECT_NE(port.ClearErrors(handle), 0u);
    // Writing to a closed connection raises SIGPIPE unless asked not to; the
    // second write is the one that meets the peer's reset.
    port.WriteText(handle, u"ZZSM0;");
    waitFor([] { return false; }, 50ms);
    port.WriteText(handle, u"ZZSM0;");
    port.WriteText(handle, u"ZZSM0;");
    EXPECT_TRUE(port.LinkLost(handle));
}

TEST(TcpOpen, LocalhostFindsTheServerAmongItsAddresses) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(port.Open("localhost:" + std::to_string(listener.port()), handle))
        << port.OpenFailure();
    Peer peer(listener.Accept());
    port.WriteText(handle, u"ZZMD;");
    EXPECT_EQ(peer.Read(5), "ZZMD;");
    port.Close(handle);
}

TEST(TcpOpen, Ipv6LoopbackInBrackets) {
    Listener listener(8, true);
    if (!listener.ok())
        GTEST_SKIP() << "no IPv6 loopback here";
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(port.Open("[::1]:" + std::to_string(listener.port()), handle))
        << port.OpenFailure();
    Peer peer(listener.Accept());
    ASSERT_TRUE(peer.Write("ZZMD00;"));
    EXPECT_EQ(ReadAll(port, handle, 7), "ZZMD00;");
    port.Close(handle);
}

TEST(TcpOpen, RefusedConnectionSaysSo) {
    unsigned freePort = 0;
    {
        Listener gone;
        ASSERT_TRUE(gone.ok());
        freePort = gone.port();
    }
    TPortaSeriale port;
    PortHandle handle = 7;
    EXPECT_FALSE(port.Open(LoopbackName(freePort), handle));
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.OpenFailure(), "Connection refused by 127.0.0.1:" + std::to_string(freePort) +
                                      ": no program listens on that port.");
}

TEST(TcpOpen, ANameThatCannotWorkSaysWhyWithoutConnecting) {
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(port.Open("127.0.0.1:70000", handle));
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.OpenFailure(),
              "The network port in \"127.0.0.1:70000\" must be a number from 1 to 65535, as "
              "in 127.0.0.1:13013.");
}

// A server whose backlog is full drops new connection requests, so the
// connect neither succeeds nor is refused: Open gives up after its bound.
TEST(TcpOpen, NoAnswerWithinTheBoundSaysSo) {
    Listener listener(0);
    ASSERT_TRUE(listener.ok());
    FullBacklog backlog(listener);
    if (!backlog.full())
        GTEST_SKIP() << "the backlog did not fill";
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(port.Open(LoopbackName(listener.port()), handle));
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);
    EXPECT_EQ(port.OpenFailure(),
              "No answer from " + LoopbackName(listener.port()) + " within a second.");
}

// The same question on a tty: the pty's other side closing is a hang-up.
TEST(TtyLinkLost, AfterTheOtherSideCloses) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    ASSERT_TRUE(port.Open(pty.slavePath(), handle));
    EXPECT_FALSE(port.LinkLost(handle));
    EXPECT_FALSE(port.LinkLost(INVALID_HANDLE_VALUE));
    pty.closeSlave();
    pty.closeMaster();
    EXPECT_TRUE(waitFor([&] { return port.LinkLost(handle); }));
    port.Close(handle);
}

} // namespace
