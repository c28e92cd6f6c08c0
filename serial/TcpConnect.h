#pragma once

#include "serial/OpenState.h"

#include <chrono>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <vector>

// Opens a TCP connection to host:port within about timeout, never blocking
// the caller longer: the host lookup runs aside (a numeric address needs
// none), the connect is non-blocking and waited for with poll. The socket
// comes back non-blocking, close-on-exec, with TCP_NODELAY on. On failure
// gives -1 and a sentence for the user in failure: "Host not found: NAME.",
// "Connection refused by HOST:PORT: ...", "No answer from HOST:PORT within a
// second."
int ConnectTcp(const std::string& host, unsigned port, std::chrono::milliseconds timeout,
               std::string& failure);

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
    // Waits until the lookup ends or deadline passes: 0 or getaddrinfo's
    // result, EAI_AGAIN when time ran out first.
    int WaitUntil(std::chrono::steady_clock::time_point deadline,
                  std::vector<TcpAddress>& addresses);

private:
    struct State;
    std::shared_ptr<State> state_;
};

// A TCP connect that is begun and then looked at, never waited for. The
// host's addresses are tried in turn (localhost may be ::1, then 127.0.0.1),
// each one on the same descriptor number, so that the descriptor Begin gives
// stays the caller's handle throughout. Failure sentences are those of
// ConnectTcp; giving up on a connect that is still under way is the caller's
// choice.
class TcpAttempt {
public:
    TcpAttempt(std::vector<TcpAddress> addresses, std::string label);
    // A non-blocking, close-on-exec socket whose connection is under way (or
    // already made); -1 with failure set when every address failed at once.
    int Begin(std::string& failure);
    // Connected (TCP_NODELAY then on), Pending, or Failed with failure set;
    // Failed stays Failed.
    OpenState Progress(int fd, std::string& failure);

private:
    // Begins the connect on the next untried address into fd (-1: a new
    // descriptor); false when none is left.
    bool BeginNext(int& fd);
    void Note(int err);
    std::string Failure() const;

    std::vector<TcpAddress> addresses_;
    size_t next_ = 0;
    std::string label_;
    bool failed_ = false;
    int refused_ = 0;
    int other_ = 0;
};
