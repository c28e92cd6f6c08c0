#include "history/LevelRecorder.h"

#include "base/ErrorText.h"
#include "base/WriteAll.h"
#include "history/LevelCsv.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The last byte of the regular file open on fd, which may be open for
// writing only (standard output appending to a file): then it is read
// through a descriptor of its own. 0 when it cannot be read.
char LastByte(int fd, off_t size) {
    char last = 0;
    if (::pread(fd, &last, 1, size - 1) == 1)
        return last;
    const int reader =
        ::open(("/proc/self/fd/" + std::to_string(fd)).c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (reader < 0)
        return 0;
    if (::pread(reader, &last, 1, size - 1) != 1)
        last = 0;
    ::close(reader);
    return last;
}

// Not blocking, and it stays so: a FIFO that nobody reads fails at the open,
// and one whose reader stops makes a write come back at once instead of
// holding the meter.
int OpenForAppend(const std::string& path) {
    return ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK | O_NOCTTY,
                  0666);
}

bool QueueFull(int err) {
    return err == EAGAIN || err == EWOULDBLOCK;
}

} // namespace

LevelRecorder::LevelRecorder(Clock clock) : FClock(std::move(clock)) {}

LevelRecorder::~LevelRecorder() {
    // Nobody is told of a failure at this point any more.
    FOnFailure = nullptr;
    Stop();
}

bool LevelRecorder::Open(const std::string& path) {
    Stop();
    FError.clear();
    const int fd = OpenForAppend(path);
    const int err = fd < 0 ? errno : Begin(fd, true, path);
    if (err != 0)
        FError = "Levels cannot be recorded to " + path + "\n\r" + ErrorSentence(err);
    return err == 0;
}

bool LevelRecorder::Attach(int fd) {
    Stop();
    FError.clear();
    const int err = Begin(fd, false, "standard output");
    if (err != 0)
        FError = "Levels cannot be recorded to standard output\n\r" + ErrorSentence(err);
    return err == 0;
}

int LevelRecorder::Begin(int fd, bool owned, const std::string& name) {
    FFd = fd;
    FOwned = owned;
    FPath = name;
    FStalledMs = -1;
    FCheckedMs = FClock();
    struct stat st {};
    const bool known = ::fstat(fd, &st) == 0;
    FDevice = st.st_dev;
    FInode = st.st_ino;
    std::string start;
    if (!known || !S_ISREG(st.st_mode) || st.st_size == 0) {
        start = kLevelCsvHeader;
    } else if (const char last = LastByte(fd, st.st_size); last != 0 && last != '\n') {
        start = "\n";
    }
    if (start.empty())
        return 0;
    // Written now, with the rows a file before this one did not take, so
    // that a file that takes nothing says so at the start.
    if (FPending.empty())
        FOldestMs = FCheckedMs;
    FPending.insert(0, start);
    const size_t done = WriteAll(FFd, FPending.data(), FPending.size(), {}, false);
    const int err = errno;
    FPending.erase(0, done);
    if (FPending.empty() || QueueFull(err))
        return 0;
    Release();
    return err;
}

void LevelRecorder::LevelRead(const Reading& reading) {
    if (FFd < 0)
        return;
    const int64_t now = FClock();
    if (FPending.empty())
        FOldestMs = now;
    FPending += LevelCsvRow(reading);
    if (now - FOldestMs >= kHoldMs)
        Flush();
}

void LevelRecorder::Tick() {
    if (FFd < 0)
        return;
    const int64_t now = FClock();
    if (FOwned && now - FCheckedMs >= kNameCheckMs) {
        FCheckedMs = now;
        if (NameMoved()) {
            Reopen();
            return;
        }
    }
    if (!FPending.empty() && now - FOldestMs >= kHoldMs)
        Flush();
}

bool LevelRecorder::Reopen() {
    if (FFd < 0)
        return false;
    if (!FOwned)
        return true;
    // The rows held go to the new file: the old one may be gone already.
    const int old = FFd;
    FFd = -1;
    FOwned = false;
    if (::close(old) != 0 && errno != EINTR) {
        Fail(ErrorSentence(errno));
        return false;
    }
    const int fd = OpenForAppend(FPath);
    const int err = fd < 0 ? errno : Begin(fd, true, FPath);
    if (err != 0) {
        Fail(ErrorSentence(err));
        return false;
    }
    return true;
}

void LevelRecorder::Stop() {
    if (FFd < 0 || !Flush())
        return;
    // A file system that writes late (NFS) reports a failed write at the
    // close.
    if (FOwned && ::close(FFd) != 0 && errno != EINTR) {
        const int err = errno;
        FFd = -1;
        FOwned = false;
        Fail(ErrorSentence(err));
        return;
    }
    FFd = -1;
    FOwned = false;
    // What a pipe did not take by now is not waited for.
    FPending.clear();
}

bool LevelRecorder::Flush() {
    if (FPending.empty())
        return true;
    const size_t done = WriteAll(FFd, FPending.data(), FPending.size(), {}, false);
    const int err = errno;
    FPending.erase(0, done);
    if (FPending.empty()) {
        FStalledMs = -1;
        return true;
    }
    if (!QueueFull(err)) {
        Fail(ErrorSentence(err));
        return false;
    }
    // The file takes no more for now (a pipe whose reader lags): the rest
    // waits for the next write, within bounds.
    const int64_t now = FClock();
    if (done > 0 || FStalledMs < 0)
        FStalledMs = now;
    if (now - FStalledMs >= kStallMs || FPending.size() > kMaxHeldBytes) {
        Fail("It has taken no rows for " + std::to_string(kStallMs / 1000) +
             " seconds: nothing seems to read it.");
        return false;
    }
    return true;
}

bool LevelRecorder::NameMoved() const {
    struct stat st {};
    if (::stat(FPath.c_str(), &st) != 0)
        return errno == ENOENT || errno == ENOTDIR;
    return st.st_dev != FDevice || st.st_ino != FInode;
}

void LevelRecorder::Fail(const std::string& why) {
    const std::string name = FPath;
    Release();
    FError = "Recording stopped: " + name + " cannot be written.\n\r" + why;
    if (FOnFailure)
        FOnFailure(FError);
}

void LevelRecorder::Release() {
    if (FOwned && FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FOwned = false;
    FPending.clear();
}
