// TCP connects that never block the caller: the host looked up aside, the
// connect begun and looked at later.
#include "link/TcpConnect.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <utility>

// What the lookup's thread and its owner share.
struct HostLookup::State {
    std::mutex mutex;
    bool finished = false;
    LookupAnswer answer;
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

LookupAnswer SystemResolve(const std::string& host, unsigned port) {
    const addrinfo hints = Hints(0);
    addrinfo* found = nullptr;
    const int result = getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found);
    LookupAnswer answer;
    answer.addresses = TakeAddresses(result == 0 ? found : nullptr);
    // EAI_AGAIN: the resolver's own time ran out, or no name server could be
    // reached (no network yet).
    answer.noAnswer = result == EAI_AGAIN;
    return answer;
}

bool HostLookup::Start(const std::string& host, unsigned port, const Resolver& resolve) {
    auto state = std::make_shared<State>();
    // The thread starts with every signal blocked, so that signal handlers
    // run on the program's own thread only, never beside its clean-up.
    sigset_t all, before;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &before);
    bool started = true;
    try {
        std::thread([state, host, port, resolve] {
            LookupAnswer answer = resolve(host, port);
            std::lock_guard<std::mutex> lock(state->mutex);
            state->answer = std::move(answer);
            state->finished = true;
        }).detach();
    } catch (const std::system_error&) {
        started = false;
    }
    pthread_sigmask(SIG_SETMASK, &before, nullptr);
    if (started)
        state_ = std::move(state);
    return started;
}

bool HostLookup::Finished(LookupAnswer& answer) {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (!state_->finished)
        return false;
    answer = state_->answer;
    return true;
}

TcpAttempt::TcpAttempt(std::vector<TcpAddress> addresses) : addresses_(std::move(addresses)) {}

TcpAttempt::~TcpAttempt() {
    for (const Connect& c : connects_)
        ::close(c.fd);
    if (connected_ >= 0)
        ::close(connected_);
}

OpenState TcpAttempt::Progress() {
    if (!begun_) {
        begun_ = true;
        BeginNext();
    }
    if (connected_ >= 0 || LookAtConnects())
        return OpenState::Connected;
    if (connects_.empty() && !BeginNext())
        return OpenState::Failed;
    if (Clock::now() - connects_.back().begun >= kNextAfter && BeginNext())
        return Progress();
    if (Clock::now() - connects_.back().begun >= kConnectWait) {
        // Every address has had its turn, the last one its full time.
        timedOut_ = true;
        for (const Connect& c : connects_)
            ::close(c.fd);
        connects_.clear();
        return OpenState::Failed;
    }
    return OpenState::Pending;
}

bool TcpAttempt::LookAtConnects() {
    for (size_t i = 0; i < connects_.size();) {
        pollfd p{connects_[i].fd, POLLOUT, 0};
        const int ready = poll(&p, 1, 0);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            ++i;
            continue;
        }
        const int err = ready < 0 ? errno : ConnectResult(connects_[i].fd);
        if (err == 0) {
            connected_ = connects_[i].fd;
            NoDelay(connected_);
            connects_.erase(connects_.begin() + static_cast<std::ptrdiff_t>(i));
            for (const Connect& c : connects_)
                ::close(c.fd);
            connects_.clear();
            return true;
        }
        Note(err);
        ::close(connects_[i].fd);
        connects_.erase(connects_.begin() + static_cast<std::ptrdiff_t>(i));
    }
    return false;
}

int TcpAttempt::Take() {
    return std::exchange(connected_, -1);
}

bool TcpAttempt::BeginNext() {
    while (next_ < addresses_.size()) {
        int fd = -1;
        const int err = StartConnect(addresses_[next_++], fd);
        if (err == 0 || err == EINPROGRESS) {
            connects_.push_back({fd, Clock::now()});
            return true;
        }
        Note(err);
    }
    return false;
}

void TcpAttempt::Note(int err) {
    if (err == ECONNREFUSED)
        refused_ = true;
    else if (other_ == 0)
        other_ = err;
}
