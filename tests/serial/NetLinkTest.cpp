// The connection every network link owns: opened without holding the caller,
// a connect bounded to a second, a host name looked up aside, a gone peer
// noticed. Real sockets on the loopback interface; a host that gives no
// answer is a listener whose accept queue is full. Host names go to a
// resolver of the test's own: no test reaches a name server.
#include "link/NetLink.h"
#include "link/PortaSeriale.h"
#include "link/TcpCatLink.h"
#include "tests/serial/OpenLink.h"

#include <gtest/gtest.h>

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
using Clock = std::chrono::steady_clock;

unsigned FreePort() {
    Listener gone;
    return gone.port();
}

std::string Refused(const std::string& label) {
    return "Connection refused by " + label + ": no program listens on that port.";
}

std::vector<TcpAddress> LoopbackAt(std::initializer_list<unsigned> ports) {
    std::vector<TcpAddress> addresses;
    for (const unsigned port : ports) {
        std::vector<TcpAddress> one;
        NumericAddresses("127.0.0.1", port, one);
        addresses.insert(addresses.end(), one.begin(), one.end());
    }
    return addresses;
}

// A name service that knows one list of addresses for every name.
Resolver Knowing(std::vector<TcpAddress> addresses) {
    return [addresses](const std::string&, unsigned) { return LookupAnswer{addresses, false}; };
}

// A name service that answers only once the test lets it.
struct SlowNameService {
    std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
    std::shared_future<void> released = release->get_future().share();

    Resolver Answering(std::vector<TcpAddress> addresses) const {
        return [released = released, addresses](const std::string&, unsigned) {
            released.wait_for(std::chrono::seconds(30));
            return LookupAnswer{addresses, false};
        };
    }
    void Answer() {
        if (!answered)
            release->set_value();
        answered = true;
    }
    ~SlowNameService() { Answer(); }

private:
    bool answered = false;
};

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
    const auto link = MakeCatLink(GetParam() + label, port);
    const auto begun = Clock::now();
    ASSERT_TRUE(link->Begin()) << link->ErrorText();
    EXPECT_LT(Clock::now() - begun, NetLink::kOpenWait);
    EXPECT_TRUE(link->IsOpen());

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
    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(link->Progress(), OpenState::Failed);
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
    EXPECT_FALSE(link.IsOpen());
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
    const std::string label = "console.test:" + std::to_string(port);
    TcpCatLink link(label, "console.test", port);
    link.UseResolver(Knowing(LoopbackAt({port})));

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "first connect" : "after the console came back");
        ASSERT_EQ(Open(link), OpenState::Connected) << link.ErrorText();
        EXPECT_EQ(link.Error(), LinkError::None);
        EXPECT_EQ(link.ErrorText(), "");
        Peer peer(listener->Accept());
        ASSERT_TRUE(peer.ok());
        link.RequestLevel(1);
        EXPECT_EQ(peer.Read(6), "ZZSM0;");

        // The console goes away: the link is lost and closed, and attempts
        // are refused while nothing listens.
        peer.Close();
        listener.reset();
        EXPECT_TRUE(waitFor([&] { return link.Lost(); }));
        link.Close();
        EXPECT_FALSE(link.IsOpen());
        EXPECT_EQ(Open(link), OpenState::Failed);
        EXPECT_EQ(link.Error(), LinkError::Refused);
        EXPECT_EQ(link.ErrorText(), Refused(label));

        listener = std::make_unique<Listener>(8, false, port);
        ASSERT_TRUE(listener->ok());
    }
}

// A name the name service does not know fails as such.
TEST(NetLinkOpen, UnknownHostIsNotFound) {
    TcpCatLink link("no-such-host.test:13013", "no-such-host.test", 13013);
    link.UseResolver(Knowing({}));
    EXPECT_EQ(Open(link), OpenState::Failed);
    EXPECT_EQ(link.Error(), LinkError::HostNotFound);
    EXPECT_EQ(link.ErrorText(), "Host not found: no-such-host.test.");
    EXPECT_FALSE(link.IsOpen());
}

