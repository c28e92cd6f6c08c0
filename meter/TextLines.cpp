#include "meter/TextLines.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <string_view>
#include <sys/stat.h>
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

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Permission bits for the new file: those of the file it replaces, else what
// a newly created file would get.
mode_t ModeForReplacement(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return st.st_mode & 07777;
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

// Makes renames in the folder durable; a failure here loses nothing already
// written, so it is not reported.
void SyncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Writes text into a new temporary file beside path and flushes it to disk.
// On success tempPath names it; on failure nothing is left behind.
bool WriteTemporaryFile(const std::string& path, const std::string& text, std::string& tempPath) {
    std::string pattern = path + ".XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return false;
    ::fchmod(fd, ModeForReplacement(path)); // best effort: keeps the old file's bits
    bool ok = WriteAll(fd, text) && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (!ok) {
        ::unlink(pattern.c_str());
        return false;
    }
    tempPath = pattern;
    return true;
}

enum class BackupMade { None, Linked, Moved };

// Keeps the current file under backupPath. A hard link leaves the current file
// in place until the new one replaces it; where links are not supported the
// file is moved, and the caller moves it back if the replacement fails.
BackupMade KeepAsBackup(const std::string& path, const std::string& backupPath) {
    ::unlink(backupPath.c_str()); // an older backup that cannot go simply stays
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return BackupMade::None;
    if (::link(path.c_str(), backupPath.c_str()) == 0)
        return BackupMade::Linked;
    if (errno == EEXIST)
        return BackupMade::None;
    if (::rename(path.c_str(), backupPath.c_str()) == 0)
        return BackupMade::Moved;
    return BackupMade::None;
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

bool LoadTextLines(const std::string& path, std::vector<std::string>& lines) {
    lines.clear();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    std::string bytes;
    char buffer[4096];
    bool ok = true;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            ok = false;
        if (n <= 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    if (ok)
        lines = DecodeTextLines(bytes);
    return ok;
}

bool SaveTextLinesWithBackup(const std::string& path, const std::string& backupPath,
                             const std::vector<std::string>& lines) {
    std::string tempPath;
    if (!WriteTemporaryFile(path, EncodeTextLines(lines), tempPath))
        return false;
    const BackupMade backup = KeepAsBackup(path, backupPath);
    if (::rename(tempPath.c_str(), path.c_str()) != 0) {
        if (backup == BackupMade::Moved)
            ::rename(backupPath.c_str(), path.c_str());
        ::unlink(tempPath.c_str());
        return false;
    }
    SyncFolder(FolderOf(path));
    return true;
}
