#pragma once

// The descriptors a link owns, found from outside as only a test may: by what
// they are open on. The program itself never looks.

#include <arpa/inet.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

// This process's socket connected to port (on any address); -1 when none.
inline int SocketConnectedTo(unsigned port) {
    for (int fd = 0; fd < 1024; ++fd) {
        sockaddr_storage address{};
        socklen_t size = sizeof address;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            continue;
        unsigned peerPort = 0;
        if (address.ss_family == AF_INET)
            peerPort = ntohs(reinterpret_cast<sockaddr_in*>(&address)->sin_port);
        else if (address.ss_family == AF_INET6)
            peerPort = ntohs(reinterpret_cast<sockaddr_in6*>(&address)->sin6_port);
        if (peerPort == port)
            return fd;
    }
    return -1;
}

// This process's descriptor open on the file that path leads to, other than
// except (the test's own); -1 when none.
inline int DescriptorOn(const std::string& path, int except = -1) {
    char target[PATH_MAX];
    if (!realpath(path.c_str(), target))
        return -1;
    for (int fd = 0; fd < 1024; ++fd) {
        if (fd == except)
            continue;
        char open[PATH_MAX];
        const std::string entry = "/proc/self/fd/" + std::to_string(fd);
        const ssize_t n = readlink(entry.c_str(), open, sizeof open - 1);
        if (n <= 0)
            continue;
        open[n] = '\0';
        if (std::string(open) == target)
            return fd;
    }
    return -1;
}

// The local ports of the connects to port (on IPv4) still waiting for an
// answer, as the kernel's table lists them: a connect begun and not answered
// has no peer to ask its socket for.
inline std::vector<unsigned> ConnectsWaitingFor(unsigned port) {
    char wanted[8];
    std::snprintf(wanted, sizeof wanted, ":%04X", port);
    std::vector<unsigned> ports;
    std::ifstream in("/proc/net/tcp");
    std::string slot, local, remote, state, rest;
    std::getline(in, rest); // the heading
    while (in >> slot >> local >> remote >> state && std::getline(in, rest))
        if (state == "02" && remote.size() > 5 && remote.compare(remote.size() - 5, 5, wanted) == 0)
            ports.push_back(
                static_cast<unsigned>(std::stoul(local.substr(local.size() - 4), nullptr, 16)));
    return ports;
}
