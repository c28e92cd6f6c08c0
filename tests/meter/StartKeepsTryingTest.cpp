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
