#include "base/WriteAll.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

void WriteAll(int fd, const void* bytes, size_t count, std::chrono::milliseconds wait,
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
        const int err = n < 0 ? errno : 0;
        if (err == EINTR)
            continue;
        if ((err != EAGAIN && err != EWOULDBLOCK) || std::chrono::steady_clock::now() >= deadline)
            return;
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, 5);
    }
}
