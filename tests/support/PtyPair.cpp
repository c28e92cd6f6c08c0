/*
 * Holds both ends of a pseudo-terminal from openpty. The test reads and writes the non-blocking
 * master and waits with poll, while the code under test opens the slave by its path. read gathers
 * up to a count before a deadline, and drain reads until the line stays quiet. The close methods
 * set each descriptor to -1, so a second close does nothing.
 */
#include "tests/support/PtyPair.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

PtyPair::PtyPair() {
    char name[256] = {};
    if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
        // Both -1 on failure, so ok() is false and the destructor closes nothing.
        master_ = slave_ = -1;
        return;
    }
    slavePath_ = name;
    // Non-blocking, so read and write never hang; they wait with poll instead.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // A child process started by a test must not keep the pair alive.
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
}

PtyPair::~PtyPair() {
    closeSlave();
    closeMaster();
}

bool PtyPair::write(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(master_, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            // A full pty buffer gives EAGAIN: wait up to 100 ms for room, then write the rest.
            if (errno == EAGAIN || errno == EINTR) {
                pollfd p{master_, POLLOUT, 0};
                poll(&p, 1, 100);
                continue;
            }
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

std::string PtyPair::read(size_t count, std::chrono::milliseconds timeout) {
    std::string got;
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (got.size() < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            end - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        pollfd p{master_, POLLIN, 0};
        // A poll timeout or error loops back to recheck the deadline.
        if (poll(&p, 1, static_cast<int>(left.count())) <= 0)
            continue;
        char buf[256];
        // Asks only for what is still wanted, so got never exceeds count; for count 300 it reads
        // at most 256, then at most 44.
        const ssize_t n = ::read(master_, buf, std::min(sizeof buf, count - got.size()));
        if (n > 0)
            got.append(buf, static_cast<size_t>(n));
        else if (n == 0 || (errno != EAGAIN && errno != EINTR))
            break;
    }
    return got;
}

std::string PtyPair::drain(std::chrono::milliseconds quiet) {
    std::string got;
    for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(quiet.count())) <= 0)
            return got;
        char buf[256];
        const ssize_t n = ::read(master_, buf, sizeof buf);
        if (n <= 0)
            return got;
        got.append(buf, static_cast<size_t>(n));
    }
}

void PtyPair::closeMaster() {
    if (master_ >= 0)
        ::close(master_);
    master_ = -1;
}

void PtyPair::closeSlave() {
    if (slave_ >= 0)
        ::close(slave_);
    slave_ = -1;
}

size_t bytesWaiting(int fd) {
    int count = 0;
    // FIONREAD reports the bytes queued for reading; a failed ioctl or a count of zero or less
    // gives 0.
    return ioctl(fd, FIONREAD, &count) == 0 && count > 0 ? static_cast<size_t>(count) : 0;
}
