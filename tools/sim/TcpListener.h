#pragma once

#include <string>

namespace sim {

// The simulator's end of a TCP link: a non-blocking socket listening on
// 127.0.0.1 only, so that nothing outside the machine can reach it.
class TcpListener {
public:
    TcpListener() = default;
    ~TcpListener();
    TcpListener(const TcpListener&) = delete;
    TcpListener& operator=(const TcpListener&) = delete;

    // Port 0 takes any free port; address() then tells which.
    bool open(int port, std::string& error);

    int fd() const { return fd_; }
    // "127.0.0.1:PORT": the port name the meter opens.
    const std::string& address() const { return address_; }

    // Takes one waiting client: its non-blocking descriptor, and its address
    // in peer. -1 when none waits (or the client gave up before it was taken).
    int accept(std::string& peer);

private:
    int fd_ = -1;
    std::string address_;
};

} // namespace sim
