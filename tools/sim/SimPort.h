#pragma once

#include <string>

namespace sim {

// The simulator's end of the serial link: the master side of a new
// pseudo-terminal, or an existing serial device. The descriptor is
// non-blocking; the line is raw, 19200 8N1.
class SimPort {
public:
    SimPort() = default;
    ~SimPort();
    SimPort(const SimPort&) = delete;
    SimPort& operator=(const SimPort&) = delete;

    // A new pseudo-terminal; path() is its slave, already raw with echo off.
    bool openPty(std::string& error);
    bool openDevice(const std::string& devicePath, std::string& error);

    int fd() const { return fd_; }
    // The path the meter opens.
    const std::string& path() const { return path_; }

private:
    int fd_ = -1;
    // A slave descriptor held open for the whole run: the meter may close and
    // open the slave again, and the master never sees a hang-up in between.
    int keepAlive_ = -1;
    std::string path_;
};

// Makes the symlink, replacing a stale symlink but no other file.
bool makeLink(const std::string& link, const std::string& target, std::string& error);
// Removes the symlink if it still points at target (someone may have reused it).
void removeLink(const std::string& link, const std::string& target);

} // namespace sim
