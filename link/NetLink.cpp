// A network link's connection: looked up, connected, read and written
// without ever holding the caller.
#include "link/NetLink.h"

#include "base/ErrorText.h"
#include "base/WriteAll.h"
#include "link/EndpointName.h"

#include <cerrno>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

} // namespace

NetLink::NetLink(std::string name, std::string host, unsigned port)
    : CatLink(std::move(name)), FHost(std::move(host)), FPort(port),
      FLabel(EndpointLabel(FHost, FPort)) {}

NetLink::~NetLink() {
    Close();
}

void NetLink::UseResolver(Resolver resolve) {
    FResolve = std::move(resolve);
    FLookup.reset();
}

void NetLink::Close() {
    if (FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FOpening = false;
    FConnected = false;
    FPeerGone = false;
    FUnsent.clear();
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
    if (NumericAddresses(FHost, FPort, addresses)) {
        FLookedUp = false;
        return Connect(std::move(addresses));
    }
    // One lookup per name at a time: a lookup that a name server holds up is
    // taken over by the next attempt, not started again beside it.
    if (!FLookup) {
        auto lookup = std::make_unique<HostLookup>();
        if (!lookup->Start(FHost, FPort, FResolve)) {
            Failed(LinkError::HostNotFound, "Host not found: " + FHost + ".");
            return false;
        }
        FLookup = std::move(lookup);
        FFailedConnects = 0;
    }
    FLookedUp = true;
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
    return Progress() != OpenState::Failed;
}

OpenState NetLink::Progress() {
    if (FConnected)
        return OpenState::Connected;
    if (!FOpening)
        return OpenState::Failed;
    if (!FAttempt) {
        LookupAnswer answer;
        if (FLookup->Finished(answer)) {
            if (answer.noAnswer) {
                FLookup.reset();
                return Failed(LinkError::NoAnswer,
                              "No answer from the name service for " + FHost + ".");
            }
            if (!Connect(std::move(answer.addresses)))
                return OpenState::Failed;
            return Progress();
        }
        // The lookup goes on, for the next attempt to take over.
        if (Clock::now() - FBegun >= kLookupWait)
            return Failed(LinkError::NoAnswer,
                          "No answer from the name service for " + FHost + ".");
        return OpenState::Pending;
    }
    const OpenState state = FAttempt->Progress();
    if (state == OpenState::Connected) {
        FFd = FAttempt->Take();
        FAttempt.reset();
        FOpening = false;
        FConnected = true;
        FLookup.reset();
        ClearError();
        Connected();
        return state;
    }
    if (state == OpenState::Failed)
        return ConnectFailed();
    return state;
}

OpenState NetLink::ConnectFailed() {
    if (FLookedUp && ++FFailedConnects >= kConnectsPerLookup)
        FLookup.reset(); // its address may be one the host no longer has
    const TcpAttempt& attempt = *FAttempt;
    if (attempt.Refused()) {
        const std::string advice = RefusedAdvice();
        return Failed(LinkError::Refused, "Connection refused by " + FLabel +
                                              ": no program listens on that port." +
                                              (advice.empty() ? "" : " " + advice));
    }
    if (attempt.TimedOut())
        return Failed(LinkError::NoAnswer, "No answer from " + FLabel + " within a second.");
    return Failed(LinkError::Network, FLabel + ": " + ErrorSentence(attempt.OtherError()));
}

void NetLink::Send(std::string_view bytes) {
    if (!FConnected)
        return;
    FUnsent.append(bytes);
    Flush();
}

// What the socket takes now goes; the rest waits for the next send, so that
// no request is ever cut.
void NetLink::Flush() {
    const size_t done = WriteAll(FFd, FUnsent.data(), FUnsent.size(), {}, true);
    const int err = errno;
    FUnsent.erase(0, done);
    if (FUnsent.empty())
        return;
    if (err != EAGAIN && err != EWOULDBLOCK) {
        FPeerGone = true;
        FUnsent.clear();
    } else if (FUnsent.size() > kUnsentLimit) {
        FPeerGone = true; // it has stopped reading
    }
}

size_t NetLink::Receive(char* buffer, size_t size) {
    if (!FConnected)
        return 0;
    Flush();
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
