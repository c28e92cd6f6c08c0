// The connection every network link owns: opened without holding the caller,
// bounded to a second, a host name looked up aside, a gone peer noticed.
// Real sockets on the loopback interface; a host that gives no answer is a
// listener whose accept queue is full.
#include "link/NetLink.h"
#include "link/PortaSeriale.h"
#include "link/TcpCatLink.h"
#include "tests/serial/OpenLink.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

unsigned FreePort() {
    Listener gone;
    return gone.port();
}

std::string Refused(const std::string& label) {
    return "Connection refused by " + label + ": no program listens on that port.";
}

// Every kind of network link shares the open: the prefix of the port name
// chooses the kind.
class NoAnswer : public ::testing::TestWithParam<const char*> {};

// The connection request is dropped, so neither an answer nor a refusal
// comes: Begin hands back at once, Progress keeps saying Pending, and the
// open fails once the second is over.
TEST_P(NoAnswer, OpenNeverHoldsTheCallerAndFailsAfterASecond) {
    Listener listener(0);
    ASSERT_TRUE(listener.ok());
    FullBacklog backlog(listener);
    if (!backlog.full())
        GTEST_SKIP() << "the accept queue did not fill";
    const std::string label = LoopbackName(listener.port());

    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    const auto link = MakeCatLink(GetParam() + label, port, handle);
    const auto begun = Clock::now();
    ASSERT_TRUE(link->Begin()) << link->ErrorText();
    EXPECT_LT(Clock::now() - begun, NetLink::kOpenWait);
    EXPECT_GE(link->Handle(), 0);

    bool pendingInTime = false;
    OpenState state = OpenState::Pending;
    while (state == OpenState::Pending && Clock::now() - begun < 10s) {
        state = link->Progress();
        if (state == OpenState::Pending && Clock::now() - begun < NetLink::kOpenWait)
            pendingInTime = true;
        waitFor([] { return false; }, 10ms);
    }
    EXPECT_TRUE(pendingInTime);
    EXPECT_EQ(state, OpenState::Failed);
    EXPECT_GE(Clock::now() - begun, NetLink::kOpenWait);
    EXPECT_EQ(link->Error(), LinkError::NoAnswer);
    EXPECT_EQ(link->ErrorText(), "No answer from " + label + " within a second.");
    EXPECT_EQ(link->Handle(), -1);
    EXPECT_EQ(link->Progress(), OpenState::Failed);
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE); // the serial port's field is not theirs
}

INSTANTIATE_TEST_SUITE_P(Kinds, NoAnswer, ::testing::Values("", "rigctld:", "gqrx:"));

// The refusal may come before Begin returns or just after; either way it is
// told the same.
TEST(NetLinkOpen, RefusedConnectionSaysSo) {
    const unsigned free = FreePort();
    TcpCatLink link(LoopbackName(free), "127.0.0.1", free);
    EXPECT_EQ(Open(link), OpenState::Failed);
    EXPECT_EQ(link.Error(), LinkError::Refused);
    EXPECT_EQ(link.ErrorText(), Refused(LoopbackName(free)));
    EXPECT_EQ(link.Handle(), -1);
    EXPECT_FALSE(link.Lost());
}

// Host names are looked up aside: the first series of Begin and Progress
// connects, with no failure while the lookup runs. The console that goes and
// comes back on the same port is reached again at the first attempt after it
// is back.
TEST(NetLinkOpen, HostNameConnectsAtOnceAndAgainAfterThePeerWasGone) {
    auto listener = std::make_unique<Listener>();
    ASSERT_TRUE(listener->ok());
    const unsigned port = listener->port();
    const std::string label = "localhost:" + std::to_string(port);
    TcpCatLink link(label, "localhost", port);

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first connect" : "after the console came back");
        ASSERT_EQ(Open(link), OpenState::Connected) << link.ErrorText();
        EXPECT_EQ(link.Error(), LinkError::None);
        EXPECT_EQ(link.ErrorText(), "");
        Peer peer(listener->Accept());
        ASSERT_TRUE(peer.ok());
        link.RequestLevel(u"ZZSM0");
        EXPECT_EQ(peer.Read(6), "ZZSM0;");

        // The console goes away: the link is lost and closed, and attempts
        // are refused while nothing listens.
        peer.Close();
        listener.reset();
        EXPECT_TRUE(waitFor([&] { return link.Lost(); }));
        link.Close();
        EXPECT_EQ(link.Handle(), -1);
        EXPECT_EQ(Open(link), OpenState::Failed);
        EXPECT_EQ(link.Error(), LinkError::Refused);
        EXPECT_EQ(link.ErrorText(), Refused(label));

        listener = std::make_unique<Listener>(8, false, port);
        ASSERT_TRUE(listener->ok());
    }
}

