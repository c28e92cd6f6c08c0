#include "history/LevelRecorder.h"

#include "history/LevelCsv.h"
#include "base/ErrorText.h"

#include <cerrno>
#include <cstring>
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

} // namespace

LevelRecorder::LevelRecorder(Clock clock) : FClock(std::move(clock)) {}

LevelRecorder::~LevelRecorder() {
    // Nobody is told of a failure at this point any more.
    FOnFailure = nullptr;
    Stop();
}

bool LevelRecorder::Open(const std::string& path) {
    Stop();
    // Not blocking: a FIFO that nobody reads fails here instead of holding
    // the meter; the writes block again as for any file.
    const int fd =
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        FError = "Levels cannot be recorded to " + path + "\n\r" + ErrorSentence(errno);
        return false;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    return Begin(fd, true, path);
}

bool LevelRecorder::Attach(int fd) {
    Stop();
    return Begin(fd, false, "standard output");
}

bool LevelRecorder::Begin(int fd, bool owned, const std::string& name) {
    FFd = fd;
    FOwned = owned;
    FPath = name;
    FError.clear();
    FPending.clear();
    struct stat st {};
    const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    if (!regular || st.st_size == 0) {
        FPending = kLevelCsvHeader;
    } else if (const char last = LastByte(fd, st.st_size); last != 0 && last != '\n') {
        FPending = "\n";
    }
    // Written now, so that a file that takes nothing says so at the start.
    if (!FPending.empty() && !WriteAll(FPending)) {
        const int err = errno;
        FPending.clear();
        Release();
        FError = "Levels cannot be recorded to " + name + "\n\r" + ErrorSentence(err);
        return false;
    }
    FPending.clear();
    return true;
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
    if (FFd >= 0 && !FPending.empty() && FClock() - FOldestMs >= kHoldMs)
        Flush();
}

void LevelRecorder::Stop() {
    if (FFd < 0 || !Flush())
        return;
    // A file system that writes late (NFS) reports a failed write at the
    // close.
    if (FOwned && ::close(FFd) != 0 && errno != EINTR) {
        FOwned = false;
        Fail(errno);
        return;
    }
    FFd = -1;
    FOwned = false;
}

bool LevelRecorder::Flush() {
    if (FPending.empty())
        return true;
    if (!WriteAll(FPending)) {
        Fail(errno);
        return false;
    }
    FPending.clear();
    return true;
}

// A short write (a disk filling up) is followed by another for the rest,
// which then says why it cannot go on.
bool LevelRecorder::WriteAll(const std::string& bytes) {
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(FFd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        if (n == 0) {
            errno = EIO;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

void LevelRecorder::Fail(int err) {
    FPending.clear();
    const std::string name = FPath;
    Release();
    FError = "Recording stopped: " + name + " cannot be written.\n\r" + ErrorSentence(err);
    if (FOnFailure)
        FOnFailure(FError);
}

void LevelRecorder::Release() {
    if (FOwned && FFd >= 0)
        ::close(FFd);
    FFd = -1;
    FOwned = false;
}
