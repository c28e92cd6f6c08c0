#pragma once

#include <chrono>
#include <ctime>
#include <string>

// A pseudo-terminal pair for tests: the test holds the master side and plays
// the console program; the code under test opens slavePath().
class PtyPair {
public:
    PtyPair();  // the slave starts as a fresh pty does: canonical, echo on
    ~PtyPair(); // closes both sides
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    bool ok() const { return master_ >= 0; }
    const std::string& slavePath() const { return slavePath_; }
    int master() const { return master_; }
    // The test's own slave descriptor: the same tty, so the same input queue,
    // as the one the code under test opens; -1 after closeSlave.
    int slave() const { return slave_; }

    // Writes all bytes to the master side.
    bool write(const std::string& bytes);
    // Reads from the master side until count bytes have come or the timeout
    // has passed; gives what came.
    std::string read(size_t count,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(1000));
    // Reads whatever arrives until nothing more comes for quiet.
    std::string drain(std::chrono::milliseconds quiet = std::chrono::milliseconds(100));
    // Closes the master side: the slave sees a hang-up.
    void closeMaster();
    // Closes the slave descriptor that keeps the pair alive; the pair then
    // lives as long as someone holds the slave open.
    void closeSlave();

private:
    int master_ = -1;
    int slave_ = -1;
    std::string slavePath_;
};

// Bytes waiting in the input queue of an open tty descriptor (the meter's
// side); 0 when it cannot be asked.
size_t bytesWaiting(int fd);

// Polls until pred() is true or the timeout passes; gives pred()'s last value.
template <typename Pred>
bool waitFor(Pred pred, std::chrono::milliseconds timeout = std::chrono::milliseconds(1000)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end)
            return pred();
        struct timespec ts {
            0, 2'000'000
        };
        nanosleep(&ts, nullptr);
    }
    return true;
}

// Waits until at least count bytes wait at the tty descriptor fd.
inline bool waitForBytes(int fd, size_t count,
                         std::chrono::milliseconds timeout = std::chrono::milliseconds(1000)) {
    return waitFor([&] { return bytesWaiting(fd) >= count; }, timeout);
}