// A name no server knows fails as such within the link's bound, whether the
// name server answers at once or not at all.
TEST(NetLinkOpen, UnknownHostIsNotFound) {
    TcpCatLink link("no-such-host.invalid:13013", "no-such-host.invalid", 13013);
    EXPECT_EQ(Open(link), OpenState::Failed);
    EXPECT_EQ(link.Error(), LinkError::HostNotFound);
    EXPECT_EQ(link.ErrorText().rfind("Host not found: no-such-host.invalid", 0), 0u)
        << link.ErrorText();
    EXPECT_EQ(link.Handle(), -1);
}

TEST(NetLinkOpen, Ipv6LoopbackInBrackets) {
    Listener listener(8, true);
    if (!listener.ok())
        GTEST_SKIP() << "no IPv6 loopback here";
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    const auto link = MakeCatLink("[::1]:" + std::to_string(listener.port()), port, handle);
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    Peer peer(listener.Accept());
    ASSERT_TRUE(peer.Write("ZZMD00;"));
    EXPECT_EQ(ReadText(*link, 7), "ZZMD00;");

    // Its label in the refusal keeps the brackets.
    listener.Close();
    peer.Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    EXPECT_EQ(Open(*link), OpenState::Failed);
    EXPECT_EQ(link->ErrorText(), Refused("[::1]:" + std::to_string(listener.port())));
}

using ConnectedNetLink = LinkedTo<TcpCatLink>;

TEST_F(ConnectedNetLink, DescriptorIsNonBlockingCloseOnExecWithoutNagle) {
    const int fd = link->Handle();
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);
    EXPECT_EQ(link->Progress(), OpenState::Connected);
}

// Begin on an open link ends the old connection before making the new one.
TEST_F(ConnectedNetLink, BeginAgainClosesTheOldConnection) {
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    EXPECT_TRUE(peer->Ended());
    Peer second(listener.Accept());
    ASSERT_TRUE(second.ok());
    link->RequestCheck();
    EXPECT_EQ(second.Read(5), "ZZMD;");
}

// The start of polling and the port check prepare the link for 19200 8N1: on
// a socket that is no error, and nothing queued is dropped by it.
TEST_F(ConnectedNetLink, PrepareIsNoErrorAndDropsNothing) {
    link->RequestCheck();
    EXPECT_TRUE(link->Prepare());
    EXPECT_EQ(peer->Read(5), "ZZMD;");
}

// Silent is not gone; gone stays gone once the last bytes are read; and
// requests to a gone peer neither raise SIGPIPE nor bring the link back.
TEST_F(ConnectedNetLink, APeerThatClosesIsLostAfterItsLastBytes) {
    EXPECT_FALSE(link->Lost());
    ASSERT_TRUE(peer->Write("ZZSM0110;"));
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    EXPECT_EQ(ReadText(*link, 9), "ZZSM0110;");
    LinkInput input;
    link->Read(input);
    EXPECT_EQ(input.text, u"");
    EXPECT_TRUE(link->Lost());

    // The second request is the one that meets the peer's reset.
    const auto oldPipe = std::signal(SIGPIPE, SIG_DFL);
    link->RequestLevel(u"ZZSM0");
    waitFor([] { return false; }, 50ms);
    link->RequestLevel(u"ZZSM0");
    link->RequestLevel(u"ZZSM0");
    std::signal(SIGPIPE, oldPipe);
    EXPECT_TRUE(link->Lost());
}

// After Close nothing is sent and nothing read, and the descriptor is given
// up.
TEST_F(ConnectedNetLink, CloseEndsTheConnection) {
    link->Close();
    EXPECT_TRUE(peer->Ended());
    EXPECT_EQ(link->Handle(), -1);
    EXPECT_EQ(link->Progress(), OpenState::Failed);
    EXPECT_FALSE(link->Lost());
    link->RequestCheck();
    peer->Write("ZZSM0110;");
    LinkInput input;
    link->Read(input);
    EXPECT_EQ(input.text, u"");
}

} // namespace
