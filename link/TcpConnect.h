#pragma once

#include "link/OpenState.h"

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

// A host name lookup on a thread of its own, looked at without waiting. The
// thread may outlive the object: whichever ends last frees the result.
class HostLookup {
public:
    // Starts looking host up for port; false when no thread could start.
    bool Start(const std::string& host, unsigned port);
    // Whether the lookup has ended; addresses then holds what it found (none:
    // the host is not known).
    bool Finished(std::vector<TcpAddress>& addresses);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A TCP connect that is begun and then looked at, never waited for. The
// host's addresses are tried in turn (localhost may be ::1, then 127.0.0.1);
// the caller holds the descriptor, which changes when the next address is
// tried. Giving up on a connect still under way is the caller's choice.
class TcpAttempt {
public:
    explicit TcpAttempt(std::vector<TcpAddress> addresses);
    // A non-blocking, close-on-exec socket whose connection is under way (or
    // already made); -1 when every address failed at once.
    int Begin();
    // Connected (TCP_NODELAY then on), Pending, or Failed (fd then closed and
    // -1). Moving on to the next address closes fd and gives the new one.
    OpenState Progress(int& fd);
    // After a failure: whether some address refused, else the errno of the
    // first other failure.
    bool Refused() const { return refused_; }
    int OtherError() const { return other_; }

private:
    // Begins the connect on the next untried address; -1 when none is left.
    int BeginNext();
    void Note(int err);

    std::vector<TcpAddress> addresses_;
    size_t next_ = 0;
    bool refused_ = false;
    int other_ = 0;
};
