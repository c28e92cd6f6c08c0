#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A text file held as a list of lines (byte strings without their line ends):
// its text coding and its bounded read. Saving it is DurableReplace.h's.
//
// Reading: a byte-order mark selects the encoding (FF FE UTF-16 little-endian,
// FE FF UTF-16 big-endian, EF BB BF UTF-8) and is dropped, together with every
// further U+FEFF that the text begins with; UTF-16 text becomes UTF-8. Without
// a mark the bytes are taken as they are (8-bit text, UTF-8 on this system). A
// character of code 0 ends the text. Lines end at CR LF, a lone CR or a lone
// LF; the end of the last line does not start another line.
//
// Writing: 8-bit text, every line followed by CR LF, without a mark unless the
// text itself begins with the bytes of one (of what reading gives, only text
// that followed a UTF-8 mark can begin with FF FE or FE FF): such text gets a
// UTF-8 mark in front, which reading drops again. Lines that reading gave thus
// read back as the same lines, and text without a mark comes back byte for
// byte.

// Splits the whole content of a file into lines by the reading rules.
std::vector<std::string> DecodeTextLines(const std::string& fileBytes);

// The file content for the given lines by the writing rules.
std::string EncodeTextLines(const std::vector<std::string>& lines);

// Far above any real settings file; what is larger is not read.
constexpr size_t kMaxTextFileBytes = 1024 * 1024;

// Why LoadTextLines gave lines or none.
enum class TextFileLoad {
    Loaded,     // lines hold the file
    Missing,    // nothing at path (ENOENT), a dangling link included
    NotAFile,   // path names something other than a regular file: a folder, a
                // FIFO, a device (also through a link), which could block or never end
    TooLarge,   // a regular file of more than kMaxTextFileBytes
    Unreadable, // no permission, or a read error
};

// Reads the regular file at path, also through a symbolic link, into lines.
// Anything but a regular file is refused before it is opened, and the open
// does not block, so a FIFO or a device named like the file cannot hang the
// program; at most kMaxTextFileBytes are read. lines are empty on anything
// but Loaded.
TextFileLoad LoadTextLines(const std::string& path, std::vector<std::string>& lines);
