/*
 * Opens the simulator's end of the serial link and sets the line to raw 19200 8N1 through termios.
 * That end is either the master of a new pseudo-terminal, whose slave is held open, or an existing
 * serial device. The descriptor that is served is non-blocking in both cases, and a failure closes
 * what was opened and fills in a message. Two free functions make and remove an optional symlink
 * to the served path.
 */
#include "SimPort.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>
#include <vector>

namespace sim {
namespace {

// Reads errno when it is called, so each caller builds its message before a close can change
// errno.
std::string systemError(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Raw 19200 8N1, no flow control. TCSANOW, so that bytes already waiting stay.
bool makeRaw(int fd) {
    termios t{};
    if (tcgetattr(fd, &t) != 0)
        return false;
    t.c_iflag &=
        ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
    t.c_oflag &= ~OPOST;
    t.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    t.c_cflag &= ~(CSIZE | PARENB | CSTOPB);
#ifdef CRTSCTS
    t.c_cflag &= ~CRTSCTS;
#endif
    t.c_cflag |= CS8 | CREAD | CLOCAL;
    // With VMIN 1 and VTIME 0, a blocking reader of this line waits for at least one byte and uses
    // no timer.
    t.c_cc[VMIN] = 1;
    t.c_cc[VTIME] = 0;
    cfsetispeed(&t, B19200);
    cfsetospeed(&t, B19200);
    return tcsetattr(fd, TCSANOW, &t) == 0;
}

void closeFd(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

SimPort::~SimPort() {
    closeFd(fd_);
    closeFd(keepAlive_);
}

bool SimPort::openPty(std::string& error) {
    fd_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (fd_ < 0) {
        error = systemError("cannot make a pseudo-terminal");
        return false;
    }
    const char* slaveName = nullptr;
    if (grantpt(fd_) != 0 || unlockpt(fd_) != 0 || (slaveName = ptsname(fd_)) == nullptr) {
        error = systemError("cannot prepare the pseudo-terminal");
        closeFd(fd_);
        return false;
    }
    // ptsname returns a buffer that a later call may overwrite, so path_ copies the name at once.
    path_ = slaveName;
    keepAlive_ = ::open(path_.c_str(), O_RDWR | O_NOCTTY);
    // A fresh slave echoes and edits lines; it must be raw before anyone opens it.
    if (keepAlive_ < 0 || !makeRaw(keepAlive_) ||
        fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) | O_NONBLOCK) != 0) {
        error = systemError("cannot set up " + path_);
        closeFd(keepAlive_);
        closeFd(fd_);
        return false;
    }
    return true;
}

bool SimPort::openDevice(const std::string& devicePath, std::string& error) {
    fd_ = ::open(devicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd_ < 0) {
        error = systemError("cannot open " + devicePath);
        return false;
    }
    // A regular file opens without trouble but fails isatty, so it is refused here and its
    // descriptor is closed.
    if (!isatty(fd_) || !makeRaw(fd_)) {
        error = "cannot use " + devicePath + ": not a serial device";
        closeFd(fd_);
        return false;
    }
    path_ = devicePath;
    return true;
}

bool makeLink(const std::string& link, const std::string& target, std::string& error) {
    struct stat st {};
    // lstat does not follow the link, so a stale or dangling symlink is still found and replaced.
    // When nothing exists at that path, the link is made directly.
    if (lstat(link.c_str(), &st) == 0) {
        if (!S_ISLNK(st.st_mode)) {
            error = "will not replace " + link + ": it exists and is not a symlink";
            return false;
        }
        if (unlink(link.c_str()) != 0) {
            error = systemError("cannot remove the old link " + link);
            return false;
        }
    }
    if (symlink(target.c_str(), link.c_str()) != 0) {
        error = systemError("cannot make the link " + link);
        return false;
    }
    return true;
}

void removeLink(const std::string& link, const std::string& target) {
    // readlink adds no terminator and truncates without warning. The buffer is therefore two bytes
    // longer than the target, so a link to a longer path reads more than target.size() bytes and
    // does not match. For example, against the target /dev/pts/3 (10 bytes), a link to /dev/pts/31
    // reads 11 bytes.
    std::vector<char> buf(target.size() + 2);
    const ssize_t n = readlink(link.c_str(), buf.data(), buf.size());
    if (n >= 0 && std::string(buf.data(), static_cast<size_t>(n)) == target)
        unlink(link.c_str());
}

} // namespace sim
