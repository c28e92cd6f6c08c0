// A start whose open gets no answer in time: the meter stops with the error
// box (ReconnectTest), the logger, started at boot before the network is up,
// goes on trying about once a second and says why once. The host that does
// not answer is a listener whose accept queue is full, until it is emptied.
#include "core/SmeterCore.h"
#include "link/NetLink.h"
#include "link/PortaSeriale.h"
#include "tests/serial/Loopback.h"
#include "tests/support/PtyPair.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

class BootCore : public QuietCore {
public:
    BootCore() {
        FPort = std::make_unique<TPortaSeriale>();
        FCatInterval = 20;
    }
    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    void ShowLinkTrouble(const std::string& text) override { troubles.push_back(text); }
    bool KeepsTryingAtStart() const override { return true; }

    std::vector<std::string> errorBoxes;
    std::vector<std::string> troubles;
};

TEST(StartKeepsTrying, NoAnswerAtTheStartIsTriedAgainUntilTheHostAnswers) {
    Listener listener(0);
    ASSERT_TRUE(listener.ok());
    FullBacklog backlog(listener);
    if (!backlog.full())
        GTEST_SKIP() << "the accept queue did not fill";
    BootCore core;
    core.FComPort = LoopbackName(listener.port());

    core.AntButtonSynchClick();
    ASSERT_TRUE(core.FSynchOn);
    const auto tick = [&] {
        core.Timer_CATTimer();
        std::this_thread::sleep_for(20ms);
    };
    EXPECT_TRUE(waitFor(
        [&] {
            tick();
            return !core.troubles.empty();
        },
        10s));
    EXPECT_TRUE(core.FSynchOn);
    EXPECT_TRUE(core.errorBoxes.empty());
    ASSERT_EQ(core.troubles.size(), 1u);
    EXPECT_EQ(core.troubles[0], "No answer from " + core.FComPort + " within a second.");

    // The host answers again: the next attempt gets in and is polled.
    backlog.Release(listener);
    int fd = -1;
    EXPECT_TRUE(waitFor(
        [&] {
            tick();
            fd = listener.Accept(0ms);
            return fd >= 0;
        },
        10s));
    Peer peer(fd);
    ASSERT_TRUE(peer.ok());
    for (int i = 0; i < 5; ++i)
        tick();
    EXPECT_EQ(peer.Read(6), "ZZSM0;");
    EXPECT_TRUE(core.FSynchOn);
    EXPECT_TRUE(core.errorBoxes.empty());
    core.AntButtonSynchOnClick();
}

} // namespace

// Synch and Check open the link anew for the user, yet a name service that
// is slow to answer is asked once: each click takes over the lookup under
// way on the link kept for the name, instead of a new link leaving another
// thread waiting beside it. (localhost: should a new link look the name up
// itself, the hosts file answers, not a name server.)
TEST(StartKeepsTrying, UserOpensOfOneNameShareItsLookup) {
    BootCore core;
    core.FComPort = "localhost:1";
    auto calls = std::make_shared<std::atomic<int>>(0);
    auto release = std::make_shared<std::atomic<bool>>(false);
    // Held by every copy of the resolver: by the link while it lives.
    const auto token = std::make_shared<int>(0);
    auto& link = dynamic_cast<NetLink&>(core.LinkFor(core.FComPort));
    link.UseResolver([calls, release, token](const std::string&, unsigned) {
        ++*calls;
        while (!*release)
            std::this_thread::sleep_for(5ms);
        return LookupAnswer{};
    });
    for (int click = 0; click < 3; ++click) {
        EXPECT_TRUE(core.OpenCatPort(core.FComPort));
        core.CloseCatPort();
    }
    EXPECT_GT(token.use_count(), 1) << "the link that was looking the name up is gone";
    *release = true;
    EXPECT_TRUE(waitFor([&] { return calls->load() > 0; }, 5s));
    EXPECT_EQ(calls->load(), 1);
}
