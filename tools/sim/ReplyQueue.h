#pragma once

#include <chrono>
#include <deque>
#include <string>

namespace sim {

// Bytes waiting to be written, each chunk at its own time and all in order:
// this is how delayed and split replies go out without stopping the reading.
class ReplyQueue {
public:
    using Clock = std::chrono::steady_clock;

    void push(Clock::time_point due, std::string bytes);

    // Writes the chunks that are due, in order, to a non-blocking descriptor.
    // Stops early when the descriptor takes no more (see waitingForRoom()).
    // Gives false when the descriptor failed for good.
    bool writeDue(int fd, Clock::time_point now);

    // Milliseconds until the next chunk is due: 0 when one is due now, -1 when
    // the queue is empty.
    int msUntilDue(Clock::time_point now) const;

    bool waitingForRoom() const { return waitingForRoom_; }
    size_t size() const { return bytes_; }

private:
    struct Chunk {
        Clock::time_point due;
        std::string bytes;
    };
    std::deque<Chunk> chunks_;
    size_t bytes_ = 0;
    bool waitingForRoom_ = false;
};

} // namespace sim
