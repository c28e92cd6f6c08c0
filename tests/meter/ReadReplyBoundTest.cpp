// One read tick takes what was waiting when it began and leaves the rest for
// the next tick, so a peer that never stops writing cannot hold the window;
// over many ticks every reply is still handled, in order, and the needle is
// drawn once per tick.
#include "tests/meter/CoreProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <functional>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The reply with digits n (0 to 999), and the level it gives. Digits up to
// kTopDigits give levels a receiver can report (up to +30 dBm).
constexpr int kTopDigits = 340;
std::string Reply(int n) {
    return "ZZSM0" + std::to_string(1000 + n).substr(1) + ";";
}
int LevelOf(int n) {
    return n / 2 - 140;
}

// Every byte value but ";", as a line at a wrong baud rate gives it.
std::string Noise(size_t count) {
    std::string bytes;
    for (size_t i = 0; bytes.size() < count; ++i)
        if (const char byte = static_cast<char>((i * 37 + 11) % 256); byte != ';')
            bytes.push_back(byte);
    return bytes;
}

// The smoothing at its fastest step (a rise of at most 4 dB, a fall of 1 dB
// per reading) as the witness of every reading: the smoothed level after a
// run of replies depends on each of them and on their order, and a repaint
// shows it once per read tick.
std::vector<int> SmoothedAfterEach(const std::vector<int>& levels) {
    std::vector<int> smoothed;
    int last = kNoLevel;
    for (const int level : levels) {
        if (last == kNoLevel)
            last = level;
        else
            last = level > last ? std::min(level, last + 4) : std::max(level, last - 1);
        smoothed.push_back(last);
    }
    return smoothed;
}

// True when every repaint showed the state after some whole run of the
// replies, in order, and the last one the state after all of them.
bool ShowsEveryReadingInOrder(const std::vector<int>& repainted, const std::vector<int>& model) {
    size_t at = 0;
    for (const int value : repainted) {
        while (at < model.size() && model[at] != value)
            ++at;
        if (at == model.size())
            return false;
    }
    return !repainted.empty() && repainted.back() == model.back();
}

// The meter's port open on the pty, smoothing on at its fastest step; each
// repaint records the smoothed level.
class ReaderOnPty : public MeterOnPty {
public:
    ReaderOnPty() {
        core.FAvgOn = true;
        core.FAvgStep = 1;
        ok = pty.ok() && core.LinkFor(pty.slavePath()).Begin();
    }
    void ReadTick() { core.ReadReply(); }
    // Read ticks, each as soon as bytes wait, until the peer is done and
    // nothing waits any more; then the last repaint must show last. (The
    // smoothed level repeats, so seeing last earlier proves nothing.)
    bool ReadUntilDrained(int last, const std::function<bool()>& peerDone) {
        const auto end = std::chrono::steady_clock::now() + 60s;
        while (std::chrono::steady_clock::now() < end) {
            if (waitForBytes(pty.slave(), 1, 50ms))
                ReadTick();
            else if (peerDone())
                break; // written before this wait began, so all of it arrived
        }
        return !core.smoothed.empty() && core.smoothed.back() == last;
    }
    bool ok = false;
};

// A peer on another thread that writes its bytes without pause until it has
// written them all or is told to stop.
class Flood {
public:
    Flood(int master, const std::string& bytes)
        : thread_([this, master, &bytes] {
              for (size_t done = 0; done < bytes.size() && !stop_;) {
                  const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
                  if (n > 0) {
                      done += static_cast<size_t>(n);
                  } else if (n < 0 && errno == EAGAIN) {
                      pollfd p{master, POLLOUT, 0};
                      poll(&p, 1, 10);
                  } else {
                      break;
                  }
              }
              finished_ = true;
          }) {}
    ~Flood() {
        stop_ = true;
        thread_.join();
    }
    bool Finished() const { return finished_; }

private:
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::thread thread_;
};

TEST(ReadReplyBound, PeerWritingWithoutPauseDoesNotHoldOneReadTick) {
    std::string replies;
    std::vector<int> levels;
    for (int i = 0; replies.size() + 9 <= (1u << 20); ++i) {
        replies += Reply(i % (kTopDigits + 1));
        levels.push_back(LevelOf(i % (kTopDigits + 1)));
    }
    const std::string noise = Noise(1u << 20) + Reply(134);

    // The pty keeps at most 4 KiB waiting at the meter's side; a tick that
    // went on while the peer refills the queue would take more.
    {
        SCOPED_TRACE("1 MiB of replies");
        ReaderOnPty m;
        ASSERT_TRUE(m.ok);
        Flood peer(m.pty.master(), replies);
        ASSERT_TRUE(waitForBytes(m.pty.slave(), 1, 5s));
        m.ReadTick();
        EXPECT_FALSE(peer.Finished()) << "one read tick lasted until the peer stopped writing";
        EXPECT_LE(m.core.smoothed.size(), 1u) << "more than one repaint in a read tick";

        const std::vector<int> model = SmoothedAfterEach(levels);
        EXPECT_TRUE(m.ReadUntilDrained(model.back(), [&] { return peer.Finished(); }));
        EXPECT_TRUE(ShowsEveryReadingInOrder(m.core.smoothed, model))
            << "a reply was lost or taken out of order";
    }
    {
        SCOPED_TRACE("1 MiB of noise, then a reply");
        ReaderOnPty m;
        ASSERT_TRUE(m.ok);
        Flood peer(m.pty.master(), noise);
        // (The link's bound on the noise it holds: CatExchangeTest.)
        ASSERT_TRUE(waitForBytes(m.pty.slave(), 1, 5s));
        m.ReadTick();
        EXPECT_FALSE(peer.Finished()) << "one read tick lasted until the peer stopped writing";

        EXPECT_TRUE(m.ReadUntilDrained(-73, [&] { return peer.Finished(); }));
        EXPECT_EQ(m.core.smoothed, std::vector<int>{-73});
    }
}

// At the pace of a real line (19200 baud gives about 77 bytes per 40 ms poll
// cycle) replies split anywhere between read ticks all count, in order.
TEST(ReadReplyBound, RepliesAtLinePaceAllArriveInOrder) {
    std::string stream;
    std::vector<int> levels;
    for (int i = 0; i < 200; ++i) {
        const int n = (i * 53) % (kTopDigits + 1);
        stream += Reply(n);
        levels.push_back(LevelOf(n));
    }
    ReaderOnPty m;
    ASSERT_TRUE(m.ok);
    std::vector<int> afterTicks; // the smoothed level after each tick's whole replies
    const std::vector<int> model = SmoothedAfterEach(levels);
    size_t complete = 0;
    for (size_t at = 0; at < stream.size(); at += 77) {
        ASSERT_TRUE(m.Answer(stream.substr(at, 77)));
        const size_t repaints = m.core.smoothed.size();
        m.ReadTick();
        ASSERT_EQ(m.Waiting(), 0u);
        ASSERT_LE(m.core.smoothed.size(), repaints + 1) << "more than one repaint in a read tick";
        const size_t nowComplete = std::min(stream.size(), at + 77) / 9;
        if (nowComplete > complete)
            afterTicks.push_back(model[nowComplete - 1]);
        complete = nowComplete;
    }
    EXPECT_EQ(m.core.smoothed, afterTicks);
}

} // namespace
