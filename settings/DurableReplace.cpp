#include "settings/DurableReplace.h"

#include "base/ErrorText.h"
#include "base/WriteAll.h"
#include "settings/TemporaryFile.h"
#include "settings/TextLines.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Opens what path leads to for reading, without blocking on a FIFO and
// without taking a terminal as ours; -1 unless it is a regular file.
int OpenRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Writes all of bytes to a regular file; false with errno.
bool WriteFully(int fd, const std::string& bytes) {
    return WriteAll(fd, bytes.data(), bytes.size(), {}, false) == bytes.size();
}

// Copies the rest of from into to.
bool CopyAll(int from, int to) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(from, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n == 0;
        if (WriteAll(to, buffer, static_cast<size_t>(n), {}, false) != static_cast<size_t>(n))
            return false;
    }
}

// The second line of a failed save's box: what failed, and why; a full or
// read-only disk needs no step.
std::string Reason(const std::string& step, int error) {
    if (error == ENOSPC || error == EROFS)
        return ErrorSentence(error);
    return step + ": " + ErrorSentence(error);
}

// Makes renames in the folder durable; a failure here loses nothing already
// written, so it is not reported.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}
// The file that a save to path replaces: path itself, or where a symbolic
// link at path leads. exists tells whether there is one yet (st then
// describes it). False, with the reason, for anything that is not to be
// replaced: a dangling or broken link, a folder, a FIFO, a device.
bool ResolveTarget(const std::string& path, std::string& target, struct stat& st, bool& exists,
                   std::string& whyNot) {
    exists = false;
    target = path;
    if (::lstat(path.c_str(), &st) != 0) {
        const int error = errno;
        whyNot = Reason("It cannot be reached", error);
        return error == ENOENT;
    }
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real) {
            const int error = errno;
            whyNot = error == ENOENT ? "It is a link to a file that is not there."
                                     : Reason("Its link cannot be followed", error);
            return false;
        }
        target = real;
        std::free(real);
        if (::stat(target.c_str(), &st) != 0) {
            whyNot = Reason("It cannot be reached", errno);
            return false;
        }
    }
    exists = S_ISREG(st.st_mode);
    if (!exists)
        whyNot = "It is not a regular file.";
    return exists;
}

// Whether we may replace the file. Root may write anything, so for root a
// file without any write bit counts as meant to stay as it is.
bool MayReplace(const std::string& target, const struct stat& st, std::string& whyNot) {
    if (::geteuid() == 0 ? (st.st_mode & 0222) != 0
                         : ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0)
        return true;
    whyNot = errno == EROFS ? Reason("It cannot be written", EROFS) : "It is read-only.";
    return false;
}

// Writes text over the file in place, for a file with further hard links that
// a rename would part from it. The space is taken first, so that a full disk
// stops the save before the file changes; touched tells whether it changed.
bool WriteInPlace(const std::string& target, const struct stat& st, const std::string& text,
                  bool& touched) {
    touched = false;
    const int fd = ::open(target.c_str(), O_WRONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat now {};
    bool ok = ::fstat(fd, &now) == 0;
    if (ok && (now.st_dev != st.st_dev || now.st_ino != st.st_ino)) {
        errno = EAGAIN; // replaced meanwhile by someone else
        ok = false;
    }
    if (ok && !text.empty()) {
        // A file system that cannot reserve space says so; the write then
        // goes ahead all the same.
        const int error = ::posix_fallocate(fd, 0, static_cast<off_t>(text.size()));
        if (error != 0 && error != EOPNOTSUPP && error != EINVAL) {
            errno = error;
            ok = false;
        }
    }
    if (ok) {
        touched = true;
        ok = WriteFully(fd, text) && ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 &&
             ::fsync(fd) == 0;
    }
    const int error = errno;
    if (::close(fd) != 0)
        return false;
    errno = error;
    return ok;
}

// Puts a copy of the file's present bytes at backupPath. What stood there is
// kept under a temporary name (a second hard link, where the file system has
// them) until the save is done, so that a save that fails before the file
// changed can put it back.
class BackupPlace {
public:
    explicit BackupPlace(std::string path) : path_(std::move(path)) {}
    BackupPlace(const BackupPlace&) = delete;
    BackupPlace& operator=(const BackupPlace&) = delete;

    // False when backupPath cannot be replaced (a folder, say); it then stays
    // as it was. The new backup is durable before this returns.
    bool Take(TemporaryFile& copy) {
        struct stat st {};
        existed_ = ::lstat(path_.c_str(), &st) == 0;
        if (existed_ && !S_ISDIR(st.st_mode))
            held_.Make(path_);
        if (!copy.RenameTo(path_)) {
            held_.Remove();
            return false;
        }
        taken_ = true;
        SyncFolder(FolderOf(path_));
        return true;
    }

    // The save failed with the file unchanged: backupPath as it was again, as
    // far as it was kept.
    void GiveBack() {
        if (!taken_)
            return;
        if (held_.Made()) {
            held_.RenameTo(path_);
        } else if (!existed_) {
            ::unlink(path_.c_str());
        }
        SyncFolder(FolderOf(path_));
    }

private:
    std::string path_;
    TemporaryLink held_;
    bool existed_ = false;
    bool taken_ = false;
};

} // namespace

