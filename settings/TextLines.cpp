#include "settings/TextLines.h"

#include "base/ErrorText.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const std::string_view kUtf16LeMark = "\xFF\xFE";
const std::string_view kUtf16BeMark = "\xFE\xFF";
const std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool StartsWith(const std::string& bytes, std::string_view prefix) {
    return bytes.compare(0, prefix.size(), prefix) == 0;
}

void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// UTF-16 code units from offset 2 on (after the mark) up to a unit of 0, as
// UTF-8. A surrogate without its partner becomes U+FFFD; an odd last byte is
// not a unit and is dropped.
std::string Utf16ToUtf8(const std::string& bytes, bool bigEndian) {
    auto unitAt = [&](size_t i) -> char16_t {
        const auto b0 = static_cast<unsigned char>(bytes[i]);
        const auto b1 = static_cast<unsigned char>(bytes[i + 1]);
        return static_cast<char16_t>(bigEndian ? (b0 << 8) | b1 : (b1 << 8) | b0);
    };
    std::string out;
    const size_t end = bytes.size() - (bytes.size() % 2);
    for (size_t i = 2; i < end; i += 2) {
        const char16_t unit = unitAt(i);
        if (unit == 0)
            break;
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 2 < end) {
            const char16_t low = unitAt(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDFFF)
            AppendUtf8(out, 0xFFFD);
        else
            AppendUtf8(out, unit);
    }
    return out;
}

std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(text.substr(start, i - start));
            i += (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ? 2 : 1;
            start = i;
        } else {
            ++i;
        }
    }
    if (start < text.size())
        lines.push_back(text.substr(start));
    return lines;
}

bool WriteAll(int fd, const char* data, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0)
            errno = EIO; // no progress and no reason; not seen on regular files
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// One read, repeated when a signal cut it short.
ssize_t ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
}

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

// The whole content of an open regular file, when it is not over the bound.
TextFileLoad ReadBounded(int fd, std::string& bytes) {
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return TextFileLoad::Unreadable;
    if (!S_ISREG(st.st_mode))
        return TextFileLoad::NotAFile;
    if (st.st_size > static_cast<off_t>(kMaxTextFileBytes))
        return TextFileLoad::TooLarge;
    // The size may be wrong or change (files of /proc say 0): the bound is
    // kept while reading, one byte over it tells a larger file.
    char buffer[16384];
    while (bytes.size() <= kMaxTextFileBytes) {
        const size_t want = std::min(sizeof buffer, kMaxTextFileBytes + 1 - bytes.size());
        const ssize_t n = ReadSome(fd, buffer, want);
        if (n < 0)
            return TextFileLoad::Unreadable;
        if (n == 0)
            return TextFileLoad::Loaded;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    return TextFileLoad::TooLarge;
}

// Copies the rest of from into to.
bool CopyAll(int from, int to) {
    char buffer[16384];
    for (;;) {
        const ssize_t n = ReadSome(from, buffer, sizeof buffer);
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!WriteAll(to, buffer, static_cast<size_t>(n)))
            return false;
    }
}

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The second line of a failed save's box: what failed, and why.
std::string Reason(const std::string& step, int error) {
    if (error == ENOSPC)
        return "There is no space left on the disk.";
    if (error == EROFS)
        return "The disk is mounted read-only.";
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

// Temporary names: "." and the name they stand beside, "." and 6 letters or
// digits, and the program's own suffix. The leading dot and the suffix make
// names that no user file has, so the clean-up after a stopped save cannot
// take one of the user's.
const std::string_view kTemporarySuffix = ".vr-tmp";
constexpr size_t kRandomLetters = 6;

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string TemporaryNameBeside(const std::string& path) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLetters];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // No random source yet: the clock and the process differ between
        // tries, and a name that is taken anyway is tried again.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                       static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(now.tv_sec);
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(mix);
            mix = mix >> 8 | mix << 56;
        }
    }
    std::string name = "." + NameOf(path) + ".";
    for (const unsigned char r : random)
        name += kLetters[r % (sizeof kLetters - 1)];
    name += kTemporarySuffix;
    return FolderOf(path) + "/" + name;
}

bool IsTemporaryNameOf(const std::string& name, const std::string& base) {
    const size_t letters = 1 + base.size() + 1;
    if (name.size() != letters + kRandomLetters + kTemporarySuffix.size() || name[0] != '.' ||
        name.compare(1, base.size(), base) != 0 || name[letters - 1] != '.' ||
        name.compare(letters + kRandomLetters, std::string::npos, kTemporarySuffix) != 0)
        return false;
    return std::all_of(name.begin() + letters, name.begin() + letters + kRandomLetters,
                       IsLetterOrDigit);
}

