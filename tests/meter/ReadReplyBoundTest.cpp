// One read tick takes what was waiting when it began and leaves the rest for
// the next tick, so a peer that never stops writing cannot hold the window;
// over many ticks every reply is still handled, in order.
#include "tests/meter/CoreProbe.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <poll.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;

// The reply with digits n (0 to 999), and the level it gives.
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

// The meter's port open on the pty. Smoothing is on with a step too wide ever
// to limit a level, so the smoothed level of each repaint is the level read.
class ReaderOnPty : public MeterOnPty {
public:
    ReaderOnPty() {
        core.FAvgOn = true;
        core.FAvgStep = 100000;
        ok = pty.ok() && core.FPort->Open(pty.slavePath(), core.FPortHandle);
    }
    void ReadTick() { core.ReadReply(core.FPortHandle, core.FReplyBuffer); }
    // Read ticks, each as soon as bytes wait, until count levels have come.
    bool ReadUntilLevels(size_t count) {
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (core.smoothed.size() < count && std::chrono::steady_clock::now() < end) {
            if (waitForBytes(core.FPortHandle, 1, 50ms))
                ReadTick();
        }
        return core.smoothed.size() >= count;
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
        replies += Reply(i % 1000);
        levels.push_back(LevelOf(i % 1000));
    }
    const std::string noise = Noise(1u << 20) + Reply(134);

    // The pty keeps at most 4 KiB waiting at the meter's side; a tick that
    // went on while the peer refills the queue would take more.
    {
        SCOPED_TRACE("1 MiB of replies");
        ReaderOnPty m;
        ASSERT_TRUE(m.ok);
        Flood peer(m.pty.master(), replies);
        ASSERT_TRUE(waitForBytes(m.core.FPortHandle, 1, 5s));
        m.ReadTick();
        EXPECT_FALSE(peer.Finished()) << "one read tick lasted until the peer stopped writing";
        EXPECT_LE(m.core.smoothed.size() * 9 + m.core.FReplyBuffer.size(), 4096u);

        EXPECT_TRUE(m.ReadUntilLevels(levels.size()));
        EXPECT_TRUE(m.core.smoothed == levels)
            << m.core.smoothed.size() << " of " << levels.size() << " levels, or out of order";
    }
    {
        SCOPED_TRACE("1 MiB of noise, then a reply");
        ReaderOnPty m;
        ASSERT_TRUE(m.ok);
        Flood peer(m.pty.master(), noise);
        ASSERT_TRUE(waitForBytes(m.core.FPortHandle, 1, 5s));
        m.ReadTick();
        EXPECT_FALSE(peer.Finished()) << "one read tick lasted until the peer stopped writing";
        EXPECT_LE(m.core.FReplyBuffer.size(), kReplyBufferLimit);

        EXPECT_TRUE(m.ReadUntilLevels(1));
        EXPECT_EQ(m.core.smoothed, std::vector<int>{-73});
        EXPECT_TRUE(m.core.FReplyBuffer.empty());
    }
}

// At the pace of a real line (19200 baud gives about 77 bytes per 40 ms poll
// cycle) replies split anywhere between read ticks all count, in order.
TEST(ReadReplyBound, RepliesAtLinePaceAllArriveInOrder) {
    std::string stream;
    std::vector<int> levels;
    for (int i = 0; i < 200; ++i) {
        const int n = (i * 53) % 1000;
        stream += Reply(n);
        levels.push_back(LevelOf(n));
    }
    ReaderOnPty m;
    ASSERT_TRUE(m.ok);
    for (size_t at = 0; at < stream.size(); at += 77) {
        ASSERT_TRUE(m.Answer(stream.substr(at, 77)));
        m.ReadTick();
        ASSERT_EQ(bytesWaiting(m.core.FPortHandle), 0u);
    }
    EXPECT_EQ(m.core.smoothed, levels);
    EXPECT_TRUE(m.core.FReplyBuffer.empty());
}

} // namespace
