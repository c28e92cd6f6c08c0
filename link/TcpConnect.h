#pragma once

#include "link/OpenState.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

// One address of a host, ready for connect.
struct TcpAddress {
    sockaddr_storage address{};
    socklen_t size = 0;
};

// The addresses of host:port when host is a numeric address, found without
// any lookup; false for a host name.
bool NumericAddresses(const std::string& host, unsigned port, std::vector<TcpAddress>& addresses);

// What the name service said of a host.
struct LookupAnswer {
    std::vector<TcpAddress> addresses; // none: the host is not known
    bool noAnswer = false;             // the name service did not answer in time
};

// Looks a host up for a port, waiting as long as that takes. The system's
// resolver by default; tests give their own, so that none reaches a name
// server.
using Resolver = std::function<LookupAnswer(const std::string& host, unsigned port)>;
LookupAnswer SystemResolve(const std::string& host, unsigned port);

// A host name lookup on a thread of its own, looked at without waiting. The
// thread may outlive the object: whichever ends last frees the result. No
// signal is delivered to it.
class HostLookup {
public:
    // Starts looking host up for port; false when no thread could start.
    bool Start(const std::string& host, unsigned port, const Resolver& resolve);
    // Whether the lookup has ended; answer then holds what it found.
    bool Finished(LookupAnswer& answer);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A TCP connect that is begun and then looked at, never waited for. A host's
// addresses each get their turn (localhost may be ::1, then 127.0.0.1): the
// next one is begun when the last has not answered within kNextAfter, or at
// once when it fails, and the earlier ones stay open meanwhile, so that an
// address that drops connects (a broken IPv6 route) costs a quarter second,
// not the connection. The first to connect wins; the others are closed. The
// attempt fails when every address has failed, or when the last one begun has
// had kConnectWait without an answer.
class TcpAttempt {
public:
    static constexpr std::chrono::milliseconds kNextAfter{250};
    static constexpr std::chrono::milliseconds kConnectWait{1000};

    explicit TcpAttempt(std::vector<TcpAddress> addresses);
    ~TcpAttempt();
    TcpAttempt(const TcpAttempt&) = delete;
    TcpAttempt& operator=(const TcpAttempt&) = delete;

    // Connected (Take then gives the descriptor), Pending, or Failed. The
    // first call begins the first connect.
    OpenState Progress();
    // The connected, non-blocking, close-on-exec descriptor with TCP_NODELAY
    // on, now the caller's; -1 unless Progress said Connected.
    int Take();

    // After a failure: whether some address refused, else whether some got
    // no answer in time, else the errno of the first other failure.
    bool Refused() const { return refused_; }
    bool TimedOut() const { return timedOut_; }
    int OtherError() const { return other_; }

private:
    using Clock = std::chrono::steady_clock;
    struct Connect {
        int fd;
        Clock::time_point begun;
    };

    // Begins the connect on the next untried address that does not fail at
    // once; false when none is left.
    bool BeginNext();
    // Looks at every connect under way; true when one has connected.
    bool LookAtConnects();
    void Note(int err);

    std::vector<TcpAddress> addresses_;
    size_t next_ = 0;
    std::vector<Connect> connects_; // under way, the newest last
    int connected_ = -1;
    bool begun_ = false;
    bool refused_ = false;
    bool timedOut_ = false;
    int other_ = 0;
};