// Makes an entry under a new temporary name beside path: make(name) is tried
// with fresh names while the name it got is taken. On false errno tells why.
template <typename Make>
bool MakeTemporary(const std::string& beside, std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryNameBeside(beside);
        if (make(name))
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

// A temporary file beside a path. It is removed again unless it took a place
// by RenameTo.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile() {
        if (fd_ >= 0)
            ::close(fd_);
        if (!path_.empty())
            ::unlink(path_.c_str());
    }

    // With the bits a new file gets (0666 less the umask).
    bool Create(const std::string& beside) {
        return MakeTemporary(beside, path_, [this](const std::string& name) {
            fd_ = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
            return fd_ >= 0;
        });
    }

    // Gives it the owner, group and permission bits of the file it replaces,
    // so that a save by another user (root in a user's folder, say) leaves the
    // file to its owner. Where we may not set the owner (any other user's
    // file, unless we are root), it stays ours; the bits are set after it,
    // which may clear set-user-ID bits.
    void TakeOwnerAndMode(const struct stat& of) {
        [[maybe_unused]] const int owned = ::fchown(fd_, of.st_uid, of.st_gid);
        ::fchmod(fd_, of.st_mode & 07777);
    }

    int Fd() const { return fd_; }

    // Flushes the content to disk and closes the file.
    bool Finish() {
        bool ok = ::fsync(fd_) == 0;
        ok = (::close(fd_) == 0) && ok;
        fd_ = -1;
        return ok;
    }

    // Moves the file to path; afterwards it is no longer ours to remove.
    bool RenameTo(const std::string& path) {
        if (::rename(path_.c_str(), path.c_str()) != 0)
            return false;
        path_.clear();
        return true;
    }

private:
    std::string path_;
    int fd_ = -1;
};

// Removes what saves that were stopped midway left beside path: regular files
// of ours with temporary names. Links, folders, other users' files and other
// names stay.
void RemoveLeftoverTemporaryFiles(const std::string& path) {
    const std::string base = NameOf(path);
    if (base.empty())
        return;
    DIR* dir = ::opendir(FolderOf(path).c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (IsTemporaryNameOf(entry->d_name, base))
            names.push_back(entry->d_name);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            ::unlinkat(dirFd, name.c_str(), 0);
    }
    ::closedir(dir);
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
        ok = WriteAll(fd, text.data(), text.size()) &&
             ::ftruncate(fd, static_cast<off_t>(text.size())) == 0 && ::fsync(fd) == 0;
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
    ~BackupPlace() {
        if (!held_.empty())
            ::unlink(held_.c_str());
    }

    // False when backupPath cannot be replaced (a folder, say); it then stays
    // as it was. The new backup is durable before this returns.
    bool Take(TemporaryFile& copy) {
        struct stat st {};
        existed_ = ::lstat(path_.c_str(), &st) == 0;
        if (existed_ && !S_ISDIR(st.st_mode))
            MakeTemporary(path_, held_, [this](const std::string& name) {
                return ::link(path_.c_str(), name.c_str()) == 0;
            });
        if (!copy.RenameTo(path_)) {
            if (!held_.empty())
                ::unlink(held_.c_str());
            held_.clear();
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
        if (!held_.empty()) {
            if (::rename(held_.c_str(), path_.c_str()) == 0)
                held_.clear();
        } else if (!existed_) {
            ::unlink(path_.c_str());
        }
        SyncFolder(FolderOf(path_));
    }

private:
    std::string path_;
    std::string held_;
    bool existed_ = false;
    bool taken_ = false;
};

} // namespace

std::vector<std::string> DecodeTextLines(const std::string& fileBytes) {
    std::string text;
    if (StartsWith(fileBytes, kUtf16LeMark)) {
        text = Utf16ToUtf8(fileBytes, false);
    } else if (StartsWith(fileBytes, kUtf16BeMark)) {
        text = Utf16ToUtf8(fileBytes, true);
    } else {
        text = fileBytes.substr(StartsWith(fileBytes, kUtf8Mark) ? kUtf8Mark.size() : 0);
        const size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
    }
    // Marks repeated at the start of the text go with the first one. Kept,
    // they would start the first line, where no key can match, and a save
    // could not write them back so that they read the same way again.
    size_t marks = 0;
    while (text.compare(marks, kUtf8Mark.size(), kUtf8Mark) == 0)
        marks += kUtf8Mark.size();
    text.erase(0, marks);
    return SplitLines(text);
}

std::string EncodeTextLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line;
        text += "\r\n";
    }
    // Text that begins like a mark would be read as that mark; a UTF-8 mark in
    // front is the one that reading takes instead.
    if (StartsWith(text, kUtf16LeMark) || StartsWith(text, kUtf16BeMark) ||
        StartsWith(text, kUtf8Mark))
        text.insert(0, kUtf8Mark);
    return text;
}

TextFileLoad LoadTextLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    // Looked at before it is opened: opening a device (a serial port, say)
    // can already act on it. The check after the open is the one that counts.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return errno == ENOENT ? TextFileLoad::Missing : TextFileLoad::Unreadable;
    if (!S_ISREG(st.st_mode))
        return TextFileLoad::NotAFile;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return errno == ENOENT ? TextFileLoad::Missing : TextFileLoad::Unreadable;
    std::string bytes;
    const TextFileLoad result = ReadBounded(fd, bytes);
    ::close(fd);
    if (result == TextFileLoad::Loaded)
        lines = DecodeTextLines(bytes);
    return result;
}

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
        if (!WriteAll(fresh.Fd(), text.data(), text.size()) || !fresh.Finish())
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
