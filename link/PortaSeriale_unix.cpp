// The serial-port object on POSIX termios (Linux).
#include "base/DecimalText.h"
#include "base/ErrorText.h"
#include "base/WriteAll.h"
#include "link/PortaSeriale.h"
#include "link/TermiosMapping.h"
#include "link/UucpLock.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <grp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr size_t kIoBufferSize = 4096;

// The transfer buffer shared by every operation of the module. It is owned by
// the living TPortaSeriale objects: the first allocates it, the last frees it,
// so that a second object (tests make several) never leaves the first with a
// dangling buffer.
uint8_t* IoBuffer = nullptr;
int IoBufferOwners = 0;

// Windows' communication error flag for "I/O error with the device".
constexpr uint32_t CE_IOE = 0x0400;

// Longest a write waits for room in a full output queue; the port is opened
// non-blocking so that a stalled line cannot freeze the caller.
constexpr std::chrono::milliseconds kWriteWait{50};

// "COMn" with n >= 1, any case; gives n, or 0 for any other name.
unsigned ComNumber(const std::string& name) {
    long long n = 0;
    if (name.size() < 4 || name.size() > 8 || strncasecmp(name.c_str(), "COM", 3) != 0 ||
        name[3] == '0' || !ParseDigits(std::string_view(name).substr(3), n))
        return 0;
    return static_cast<unsigned>(n);
}

// "ttySn" gives n, any other tty name -1.
long LegacySlot(const std::string& tty) {
    long long n = 0;
    if (tty.size() < 5 || tty.compare(0, 4, "ttyS") != 0 ||
        !ParseDigits(std::string_view(tty).substr(4), n) || n > 100000)
        return -1;
    return static_cast<long>(n);
}

bool Exists(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0;
}

// A serial_core port whose "type" reads 0 is a UART slot with no hardware
// behind it (PORT_UNKNOWN); drivers without that attribute always have hardware.
bool IsEmptyUartSlot(const std::string& sysTtyDir) {
    std::ifstream type(sysTtyDir + "/type");
    int value = -1;
    return type >> value && value == 0;
}

// Number of bytes waiting in the input queue; 0 also when the device is gone.
int BytesWaiting(PortHandle handle) {
    int count = 0;
    if (ioctl(handle, FIONREAD, &count) != 0)
        return 0;
    return std::max(count, 0);
}

// The hint for a device the user may not open: the group that owns it (the
// usual one when that is root's or unknown).
std::string GroupHint(const std::string& path) {
    std::string group = "dialout";
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_gid != 0)
        if (const struct group* g = getgrgid(st.st_gid))
            group = g->gr_name;
    return " Serial devices need membership of the " + group + " group (sudo usermod -aG " + group +
           " $USER, then log in again).";
}

// Who holds path's device under a lock, as the kernel lists it in
// /proc/locks: " It is held by NAME (process PID)." Empty when no lock tells,
// or when the holder is this process itself.
std::string LockHolder(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return {};
    std::ifstream locks("/proc/locks");
    std::string line;
    long pid = 0;
    while (pid == 0 && std::getline(locks, line)) {
        // "1: FLOCK  ADVISORY  WRITE 4242 00:1a:5 0 EOF"; waiters' lines have "->".
        char kind[16], mode[16], access[16];
        long holder = 0;
        unsigned devMajor = 0, devMinor = 0;
        unsigned long inode = 0;
        if (std::sscanf(line.c_str(), "%*d: %15s %15s %15s %ld %x:%x:%lu", kind, mode, access,
                        &holder, &devMajor, &devMinor, &inode) == 7 &&
            devMajor == major(st.st_dev) && devMinor == minor(st.st_dev) && inode == st.st_ino)
            pid = holder;
    }
    if (pid <= 0 || pid == getpid())
        return {};
    return HolderSentence(pid);
}

} // namespace

TPortaSeriale::TPortaSeriale() : TPortaSeriale("/sys", "/dev") {}

TPortaSeriale::TPortaSeriale(const std::string& sysRoot, const std::string& devRoot)
    : FDevRoot(devRoot) {
    DiscoverPorts(sysRoot);
    if (IoBufferOwners++ == 0)
        IoBuffer = new uint8_t[kIoBufferSize]();
}

TPortaSeriale::~TPortaSeriale() {
    if (--IoBufferOwners == 0) {
        delete[] IoBuffer;
        IoBuffer = nullptr;
    }
}

