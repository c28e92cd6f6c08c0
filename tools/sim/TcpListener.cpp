/*
 * Opens a non-blocking TCP listening socket bound to the loopback address and hands out its
 * clients one at a time. open() must succeed before fd() or accept() is used, and the destructor
 * closes the socket.
 */
#include "TcpListener.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sim {
namespace {

std::string addressText(const sockaddr_in& address) {
    char host[INET_ADDRSTRLEN] = "?";
    inet_ntop(AF_INET, &address.sin_addr, host, sizeof host);
    return std::string(host) + ":" + std::to_string(ntohs(address.sin_port));
}

} // namespace

TcpListener::~TcpListener() {
    if (fd_ >= 0)
        ::close(fd_);
}

bool TcpListener::open(int port, std::string& error) {
    // Made first, so the error names the port asked for, 0 included.
    const std::string wanted = "127.0.0.1:" + std::to_string(port);
    fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error = std::string("cannot make a socket: ") + std::strerror(errno);
        return false;
    }
    // A simulator started again on the same port must not wait for the
    // connections of the previous one to leave TIME_WAIT.
    const int on = 1;
    setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);

    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // getsockname reads back the bound address, so with port 0 address_ holds the port the system
    // chose.
    socklen_t length = sizeof address;
    if (::bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd_, SOMAXCONN) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // errno belongs to whichever of the three calls failed first; fd_ is back to -1 after a
        // failed open.
        error = "cannot listen on " + wanted + ": " + std::strerror(errno);
        ::close(fd_);
        fd_ = -1;
        return false;
    }
    address_ = addressText(address);
    return true;
}

int TcpListener::accept(std::string& peer) {
    for (;;) {
        sockaddr_in address{};
        socklen_t length = sizeof address;
        const int client = ::accept4(fd_, reinterpret_cast<sockaddr*>(&address), &length,
                                     SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (client < 0) {
            // A signal, or a client that vanished while queued, means try again. EAGAIN when
            // nobody waits returns -1 like any other error.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return -1;
        }
        // Replies are a few bytes each; each goes out at once, split halves too.
        const int on = 1;
        setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
        peer = addressText(address);
        return client;
    }
}

} // namespace sim