// A host whose first address drops connects (an IPv6 route that goes
// nowhere) and whose second serves: the second gets its turn within the
// second the first would have had, and the link connects there.
TEST(NetLinkOpen, SilentFirstAddressLeavesTheNextItsTurn) {
    Listener silent(0);
    ASSERT_TRUE(silent.ok());
    FullBacklog backlog(silent);
    if (!backlog.full())
        GTEST_SKIP() << "the accept queue did not fill";
    Listener serving;
    ASSERT_TRUE(serving.ok());

    TcpCatLink link("dual.test:4532", "dual.test", 4532);
    link.UseResolver(Knowing(LoopbackAt({silent.port(), serving.port()})));
    ASSERT_EQ(Open(link), OpenState::Connected) << link.ErrorText();
    Peer peer(serving.Accept());
    ASSERT_TRUE(peer.ok());
    link.RequestCheck();
    EXPECT_EQ(peer.Read(5), "ZZMD;");
}

// A name service slower than a second (mDNS, a network still coming up) is
// waited for as the resolver itself waits; one that does not answer at all
// is told as such, not as an unknown host.
TEST(NetLinkOpen, SlowNameServiceIsWaitedForAndSilentOneSaidSo) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    {
        SCOPED_TRACE("answers after a second and a half");
        SlowNameService names;
        TcpCatLink link("radio.local:4532", "radio.local", 4532);
        link.UseResolver(names.Answering(LoopbackAt({listener.port()})));
        ASSERT_TRUE(link.Begin());
        const auto begun = Clock::now();
        OpenState state = OpenState::Pending;
        while (state == OpenState::Pending && Clock::now() - begun < 1500ms) {
            state = link.Progress();
            std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(state, OpenState::Pending) << link.ErrorText();
        names.Answer();
        EXPECT_EQ(Settled(link), OpenState::Connected) << link.ErrorText();
    }
    {
        SCOPED_TRACE("never answers");
        SlowNameService names;
        TcpCatLink link("radio.local:4532", "radio.local", 4532);
        link.UseResolver(names.Answering(LoopbackAt({listener.port()})));
        EXPECT_EQ(Open(link), OpenState::Failed);
        EXPECT_EQ(link.Error(), LinkError::NoAnswer);
        EXPECT_EQ(link.ErrorText(), "No answer from the name service for radio.local.");
    }
    {
        SCOPED_TRACE("says it got no answer itself");
        TcpCatLink link("radio.local:4532", "radio.local", 4532);
        link.UseResolver([](const std::string&, unsigned) { return LookupAnswer{{}, true}; });
        EXPECT_EQ(Open(link), OpenState::Failed);
        EXPECT_EQ(link.Error(), LinkError::NoAnswer);
        EXPECT_EQ(link.ErrorText(), "No answer from the name service for radio.local.");
    }
}

// A console that comes back at another address (DHCP, a .local name) is
// found there: after a few failed connects to the address looked up last,
// the name is looked up again.
TEST(NetLinkOpen, NameLookedUpAgainAfterFailedConnects) {
    Listener listener;
    ASSERT_TRUE(listener.ok());
    const unsigned gone = FreePort();
    auto lookups = std::make_shared<std::atomic<int>>(0);
    TcpCatLink link("console.test:13013", "console.test", 13013);
    link.UseResolver([lookups, gone, moved = listener.port()](const std::string&, unsigned) {
        return LookupAnswer{LoopbackAt({++*lookups == 1 ? gone : moved}), false};
    });

    int attempts = 0;
    OpenState state = OpenState::Failed;
    while (state != OpenState::Connected && attempts < 10) {
        state = Open(link);
        ++attempts;
        if (state == OpenState::Failed) {
            EXPECT_EQ(link.Error(), LinkError::Refused);
        }
    }
    EXPECT_EQ(state, OpenState::Connected);
    EXPECT_EQ(attempts, NetLink::kConnectsPerLookup + 1);
    EXPECT_EQ(lookups->load(), 2);
}