void TPortaSeriale::DiscoverPorts(const std::string& sysRoot) {
    Ports.clear();
    ReadSystemPorts(sysRoot);
    if (Ports.empty())
        ProbeDefaultConfig(sysRoot);
    if (Ports.empty())
        ProbeOpen();
    SortPorts(Ports);
}

// The kernel's list: every tty with a device behind it, except empty UART
// slots. /dev/ttySn is shown as COM(n+1), any other device by its path.
void TPortaSeriale::ReadSystemPorts(const std::string& sysRoot) {
    const std::string classDir = sysRoot + "/class/tty";
    DIR* dir = opendir(classDir.c_str());
    if (!dir)
        return;
    while (const dirent* entry = readdir(dir)) {
        const std::string tty = entry->d_name;
        if (tty == "." || tty == "..")
            continue;
        const std::string ttyDir = classDir + "/" + tty;
        if (!Exists(ttyDir + "/device") || IsEmptyUartSlot(ttyDir))
            continue;
        const long slot = LegacySlot(tty);
        if (slot >= 0) {
            Ports.push_back("COM" + std::to_string(slot + 1));
        } else {
            std::string node = tty; // the kernel writes '/' in device names as '!'
            std::replace(node.begin(), node.end(), '!', '/');
            Ports.push_back(FDevRoot + "/" + node);
        }
    }
    closedir(dir);
}

// Without opening anything: COMn counts when its device node exists and the
// kernel does not call it an empty UART slot.
void TPortaSeriale::ProbeDefaultConfig(const std::string& sysRoot) {
    for (int n = 1; n <= 32; ++n) {
        const std::string tty = "ttyS" + std::to_string(n - 1);
        struct stat st;
        if (stat((FDevRoot + "/" + tty).c_str(), &st) != 0 || !S_ISCHR(st.st_mode))
            continue;
        if (IsEmptyUartSlot(sysRoot + "/class/tty/" + tty))
            continue;
        Ports.push_back("COM" + std::to_string(n));
    }
}

void TPortaSeriale::ProbeOpen() {
    for (int n = 1; n <= 32; ++n) {
        const std::string name = "COM" + std::to_string(n);
        PortHandle handle = INVALID_HANDLE_VALUE;
        if (Open(name, handle)) {
            Ports.push_back(name);
            Close(handle);
        }
    }
}

std::string TPortaSeriale::DevicePath(const std::string& name) const {
    if (name.empty())
        return {};
    if (name[0] == '/')
        return name;
    if (const unsigned n = ComNumber(name))
        return FDevRoot + "/ttyS" + std::to_string(n - 1);
    return FDevRoot + "/" + name;
}

bool TPortaSeriale::Open(const std::string& name, PortHandle& handle) {
    handle = INVALID_HANDLE_VALUE;
    FOpenFailure.clear();
    FOpenError = LinkError::None;
    const std::string path = DevicePath(name);
    if (path.empty()) {
        FOpenError = LinkError::BadName;
        FOpenFailure = "No port name was given.";
        return false;
    }

    // A program that keeps to the UUCP convention holds the port by a lock
    // file instead of a kernel lock.
    if (const std::string holder = UucpLockHolder(path); !holder.empty()) {
        FOpenError = LinkError::InUse;
        FOpenFailure = "The port is in use by another program." + holder;
        return false;
    }

    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EBUSY) {
            FOpenError = LinkError::InUse;
            FOpenFailure = "The port is in use by another program." + LockHolder(path);
        } else {
            FOpenError = LinkError::NoDevice;
            FOpenFailure =
                ErrorSentence(err) + (err == EACCES || err == EPERM ? GroupHint(path) : "");
        }
        return false;
    }
    // Each failure below reads errno before fail's close can change it.
    const auto fail = [&](LinkError code, std::string reason) {
        ::close(fd);
        FOpenError = code;
        FOpenFailure = std::move(reason);
        return false;
    };

    termios t;
    if (tcgetattr(fd, &t) != 0) {
        const int err = errno;
        return fail(LinkError::NotSerial,
                    err == ENOTTY ? "The device is not a serial port." : ErrorSentence(err));
    }
    // flock holds against every process that asks for it, root included, and
    // the kernel drops it however the holder ends. (TIOCEXCL would outlive a
    // crashed meter on a pty that the console side keeps open, and lock the
    // user out of the port.)
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int err = errno;
        return fail(LinkError::InUse,
                    err == EWOULDBLOCK ? "The port is in use by another program." + LockHolder(path)
                                       : ErrorSentence(err));
    }

    // A tty left in line mode would hold every reply back until a newline that
    // never comes, so the port is not given out unless raw mode is in place.
    // TCSANOW, not TCSAFLUSH: bytes that are already waiting must stay.
    const std::string unapplied = "The port's line settings could not be applied: ";
    ApplyRawMode(&t);
    termios now;
    if (tcsetattr(fd, TCSANOW, &t) != 0 || tcgetattr(fd, &now) != 0)
        return fail(LinkError::LineSettings, unapplied + ErrorSentence(errno));
    if (!InRawMode(now))
        return fail(LinkError::LineSettings, unapplied + "the device did not take them.");

    handle = fd;
    ClearErrors(handle);
    return true;
}

