#pragma once

// Listening sockets and their accepted peers on the loopback interface, for
// tests of the network links. Nothing here leaves 127.0.0.1 or
// ::1. The test plays the server side synchronously: the kernel completes a
// connection into the listening backlog, so no server thread is needed.

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// A listening TCP socket on 127.0.0.1 (or ::1), on an ephemeral port or on
// the one given: a server that comes back where it was, though its last
// connections still linger in TIME_WAIT there.
class Listener {
public:
    explicit Listener(int backlog = 8, bool ipv6 = false, unsigned port = 0) {
        fd_ = socket(ipv6 ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0)
            return;
        const int on = 1;
        setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        sockaddr_storage address{};
        socklen_t size = 0;
        if (ipv6) {
            auto* a = reinterpret_cast<sockaddr_in6*>(&address);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_loopback;
            a->sin6_port = htons(static_cast<uint16_t>(port));
            size = sizeof *a;
        } else {
            auto* a = reinterpret_cast<sockaddr_in*>(&address);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a->sin_port = htons(static_cast<uint16_t>(port));
            size = sizeof *a;
        }
        if (bind(fd_, reinterpret_cast<sockaddr*>(&address), size) != 0 ||
            listen(fd_, backlog) != 0 ||
            getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
            Close();
            return;
        }
        port_ = ntohs(ipv6 ? reinterpret_cast<sockaddr_in6*>(&address)->sin6_port
                           : reinterpret_cast<sockaddr_in*>(&address)->sin_port);
    }
    ~Listener() { Close(); }
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    bool ok() const { return fd_ >= 0; }
    unsigned port() const { return port_; }
    int fd() const { return fd_; }

    // The next connection, waited for up to timeout; -1 when none came.
    int Accept(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        pollfd p{fd_, POLLIN, 0};
        if (poll(&p, 1, static_cast<int>(timeout.count())) != 1)
            return -1;
        return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
    }

    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    int fd_ = -1;
    unsigned port_ = 0;
};

// Connections that fill the accept queue of a listener made with backlog 0,
// so that the kernel drops every further connection request unanswered: a
// host that gives no answer. Only the last filler's request goes unanswered;
// whether the queue filled is full().
class FullBacklog {
public:
    explicit FullBacklog(const Listener& listener) {
        for (int i = 0; i < 8 && !full_; ++i) {
            const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            to.sin_port = htons(static_cast<uint16_t>(listener.port()));
            connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to);
            pollfd p{fd, POLLOUT, 0};
            full_ = poll(&p, 1, 300) == 0;
            fillers_.push_back(fd);
        }
    }
    ~FullBacklog() { CloseFillers(); }
    FullBacklog(const FullBacklog&) = delete;
    FullBacklog& operator=(const FullBacklog&) = delete;

    bool full() const { return full_; }

    // Closes the fillers and takes their connections off the queue: the next
    // request (a retransmitted one, about a second after the first) gets in.
    void Release(Listener& listener) {
        CloseFillers();
        pollfd p{listener.fd(), POLLIN, 0};
        while (poll(&p, 1, 0) == 1 && (p.revents & POLLIN)) {
            const int fd = accept4(listener.fd(), nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                break;
            ::close(fd);
        }
        full_ = false;
    }

private:
    void CloseFillers() {
        for (const int fd : fillers_)
            ::close(fd);
        fillers_.clear();
    }

    std::vector<int> fillers_;
    bool full_ = false;
};

// The server's end of one connection.
class Peer {
public:
    explicit Peer(int fd = -1) : fd_(fd) {}
    ~Peer() { Close(); }
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    bool ok() const { return fd_ >= 0; }

    bool Write(const std::string& bytes) {
        return send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
               static_cast<ssize_t>(bytes.size());
    }
    // Reads until count bytes have come, the connection ends or timeout
    // passes; gives what came.
    std::string Read(size_t count,
                     std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        return ReadUntil([&](const std::string& got) { return got.size() >= count; }, count,
                         timeout);
    }
    // Reads one line, its "\n" included.
    std::string ReadLine(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        return ReadUntil([](const std::string& got) { return !got.empty() && got.back() == '\n'; },
                         1, timeout);
    }
    // Whether the other side ended the connection within timeout, with
    // nothing sent before its end.
    bool Ended(std::chrono::milliseconds timeout = std::chrono::milliseconds(2000)) {
        pollfd p{fd_, POLLIN, 0};
        char byte;
        return poll(&p, 1, static_cast<int>(timeout.count())) == 1 &&
               recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

private:
    // One byte at a time while asked for a line, so nothing after it is taken.
    template <typename Done>
    std::string ReadUntil(Done done, size_t most, std::chrono::milliseconds timeout) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        std::string got;
        while (!done(got)) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                end - std::chrono::steady_clock::now());
            pollfd p{fd_, POLLIN, 0};
            if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) != 1)
                break;
            char buffer[256];
            const size_t want = most > got.size() ? std::min(most - got.size(), sizeof buffer) : 1;
            const ssize_t n = recv(fd_, buffer, want, 0);
            if (n <= 0)
                break;
            got.append(buffer, static_cast<size_t>(n));
        }
        return got;
    }

    int fd_ = -1;
};

// "127.0.0.1:PORT"
inline std::string LoopbackName(unsigned port) {
    return "127.0.0.1:" + std::to_string(port);
}

// True when something listens on TCP port on any local address, as the
// kernel's tables tell, without connecting to it: a probe connection is
// not harmless to every server (rigctld of Hamlib 4.5 closes a leaving
// client's descriptor number twice, which can cut the next connection).
inline bool ListeningOn(unsigned port) {
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    for (const char* table : {"/proc/net/tcp", "/proc/net/tcp6"}) {
        std::ifstream in(table);
        std::string slot, local, remote, state, rest;
        while (in >> slot >> local >> remote >> state && std::getline(in, rest))
            if (state == "0A" && local.size() > 5 &&
                local.compare(local.size() - 5, 5, wanted) == 0)
                return true;
    }
    return false;
}