TEST(NetLinkOpen, Ipv6LoopbackInBrackets) {
    Listener listener(8, true);
    if (!listener.ok())
        GTEST_SKIP() << "no IPv6 loopback here";
    TPortaSeriale port;
    const auto link = MakeCatLink("[::1]:" + std::to_string(listener.port()), port);
    ASSERT_EQ(Open(*link), OpenState::Connected) << link->ErrorText();
    Peer peer(listener.Accept());
    link->RequestCheck();
    EXPECT_EQ(peer.Read(5), "ZZMD;");
    ASSERT_TRUE(peer.Write("ZZMD00;"));
    EXPECT_EQ(
        ReadUntil(*link, [](const LinkInput& in) { return in.checkAnswers > 0; }).checkAnswers, 1);

    // Its label in the refusal keeps the brackets.
    listener.Close();
    peer.Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    EXPECT_EQ(Open(*link), OpenState::Failed);
    EXPECT_EQ(link->ErrorText(), Refused("[::1]:" + std::to_string(listener.port())));
}

using ConnectedNetLink = LinkedTo<TcpCatLink>;

TEST_F(ConnectedNetLink, DescriptorIsNonBlockingCloseOnExecWithoutNagle) {
    const int fd = Socket();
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

// A peer that stops reading: requests are never cut or waited for, what the
// socket cannot take goes first with the next one, and a peer that leaves
// more than a few kilobytes unread is gone. What it gets is whole requests.
TEST_F(ConnectedNetLink, PeerThatStopsReadingGetsWholeRequestsAndIsLost) {
    const auto begun = Clock::now();
    size_t requests = 0;
    while (!link->Lost() && Clock::now() - begun < 20s) {
        link->RequestCheck();
        ++requests;
    }
    ASSERT_TRUE(link->Lost()) << requests << " requests";
    link->Close();
    std::string got;
    for (std::string part; !(part = peer->Read(1 << 16, 500ms)).empty();)
        got += part;
    ASSERT_GE(got.size(), 5u);
    const size_t whole = got.size() / 5 * 5;
    for (size_t i = 0; i < whole; i += 5)
        ASSERT_EQ(got.compare(i, 5, "ZZMD;"), 0) << "at byte " << i;
    EXPECT_EQ(got.compare(whole, std::string::npos, "ZZMD;", got.size() - whole), 0);
}

// Silent is not gone; gone stays gone once the last bytes are read; and
// requests to a gone peer neither raise SIGPIPE nor bring the link back.
TEST_F(ConnectedNetLink, APeerThatClosesIsLostAfterItsLastBytes) {
    EXPECT_FALSE(link->Lost());
    ASSERT_TRUE(peer->Write("ZZSM0110;"));
    peer->Close();
    EXPECT_TRUE(waitFor([&] { return link->Lost(); }));
    const LinkInput last = ReadUntil(*link, [](const LinkInput& in) { return !in.levels.empty(); });
    ASSERT_EQ(last.levels.size(), 1u);
    EXPECT_EQ(last.levels[0].dbm, CatReplies::ParseLevel(u"ZZSM0110;"));
    LinkInput input;
    link->Read(input);
    EXPECT_TRUE(input.levels.empty());
    EXPECT_TRUE(link->Lost());

    // The second request is the one that meets the peer's reset.
    const auto oldPipe = std::signal(SIGPIPE, SIG_DFL);
    link->RequestLevel(1);
    waitFor([] { return false; }, 50ms);
    link->RequestLevel(1);
    link->RequestLevel(1);
    std::signal(SIGPIPE, oldPipe);
    EXPECT_TRUE(link->Lost());
}

// After Close nothing is sent and nothing read, and the descriptor is given
// up.
TEST_F(ConnectedNetLink, CloseEndsTheConnection) {
    link->Close();
    EXPECT_TRUE(peer->Ended());
    EXPECT_FALSE(link->IsOpen());
    EXPECT_EQ(link->Progress(), OpenState::Failed);
    EXPECT_FALSE(link->Lost());
    link->RequestCheck();
    peer->Write("ZZSM0110;");
    LinkInput input;
    link->Read(input);
    EXPECT_TRUE(input.levels.empty());
}

} // namespace
