// A network link's connection: looked up, connected, read and written
// without ever holding the caller.
#include "link/NetLink.h"

#include "link/EndpointName.h"
#include "base/ErrorText.h"
#include "link/TcpConnect.h"
#include "base/WriteAll.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

// Longest a send waits for room in a full socket buffer.
constexpr std::chrono::milliseconds kSendWait{50};

} // namespace

NetLink::NetLink(std::string name, std::string host, unsigned port)
    : CatLink(std::move(name)), FHost(std::move(host)), FPort(port),
      FLabel(EndpointLabel(FHost, FPort)) {}

NetLink::~NetLink() {
    Close();
}

void NetLink::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FOpening = false;
    FConnected = false;
    FPeerGone = false;
    FAttempt.reset();
}

OpenState NetLink::Failed(LinkError code, std::string text) {
    Close();
    Fail(code, std::move(text));
    return OpenState::Failed;
}

bool NetLink::Begin() {
    Close();
    ClearError();
    FBegun = Clock::now();
    FOpening = true;
    std::vector<TcpAddress> addresses;
    if (NumericAddresses(FHost, FPort, addresses))
        return Connect(std::move(addresses));
    // One lookup per name at a time: a lookup that a name server holds up is
    // taken over by the next attempt, not started again beside it.
    if (!FLookup) {
        auto lookup = std::make_unique<HostLookup>();
        if (!lookup->Start(FHost, FPort)) {
            Failed(LinkError::HostNotFound, "Host not found: " + FHost + ".");
            return false;
        }
        FLookup = std::move(lookup);
    }
    return Progress() != OpenState::Failed;
}

bool NetLink::Connect(std::vector<TcpAddress> addresses) {
    if (addresses.empty()) {
        FLookup.reset(); // the next attempt asks the name server again
        Failed(LinkError::HostNotFound, "Host not found: " + FHost + ".");
        return false;
    }
    ClearError();
    FAttempt = std::make_unique<TcpAttempt>(std::move(addresses));
    FFd = FAttempt->Begin();
    return Progress() != OpenState::Failed;
}

OpenState NetLink::Progress() {
    if (FConnected)
        return OpenState::Connected;
    if (!FOpening)
        return OpenState::Failed;
    if (!FAttempt) {
        std::vector<TcpAddress> addresses;
        if (FLookup->Finished(addresses)) {
            if (!Connect(std::move(addresses)))
                return OpenState::Failed;
            return Progress();
        }
        if (Clock::now() - FBegun >= kOpenWait)
            return Failed(LinkError::HostNotFound,
                          "Host not found: " + FHost + " (the name lookup took over a second).");
        return OpenState::Pending;
    }
    const OpenState state = FAttempt->Progress(FFd);
    if (state == OpenState::Connected) {
        FAttempt.reset();
        FOpening = false;
        FConnected = true;
        FLookup.reset();
        ClearError();
        Connected();
        return state;
    }
    if (state == OpenState::Failed) {
        if (FAttempt->Refused()) {
            const std::string advice = RefusedAdvice();
            return Failed(LinkError::Refused, "Connection refused by " + FLabel +
                                                  ": no program listens on that port." +
                                                  (advice.empty() ? "" : " " + advice));
        }
        return Failed(LinkError::Network, FLabel + ": " + ErrorSentence(FAttempt->OtherError()));
    }
    if (Clock::now() - FBegun >= kOpenWait)
        return Failed(LinkError::NoAnswer, "No answer from " + FLabel + " within a second.");
    return state;
}

void NetLink::Send(std::string_view bytes) {
    if (FConnected)
        WriteAll(FFd, bytes.data(), bytes.size(), kSendWait, true);
}

size_t NetLink::Receive(char* buffer, size_t size) {
    if (!FConnected)
        return 0;
    for (;;) {
        const ssize_t n = ::recv(FFd, buffer, size, MSG_DONTWAIT);
        if (n > 0)
            return static_cast<size_t>(n);
        const int err = n < 0 ? errno : 0;
        if (err == EINTR)
            continue;
        if (n == 0 || (err != EAGAIN && err != EWOULDBLOCK))
            FPeerGone = true;
        return 0;
    }
}

bool NetLink::Lost() {
    if (!FConnected)
        return false;
    if (FPeerGone)
        return true;
    // POLLRDHUP: the peer's FIN, seen before any read of it.
    pollfd p{FFd, POLLRDHUP, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
}
