// The steps under every network link's open: numeric addresses found without
// a lookup, host names looked up aside, and a connect that moves on through a
// host's addresses without ever waiting.
#include "link/TcpConnect.h"
#include "tests/serial/Loopback.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/tcp.h>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

TcpAddress Loopback(unsigned port) {
    TcpAddress address;
    auto* in = reinterpret_cast<sockaddr_in*>(&address.address);
    in->sin_family = AF_INET;
    in->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    in->sin_port = htons(static_cast<uint16_t>(port));
    address.size = sizeof *in;
    return address;
}

unsigned FreePort() {
    Listener gone;
    return gone.port();
}

unsigned PortOf(const TcpAddress& address) {
    return ntohs(address.address.ss_family == AF_INET6
                     ? reinterpret_cast<const sockaddr_in6*>(&address.address)->sin6_port
                     : reinterpret_cast<const sockaddr_in*>(&address.address)->sin_port);
}

OpenState Settled(TcpAttempt& attempt, int& fd) {
    OpenState state = OpenState::Pending;
    waitFor([&] { return (state = attempt.Progress(fd)) != OpenState::Pending; }, 5s);
    return state;
}

TEST(NumericAddresses, TakesAddressesAndLeavesNamesToTheLookup) {
    std::vector<TcpAddress> found;
    ASSERT_TRUE(NumericAddresses("127.0.0.1", 13013, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address.ss_family, AF_INET);
    EXPECT_EQ(PortOf(found[0]), 13013u);

    ASSERT_TRUE(NumericAddresses("::1", 4532, found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].address.ss_family, AF_INET6);
    EXPECT_EQ(PortOf(found[0]), 4532u);

    EXPECT_FALSE(NumericAddresses("localhost", 13013, found));
    EXPECT_FALSE(NumericAddresses("no-such-host.invalid", 13013, found));
}

TEST(HostLookup, FindsLocalhostAside) {
    HostLookup lookup;
    ASSERT_TRUE(lookup.Start("localhost", 19090));
    std::vector<TcpAddress> found;
    ASSERT_TRUE(waitFor([&] { return lookup.Finished(found); }, 5s));
    ASSERT_FALSE(found.empty());
    for (const TcpAddress& address : found)
        EXPECT_EQ(PortOf(address), 19090u);
    // A finished lookup keeps its result for every later look.
    std::vector<TcpAddress> again;
    ASSERT_TRUE(lookup.Finished(again));
    EXPECT_EQ(again.size(), found.size());
}

// A host with several addresses: one that refuses is passed over for the
// next, on a descriptor of its own that the caller is handed.
TEST(TcpAttempt, NextAddressAfterARefusal) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    TcpAttempt attempt({Loopback(FreePort()), Loopback(listener.port())});
    int fd = attempt.Begin();
    ASSERT_GE(fd, 0);
    ASSERT_EQ(Settled(attempt, fd), OpenState::Connected);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
    EXPECT_TRUE(fcntl(fd, F_GETFD) & FD_CLOEXEC);
    int noDelay = 0;
    socklen_t size = sizeof noDelay;
    ASSERT_EQ(getsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
    EXPECT_NE(noDelay, 0);

    Peer peer(listener.Accept());
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(send(fd, "ZZMD;", 5, MSG_NOSIGNAL), 5);
    EXPECT_EQ(peer.Read(5), "ZZMD;");
    close(fd);
}

// Every address refused: the attempt fails, says so, and holds no descriptor.
TEST(TcpAttempt, AllRefusedFails) {
    TcpAttempt attempt({Loopback(FreePort()), Loopback(FreePort())});
    int fd = attempt.Begin();
    if (fd >= 0) {
        EXPECT_EQ(Settled(attempt, fd), OpenState::Failed);
    }
    EXPECT_EQ(fd, -1);
    EXPECT_EQ(attempt.Progress(fd), OpenState::Failed);
    EXPECT_TRUE(attempt.Refused());
    EXPECT_EQ(attempt.OtherError(), 0);

    TcpAttempt none({});
    int nothing = none.Begin();
    EXPECT_EQ(nothing, -1);
    EXPECT_EQ(none.Progress(nothing), OpenState::Failed);
    EXPECT_FALSE(none.Refused());
}

} // namespace
