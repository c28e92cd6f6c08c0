/*
 * Loops send or write until every byte is taken. It retries interrupted calls at once and, on a
 * full queue, polls 5 ms at a time until the deadline set at the start passes.
 */
#include "base/WriteAll.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

size_t WriteAll(int fd, const void* bytes, size_t count, std::chrono::milliseconds wait,
                bool socket) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    const char* data = static_cast<const char*>(bytes);
    size_t done = 0;
    while (done < count) {
        const ssize_t n = socket ? ::send(fd, data + done, count - done, MSG_NOSIGNAL)
                                 : ::write(fd, data + done, count - done);
        if (n > 0) {
            done += static_cast<size_t>(n);
            continue;
        }
        if (n == 0) {
            errno = EIO; // no progress and no reason; not seen on files
            return done;
        }
        const int err = errno;
        if (err == EINTR)
            continue;
        // EAGAIN after the deadline returns with errno still EAGAIN, which the caller reads as the
        // wait running out.
        if ((err != EAGAIN && err != EWOULDBLOCK) || std::chrono::steady_clock::now() >= deadline)
            return done;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 5);
    }
    return done;
}
