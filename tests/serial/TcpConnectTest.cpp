// The steps under every network link's open: numeric addresses found without
// a lookup, host names looked up aside, and a connect that gives each of a
// host's addresses its turn without ever waiting. A silent address is a
// listener whose accept queue is full.
#include "link/TcpConnect.h"
#include "tests/serial/Loopback.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <csignal>
#include <fcntl.h>
#include <future>
#include <netinet/tcp.h>
#include <string>
#include <thread>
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

OpenState Settled(TcpAttempt& attempt) {
    OpenState state = OpenState::Pending;
    waitFor([&] { return (state = attempt.Progress()) != OpenState::Pending; }, 10s);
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

// The lookup runs the resolver aside and hands back what it said; the
// thread may outlive the lookup.
TEST(HostLookup, RunsTheResolverAside) {
    auto release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();
    const Resolver resolve = [released](const std::string& host, unsigned port) {
        released.wait();
        LookupAnswer answer;
        if (host == "console.test")
            answer.addresses = {Loopback(port)};
        return answer;
    };
    HostLookup lookup;
    ASSERT_TRUE(lookup.Start("console.test", 19090, resolve));
    LookupAnswer found;
    EXPECT_FALSE(lookup.Finished(found));
    release->set_value();
    ASSERT_TRUE(waitFor([&] { return lookup.Finished(found); }, 5s));
    ASSERT_EQ(found.addresses.size(), 1u);
    EXPECT_EQ(PortOf(found.addresses[0]), 19090u);
    EXPECT_FALSE(found.noAnswer);
    // A finished lookup keeps its result for every later look.
    LookupAnswer again;
    ASSERT_TRUE(lookup.Finished(again));
    EXPECT_EQ(again.addresses.size(), 1u);

    auto left = std::make_unique<HostLookup>();
    ASSERT_TRUE(left->Start("other.test", 19090, [](const std::string&, unsigned) {
        std::this_thread::sleep_for(50ms);
        return LookupAnswer{};
    }));
    left.reset();
    std::this_thread::sleep_for(100ms);
}

// Signal handlers run on the program's thread, never on a lookup's, where
// they could race with the program's clean-up.
TEST(HostLookup, ThreadTakesNoSignals) {
    auto blocked = std::make_shared<std::atomic<int>>(0);
    HostLookup lookup;
    ASSERT_TRUE(lookup.Start("console.test", 13013, [blocked](const std::string&, unsigned) {
        sigset_t mask;
        pthread_sigmask(SIG_BLOCK, nullptr, &mask);
        *blocked = sigismember(&mask, SIGTERM) + sigismember(&mask, SIGINT) +
                   sigismember(&mask, SIGHUP) + sigismember(&mask, SIGUSR1);
        return LookupAnswer{};
    }));
    LookupAnswer found;
    ASSERT_TRUE(waitFor([&] { return lookup.Finished(found); }, 5s));
    EXPECT_EQ(blocked->load(), 4);
    // The caller's own mask is as it was.
    sigset_t mine;
    pthread_sigmask(SIG_BLOCK, nullptr, &mine);
    EXPECT_EQ(sigismember(&mine, SIGTERM), 0);
}

// A host with several addresses: one that refuses is passed over for the
// next, on a descriptor of its own that the caller is handed.
TEST(TcpAttempt, NextAddressAfterARefusal) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    TcpAttempt attempt({Loopback(FreePort()), Loopback(listener.port())});
    ASSERT_EQ(Settled(attempt), OpenState::Connected);
    const int fd = attempt.Take();
    ASSERT_GE(fd, 0);
    EXPECT_EQ(attempt.Take(), -1);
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

// A host whose first address drops the connect (a broken IPv6 route) and
// whose second serves: the second gets its turn while the first is still
// under way, and wins.
TEST(TcpAttempt, NextAddressWhenTheFirstIsSilent) {
    Listener silent(0);
    ASSERT_TRUE(silent.ok());
    FullBacklog backlog(silent);
    if (!backlog.full())
        GTEST_SKIP() << "the accept queue did not fill";
    Listener serving;
    ASSERT_TRUE(serving.ok());

    TcpAttempt attempt({Loopback(silent.port()), Loopback(serving.port())});
    ASSERT_EQ(Settled(attempt), OpenState::Connected);
    const int fd = attempt.Take();
    Peer peer(serving.Accept());
    ASSERT_TRUE(peer.ok());
    ASSERT_EQ(send(fd, "f\n", 2, MSG_NOSIGNAL), 2);
    EXPECT_EQ(peer.Read(2), "f\n");
    close(fd);
}

// The verdict comes once every address has failed: refused when one refused,
// no answer when the rest were silent; nothing is held after it.
TEST(TcpAttempt, FailsWhenEveryAddressHasFailed) {
    Listener silent(0);
    ASSERT_TRUE(silent.ok());
    FullBacklog backlog(silent);
    const bool canBeSilent = backlog.full();

    struct Case {
        const char* what;
        std::vector<TcpAddress> addresses;
        bool refused;
        bool timedOut;
    };
    std::vector<Case> cases = {
        {"all refused", {Loopback(FreePort()), Loopback(FreePort())}, true, false},
        {"none", {}, false, false},
    };
    if (canBeSilent) {
        cases.push_back({"silent", {Loopback(silent.port())}, false, true});
        cases.push_back(
            {"silent, then refused", {Loopback(silent.port()), Loopback(FreePort())}, true, false});
    }
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        TcpAttempt attempt(std::move(c.addresses));
        EXPECT_EQ(Settled(attempt), OpenState::Failed);
        EXPECT_EQ(attempt.Progress(), OpenState::Failed);
        EXPECT_EQ(attempt.Take(), -1);
        EXPECT_EQ(attempt.Refused(), c.refused);
        if (!c.refused) {
            EXPECT_EQ(attempt.TimedOut(), c.timedOut);
        }
        EXPECT_EQ(attempt.OtherError(), 0);
    }
}

} // namespace
