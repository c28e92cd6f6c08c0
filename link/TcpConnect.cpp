// TCP connects that never block the caller: the host looked up aside, the
// connect begun and looked at later.
#include "link/TcpConnect.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>

// What the lookup's thread and its owner share.
struct HostLookup::State {
    std::mutex mutex;
    bool finished = false;
    std::vector<TcpAddress> addresses;
};

namespace {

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
            state->addresses = std::move(addresses);
            state->finished = true;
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

TcpAttempt::TcpAttempt(std::vector<TcpAddress> addresses) : addresses_(std::move(addresses)) {}

int TcpAttempt::Begin() {
    return BeginNext();
}

OpenState TcpAttempt::Progress(int& fd) {
    while (fd >= 0) {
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
        ::close(fd);
        fd = BeginNext();
    }
    return OpenState::Failed;
}

int TcpAttempt::BeginNext() {
    while (next_ < addresses_.size()) {
        int fd = -1;
        const int err = StartConnect(addresses_[next_++], fd);
        if (err == 0 || err == EINPROGRESS)
            return fd;
        Note(err);
    }
    return -1;
}

void TcpAttempt::Note(int err) {
    if (err == ECONNREFUSED)
        refused_ = true;
    else if (other_ == 0)
        other_ = err;
}
