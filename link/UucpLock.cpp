#include "link/UucpLock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <unistd.h>

namespace {

std::string LastPart(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The process id a lock file holds; 0 when it holds none that reads.
long LockPid(const std::string& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return 0;
    char text[32];
    const ssize_t n = ::read(fd, text, sizeof text);
    ::close(fd);
    if (n <= 0 || n == sizeof text)
        return 0;
    const size_t size = static_cast<size_t>(n);

    // ASCII: the digits, with blanks before and blanks or a newline after.
    const std::string ascii(text, size);
    const std::string::size_type first = ascii.find_first_not_of(" \t");
    const std::string::size_type last = ascii.find_last_not_of(" \t\r\n");
    if (first != std::string::npos && last != std::string::npos && last - first < 10) {
        const std::string digits = ascii.substr(first, last - first + 1);
        if (std::all_of(digits.begin(), digits.end(),
                        [](char c) { return std::isdigit(static_cast<unsigned char>(c)); }))
            return std::stol(digits);
    }

    // The older binary form: the pid as the 4 bytes of an int.
    if (size == sizeof(std::int32_t)) {
        std::int32_t binary = 0;
        std::memcpy(&binary, text, sizeof binary);
        return binary;
    }
    return 0;
}

} // namespace

std::string UucpLockHolder(const std::string& devicePath, const std::string& lockDir) {
    // The name the port was given, and that of the device a link leads to.
    std::string names[2] = {LastPart(devicePath), {}};
    if (char* resolved = ::realpath(devicePath.c_str(), nullptr)) {
        if (LastPart(resolved) != names[0])
            names[1] = LastPart(resolved);
        std::free(resolved);
    }
    for (const std::string& name : names) {
        if (name.empty())
            continue;
        const long pid = LockPid(lockDir + "/LCK.." + name);
        // A pid of a process that has ended is a stale lock: the port is free.
        if (pid <= 0 || pid > INT_MAX || pid == ::getpid() ||
            (::kill(static_cast<pid_t>(pid), 0) != 0 && errno != EPERM))
            continue;
        return HolderSentence(pid);
    }
    return {};
}

std::string HolderSentence(long pid) {
    std::string command;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), command);
    const std::string process = "process " + std::to_string(pid);
    return " It is held by " + (command.empty() ? process : command + " (" + process + ")") + ".";
}
