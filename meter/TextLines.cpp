#include "meter/TextLines.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <string_view>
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

// What a newly created file would get.
mode_t ModeForNewFile() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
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

// Makes renames in the folder durable; a failure here loses nothing already
// written, so it is not reported.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// A temporary file beside a path, as mkostemp names it: the path, "." and 6
// letters or digits. It is removed again unless Keep() was called.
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

    bool Create(const std::string& beside, mode_t mode) {
        std::string pattern = beside + ".XXXXXX";
        fd_ = ::mkostemp(pattern.data(), O_CLOEXEC);
        if (fd_ < 0)
            return false;
        path_ = pattern;
        ::fchmod(fd_, mode); // best effort: keeps the old file's bits
        return true;
    }

    int Fd() const { return fd_; }
    const std::string& Path() const { return path_; }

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

bool IsTemporaryNameOf(const std::string& name, const std::string& base) {
    const size_t suffix = 6;
    if (name.size() != base.size() + 1 + suffix || name.compare(0, base.size(), base) != 0 ||
        name[base.size()] != '.')
        return false;
    for (size_t i = base.size() + 1; i < name.size(); ++i) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')))
            return false;
    }
    return true;
}

// Removes what saves that were stopped midway left beside path: regular files
// of ours with the names TemporaryFile gives. Links, folders, other users'
// files and other names stay.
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
// describes it). False for anything that is not to be replaced: a dangling
// or broken link, a folder, a FIFO, a device.
bool ResolveTarget(const std::string& path, std::string& target, struct stat& st, bool& exists) {
    exists = false;
    if (::lstat(path.c_str(), &st) != 0) {
        target = path;
        return errno == ENOENT;
    }
    if (S_ISLNK(st.st_mode)) {
        char* real = ::realpath(path.c_str(), nullptr);
        if (!real)
            return false;
        target = real;
        std::free(real);
        if (::stat(target.c_str(), &st) != 0)
            return false;
    } else {
        target = path;
    }
    exists = S_ISREG(st.st_mode);
    return exists;
}

// Whether we may replace the file. Root may write anything, so for root a
// file without any write bit counts as meant to stay as it is.
bool MayReplace(const std::string& target, const struct stat& st) {
    if (::geteuid() == 0)
        return (st.st_mode & 0222) != 0;
    return ::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) == 0;
}

// A copy of the file's present bytes, byte for byte, beside backupPath.
bool CopyForBackup(const std::string& target, const std::string& backupPath, mode_t mode,
                   TemporaryFile& copy) {
    const int from = OpenRegularFile(target);
    if (from < 0)
        return false;
    const bool ok = copy.Create(backupPath, mode) && CopyAll(from, copy.Fd()) && copy.Finish();
    ::close(from);
    return ok;
}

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

bool SaveTextLinesWithBackup(const std::string& path, const std::string& backupPath,
                             const std::vector<std::string>& lines) {
    std::string target;
    struct stat st {};
    bool exists = false;
    if (!ResolveTarget(path, target, st, exists))
        return false;
    RemoveLeftoverTemporaryFiles(target);
    RemoveLeftoverTemporaryFiles(backupPath);
    if (exists && !MayReplace(target, st))
        return false;
    const mode_t mode = exists ? (st.st_mode & 07777) : ModeForNewFile();

    // Both new files are complete on disk before either takes its place: the
    // file first, so that a failure leaves the old backup, then the backup,
    // which until then holds an older version. Either way one is there.
    const std::string text = EncodeTextLines(lines);
    TemporaryFile fresh;
    if (!fresh.Create(target, mode) || !WriteAll(fresh.Fd(), text.data(), text.size()) ||
        !fresh.Finish())
        return false;
    TemporaryFile copy;
    if (exists && !CopyForBackup(target, backupPath, mode, copy))
        return false;
    if (!fresh.RenameTo(target))
        return false;
    const bool backedUp = exists && copy.RenameTo(backupPath);
    // One flush of the folder makes both renames durable; should only the
    // second survive a power cut, file and backup hold the same whole text.
    SyncFolder(FolderOf(target));
    if (backedUp && FolderOf(backupPath) != FolderOf(target))
        SyncFolder(FolderOf(backupPath));
    return true;
}
