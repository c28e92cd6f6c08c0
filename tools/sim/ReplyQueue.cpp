/*
 * Queues reply chunks, each with the time it is due. writeDue writes due chunks in push order to
 * the descriptor, and bytes_ counts what is still unwritten. Only the front chunk's time is looked
 * at, so a chunk waits behind any earlier one.
 */
#include "ReplyQueue.h"

#include <cerrno>
#include <unistd.h>

namespace sim {

void ReplyQueue::push(Clock::time_point due, std::string bytes) {
    if (bytes.empty())
        return;
    bytes_ += bytes.size();
    chunks_.push_back({due, std::move(bytes)});
}

bool ReplyQueue::writeDue(int fd, Clock::time_point now) {
    // Set only when the write would block. The caller can then wait for room instead of for time.
    waitingForRoom_ = false;
    while (!chunks_.empty() && chunks_.front().due <= now) {
        std::string& bytes = chunks_.front().bytes;
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            if (errno == EAGAIN || errno == EWOULDBLOCK) {
                waitingForRoom_ = true;
                return true;
            }
            // Any other write error reports failure and leaves the queue as it is.
            return false;
        }
        bytes_ -= static_cast<size_t>(n);
        // After a partial write the rest stays at the front, so later chunks never overtake it.
        bytes.erase(0, static_cast<size_t>(n));
        if (bytes.empty())
            chunks_.pop_front();
    }
    return true;
}

int ReplyQueue::msUntilDue(Clock::time_point now) const {
    if (chunks_.empty())
        return -1;
    const auto due = chunks_.front().due;
    if (due <= now)
        return 0;
    // Round up, so that a wake-up never comes a little before the chunk is due.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(due - now);
    // -1 means nothing is queued. Otherwise this is the wait in milliseconds: a chunk due in 2.3
    // ms gives 3.
    return static_cast<int>(wait.count());
}

} // namespace sim