// Unsent output is dropped first: with hardware flow control holding the line,
// close would otherwise wait for it to drain (30 s by default).
void TPortaSeriale::Close(PortHandle handle) {
    if (handle == INVALID_HANDLE_VALUE)
        return;
    tcflush(handle, TCOFLUSH);
    ::close(handle);
}

void TPortaSeriale::PurgeOutput(PortHandle handle) {
    if (handle == INVALID_HANDLE_VALUE)
        return;
    tcflush(handle, TCOFLUSH);
}

void TPortaSeriale::GetState(PortHandle handle) {
    if (handle == INVALID_HANDLE_VALUE)
        return;
    termios t;
    if (tcgetattr(handle, &t) != 0)
        return; // the mirror keeps what it held
    TermiosToDcb(t, this);
}

bool TPortaSeriale::SetState(PortHandle handle) {
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    termios t;
    if (tcgetattr(handle, &t) != 0)
        return false;
    if (!DcbToTermios(*this, &t))
        return false;
    if (tcsetattr(handle, TCSANOW, &t) != 0)
        return false;

    // tcsetattr succeeds when any part was taken; check the line format.
    termios now;
    if (tcgetattr(handle, &now) != 0)
        return false;
    const tcflag_t format = CSIZE | PARENB | PARODD | CSTOPB;
    return (now.c_cflag & format) == (t.c_cflag & format) && cfgetospeed(&now) == cfgetospeed(&t);
}

// Linux tty queues have a fixed size; any size is accepted for an open tty.
bool TPortaSeriale::SetBuffers(PortHandle handle, uint32_t inputSize, uint32_t outputSize) {
    (void)inputSize;
    (void)outputSize;
    if (handle == INVALID_HANDLE_VALUE)
        return true;
    return isatty(handle) == 1;
}

void TPortaSeriale::WriteText(PortHandle handle, std::u16string_view text) {
    if (handle == INVALID_HANDLE_VALUE)
        return;
    const size_t count = std::min(text.size(), kIoBufferSize);
    for (size_t i = 0; i < count; ++i)
        IoBuffer[i] = static_cast<uint8_t>(text[i] & 0xFF);
    // A full queue gets a short wait, a gone or failing device none.
    WriteAll(handle, IoBuffer, count, kWriteWait, false);
}

void TPortaSeriale::ReadText(PortHandle handle, std::u16string& text) {
    text.clear();
    if (handle == INVALID_HANDLE_VALUE)
        return;
    std::memset(IoBuffer, 0, kIoBufferSize);
    const size_t waiting = static_cast<size_t>(BytesWaiting(handle));
    if (waiting == 0)
        return;
    const ssize_t n = ::read(handle, IoBuffer, std::min(waiting, kIoBufferSize));
    if (n <= 0)
        return;
    text.resize(static_cast<size_t>(n));
    for (size_t k = 0; k < text.size(); ++k)
        text[k] = IoBuffer[k];
}

uint8_t TPortaSeriale::ReadByte(PortHandle handle, bool& got) {
    got = false;
    if (handle == INVALID_HANDLE_VALUE)
        return 0;
    if (BytesWaiting(handle) == 0)
        return 0;
    if (::read(handle, IoBuffer, 1) != 1)
        return 0;
    got = true;
    return IoBuffer[0];
}

// A tty keeps no error flags to collect; the one condition that can be seen
// without reading is a hang-up of the device, reported as an I/O error.
uint32_t TPortaSeriale::ClearErrors(PortHandle handle) {
    return LinkLost(handle) ? CE_IOE : 0;
}

bool TPortaSeriale::LinkLost(PortHandle handle) {
    if (handle == INVALID_HANDLE_VALUE)
        return false;
    pollfd p{handle, 0, 0};
    return poll(&p, 1, 0) == 1 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}
