// A bounded, non-blocking TCP connect.
#include "serial/TcpConnect.h"

#include "serial/EndpointName.h"
#include "serial/ErrorText.h"

#include <cerrno>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using AddressList = std::unique_ptr<addrinfo, decltype(&freeaddrinfo)>;

// A name lookup that may outlive the wait for it: the thread and the waiter
// share this, and whoever is last frees the result.
struct Lookup {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = 0;
    addrinfo* addresses = nullptr;
    ~Lookup() {
        if (addresses)
            freeaddrinfo(addresses);
    }
};

addrinfo Hints(int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | flags;
    return hints;
}

// getaddrinfo may wait on a name server for many seconds; the caller waits
// only until deadline. gives the result code, or EAI_AGAIN when time ran out.
int Resolve(const std::string& host, const std::string& service, Clock::time_point deadline,
            AddressList& out) {
    addrinfo* found = nullptr;
    const addrinfo numeric = Hints(AI_NUMERICHOST);
    const int rc = getaddrinfo(host.c_str(), service.c_str(), &numeric, &found);
    if (rc == 0) {
        out.reset(found);
        return 0;
    }
    if (rc != EAI_NONAME)
        return rc;

    auto lookup = std::make_shared<Lookup>();
    try {
        std::thread([lookup, host, service] {
            const addrinfo hints = Hints(0);
            addrinfo* addresses = nullptr;
            const int result = getaddrinfo(host.c_str(), service.c_str(), &hints, &addresses);
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->result = result;
            lookup->addresses = addresses;
            lookup->finished = true;
            lookup->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return EAI_SYSTEM;
    }
    std::unique_lock<std::mutex> lock(lookup->mutex);
    if (!lookup->done.wait_until(lock, deadline, [&] { return lookup->finished; }))
        return EAI_AGAIN;
    out.reset(lookup->addresses);
    lookup->addresses = nullptr;
    return lookup->result;
}

// One address: 0 when connected (fd set), else the errno of the failure,
// ETIMEDOUT when the deadline passed first.
int ConnectOne(const addrinfo& address, Clock::time_point deadline, int& fd) {
    fd = socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                address.ai_protocol);
    if (fd < 0)
        return errno;
    int err = 0;
    if (connect(fd, address.ai_addr, address.ai_addrlen) != 0) {
        err = errno;
        while (err == EINPROGRESS || err == EINTR) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) {
                err = ETIMEDOUT;
                break;
            }
            pollfd p{fd, POLLOUT, 0};
            const int ready = poll(&p, 1, static_cast<int>(left.count()) + 1);
            if (ready < 0) {
                err = errno == EINTR ? EINPROGRESS : errno;
                continue;
            }
            if (ready == 0)
                continue; // the next turn sees the deadline passed
            socklen_t size = sizeof err;
            if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0)
                err = errno;
            break;
        }
    }
    if (err != 0) {
        ::close(fd);
        fd = -1;
        return err;
    }
    // Each request is one small packet that should leave at once.
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return 0;
}

} // namespace

int ConnectTcp(const std::string& host, unsigned port, std::chrono::milliseconds timeout,
               std::string& failure) {
    failure.clear();
    const auto deadline = Clock::now() + timeout;
    const std::string label = EndpointLabel(host, port);

    AddressList addresses(nullptr, &freeaddrinfo);
    const int found = Resolve(host, std::to_string(port), deadline, addresses);
    if (found != 0 || !addresses) {
        failure = found == EAI_AGAIN && Clock::now() >= deadline
                      ? "Host not found: " + host + " (the name lookup took over a second)."
                      : "Host not found: " + host + ".";
        return -1;
    }

    // Every address of the name in turn (localhost may be ::1, then
    // 127.0.0.1); the failure told is the one that says the most.
    int refused = 0, timedOut = 0, other = 0;
    for (const addrinfo* a = addresses.get(); a; a = a->ai_next) {
        int fd = -1;
        const int err = ConnectOne(*a, deadline, fd);
        if (err == 0)
            return fd;
        if (err == ECONNREFUSED)
            refused = err;
        else if (err == ETIMEDOUT)
            timedOut = err;
        else if (other == 0)
            other = err;
        if (Clock::now() >= deadline)
            break;
    }
    if (timedOut)
        failure = "No answer from " + label + " within a second.";
    else if (refused)
        failure = "Connection refused by " + label + ": no program listens on that port.";
    else
        failure = label + ": " + ErrorSentence(other);
    return -1;
}
