#include "settings/TextLines.h"

#include <algorithm>
#include <cerrno>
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

// One read, repeated when a signal cut it short.
ssize_t ReadSome(int fd, char* buffer, size_t size) {
    for (;;) {
        const ssize_t n = ::read(fd, buffer, size);
        if (n >= 0 || errno != EINTR)
            return n;
    }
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
