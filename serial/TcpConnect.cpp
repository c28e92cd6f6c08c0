// TCP connects that never block the caller for long: a bounded one, and one
// begun and looked at later.
#include "serial/TcpConnect.h"

#include "serial/EndpointName.h"
#include "serial/ErrorText.h"

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// What the lookup's thread and its waiters share.
struct HostLookup::State {
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    int result = 0;
    std::vector<TcpAddress> addresses;
};

namespace {

using Clock = std::chrono::steady_clock;

addrinfo Hints(int flags) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = AI_NUMERICSERV | flags;
    return hints;
}

// getaddrinfo's answer as plain addresses; frees the list.
std::vector<TcpAddress> TakeAddresses(addrinfo* list) {
    std::vector<TcpAddress> addresses;
    for (const addrinfo* a = list; a; a = a->ai_next) {
        if (a->ai_addrlen > sizeof(sockaddr_storage))
            continue;
        TcpAddress address;
        std::memcpy(&address.address, a->ai_addr, a->ai_addrlen);
        address.size = a->ai_addrlen;
        addresses.push_back(address);
    }
    if (list)
        freeaddrinfo(list);
    return addresses;
}

// A non-blocking, close-on-exec socket in fd with its connect to address
// begun: 0 when connected at once, EINPROGRESS while under way, else the
// errno of the failure (fd then -1).
int StartConnect(const TcpAddress& address, int& fd) {
    fd = socket(address.address.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return errno;
    int err = 0;
    if (connect(fd, reinterpret_cast<const sockaddr*>(&address.address), address.size) != 0)
        err = errno == EINTR ? EINPROGRESS : errno; // an interrupted connect goes on
    if (err != 0 && err != EINPROGRESS) {
        ::close(fd);
        fd = -1;
    }
    return err;
}

// The outcome of a connect that poll says has ended.
int ConnectResult(int fd) {
    int err = 0;
    socklen_t size = sizeof err;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &size) != 0)
        err = errno;
    return err;
}

// Each request is one small packet that should leave at once.
void NoDelay(int fd) {
    const int on = 1;
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
}

// getaddrinfo may wait on a name server for many seconds; the caller waits
// only until deadline. Gives the result code, or EAI_AGAIN when time ran out.
int Resolve(const std::string& host, unsigned port, Clock::time_point deadline,
            std::vector<TcpAddress>& addresses) {
    if (NumericAddresses(host, port, addresses))
        return 0;
    HostLookup lookup;
    if (!lookup.Start(host, port))
        return EAI_SYSTEM;
    return lookup.WaitUntil(deadline, addresses);
}

} // namespace

bool NumericAddresses(const std::string& host, unsigned port, std::vector<TcpAddress>& addresses) {
    addrinfo* found = nullptr;
    const addrinfo numeric = Hints(AI_NUMERICHOST);
    if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &numeric, &found) != 0)
        return false;
    addresses = TakeAddresses(found);
    return true;
}

bool HostLookup::Start(const std::string& host, unsigned port) {
    auto state = std::make_shared<State>();
    try {
        std::thread([state, host, service = std::to_string(port)] {
            const addrinfo hints = Hints(0);
            addrinfo* found = nullptr;
            const int result = getaddrinfo(host.c_str(), service.c_str(), &hints, &found);
            std::vector<TcpAddress> addresses = TakeAddresses(result == 0 ? found : nullptr);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->result = result;
            state->addresses = std::move(addresses);
            state->finished = true;
            state->done.notify_all();
        }).detach();
    } catch (const std::system_error&) {
        return false;
    }
    state_ = std::move(state);
    return true;
}

bool HostLookup::Finished(std::vector<TcpAddress>& addresses) {
    addresses.clear();
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->finished)
        return false;
    addresses = state_->addresses;
    return true;
}

int HostLookup::WaitUntil(Clock::time_point deadline, std::vector<TcpAddress>& addresses) {
    addresses.clear();
    std::unique_lock<std::mutex> lock(state_->mutex);
    if (!state_->done.wait_until(lock, deadline, [&] { return state_->finished; }))
        return EAI_AGAIN;
    addresses = state_->addresses;
    return state_->result;
}

int ConnectTcp(const std::string& host, unsigned port, std::chrono::milliseconds timeout,
               std::string& failure) {
    failure.clear();
    const auto deadline = Clock::now() + timeout;
    const std::string label = EndpointLabel(host, port);

    std::vector<TcpAddress> addresses;
    const int found = Resolve(host, port, deadline, addresses);
    if (found != 0 || addresses.empty()) {
        failure = found == EAI_AGAIN && Clock::now() >= deadline
                      ? "Host not found: " + host + " (the name lookup took over a second)."
                      : "Host not found: " + host + ".";
        return -1;
    }

    // Every address of the name in turn, on one descriptor, until one
    // answers or the time is up.
    TcpAttempt attempt(std::move(addresses), label);
    const int fd = attempt.Begin(failure);
    if (fd < 0)
        return -1;
    for (;;) {
        const OpenState state = attempt.Progress(fd, failure);
        if (state == OpenState::Connected)
            return fd;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (state == OpenState::Failed || left.count() <= 0) {
            ::close(fd);
            if (state == OpenState::Pending)
                failure = "No answer from " + label + " within a second.";
            return -1;
        }
        pollfd p{fd, POLLOUT, 0};
        poll(&p, 1, static_cast<int>(left.count()) + 1);
    }
}

TcpAttempt::TcpAttempt(std::vector<TcpAddress> addresses, std::string label)
    : addresses_(std::move(addresses)), label_(std::move(label)) {}

int TcpAttempt::Begin(std::string& failure) {
    int fd = -1;
    if (BeginNext(fd))
        return fd;
    failed_ = true;
    failure = Failure();
    return -1;
}

OpenState TcpAttempt::Progress(int fd, std::string& failure) {
    while (!failed_) {
        pollfd p{fd, POLLOUT, 0};
        const int ready = poll(&p, 1, 0);
        if (ready == 0 || (ready < 0 && errno == EINTR))
            return OpenState::Pending;
        const int err = ready < 0 ? errno : ConnectResult(fd);
        if (err == 0) {
            NoDelay(fd);
            return OpenState::Connected;
        }
        Note(err);
        if (!BeginNext(fd))
            failed_ = true;
    }
    failure = Failure();
    return OpenState::Failed;
}

bool TcpAttempt::BeginNext(int& fd) {
    while (next_ < addresses_.size()) {
        int fresh = -1;
        const int err = StartConnect(addresses_[next_++], fresh);
        if (err != 0 && err != EINPROGRESS) {
            Note(err);
            continue;
        }
        if (fd < 0) {
            fd = fresh;
            return true;
        }
        // The new socket takes the old one's number, which the caller holds.
        const bool moved = dup3(fresh, fd, O_CLOEXEC) == fd;
        if (!moved)
            Note(errno);
        ::close(fresh);
        if (moved)
            return true;
    }
    return false;
}

void TcpAttempt::Note(int err) {
    if (err == ECONNREFUSED)
        refused_ = err;
    else if (other_ == 0)
        other_ = err;
}

std::string TcpAttempt::Failure() const {
    if (addresses_.empty())
        return "Host not found: " + label_ + ".";
    if (refused_)
        return "Connection refused by " + label_ + ": no program listens on that port.";
    return label_ + ": " + ErrorSentence(other_);
}