std::string SaveFolderOf(const std::string& path) {
    std::string target;
    struct stat st {};
    bool exists = false;
    std::string whyNot;
    ResolveTarget(path, target, st, exists, whyNot);
    return FolderOf(target);
}

bool SaveTextLinesWithBackup(const std::string& path, const std::string& backupPath,
                             const std::vector<std::string>& lines, std::string* whyNot) {
    std::string reason;
    const auto fail = [&](std::string why) {
        if (whyNot)
            *whyNot = std::move(why);
        return false;
    };
    std::string target;
    struct stat st {};
    bool exists = false;
    if (!ResolveTarget(path, target, st, exists, reason))
        return fail(reason);
    RemoveLeftoverTemporaryFiles(target);
    RemoveLeftoverTemporaryFiles(backupPath);
    if (exists && !MayReplace(target, st, reason))
        return fail(reason);

    // The new text is complete on disk first, so that a full disk stops the
    // save before anything changed. A file with further hard links is written
    // in place instead: a rename would give it a new inode and leave the
    // other names with the old text.
    const std::string text = EncodeTextLines(lines);
    const bool inPlace = exists && st.st_nlink > 1;
    TemporaryFile fresh;
    if (!inPlace) {
        if (!fresh.Create(target))
            return fail(Reason("Its folder cannot be written", errno));
        if (exists)
            fresh.TakeOwnerAndMode(st);
        if (!WriteFully(fresh.Fd(), text) || !fresh.Finish())
            return fail(Reason("It cannot be written", errno));
    }
    if (!exists) {
        if (!fresh.RenameTo(target))
            return fail(Reason("It cannot be written", errno));
        SyncFolder(FolderOf(target));
        return true;
    }

    // Then the backup of the present bytes takes its place, and only then
    // the file is replaced: wherever the program stops, the file is whole
    // and, once it holds the new text, the backup holds the old.
    const int from = OpenRegularFile(target);
    if (from < 0)
        return fail(Reason("It cannot be read for its backup", errno));
    TemporaryFile copy;
    bool copied = copy.Create(backupPath);
    if (copied) {
        copy.TakeOwnerAndMode(st);
        copied = CopyAll(from, copy.Fd()) && copy.Finish();
    }
    const int copyError = errno;
    ::close(from);
    if (!copied)
        return fail(Reason("Its backup " + NameOf(backupPath) + " cannot be written", copyError));
    // A backupPath that cannot be replaced (a folder) does not stop the save.
    BackupPlace backup(backupPath);
    backup.Take(copy);

    if (inPlace) {
        bool touched = false;
        if (!WriteInPlace(target, st, text, touched)) {
            const int error = errno;
            if (!touched) {
                backup.GiveBack();
                return fail(Reason("It cannot be written", error));
            }
            return fail(Reason("It was written only in part", error) + "\n\r" + NameOf(backupPath) +
                        " holds it as it was.");
        }
        return true;
    }
    if (!fresh.RenameTo(target)) {
        const int error = errno;
        backup.GiveBack();
        return fail(Reason("It cannot be replaced", error));
    }
    SyncFolder(FolderOf(target));
    return true;
}
