#pragma once

#include <cstddef>
#include <string>
#include <vector>

// A text file held as a list of lines (byte strings without their line ends).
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

// Replaces the file at path by the given lines and keeps its previous bytes
// at backupPath. Wherever the program is stopped, the file is whole (old or
// new) and, once there was a backup, a whole backup is there too:
//  - Where path is a symbolic link, the file it leads to is replaced and the
//    link stays. A dangling link, or a path that is neither missing nor a
//    regular file, is not replaced.
//  - A file we may not write is not replaced: one without write permission
//    for us, and as root (who may write anything) one without any write bit.
//  - The new text goes to a temporary file beside the file, and a copy of
//    the file's present bytes to one beside backupPath, both flushed to disk.
//    The new text then takes the place of the file and the copy that of
//    backupPath. Both keep the file's permission bits.
//  - Temporary files that an interrupted save left (regular files of ours
//    named like the file or backup plus "." and 6 letters or digits) are
//    removed first; nothing else in the folders is touched.
// False when the file was not replaced; the file and backupPath are then as
// they were and no temporary file is left. When only backupPath cannot be
// replaced (say it is a folder), the save stands, returns true and the old
// backupPath stays. A missing file is created; backupPath is then left alone.
// Saves running at the same time must be kept apart by the caller.
bool SaveTextLinesWithBackup(const std::string& path, const std::string& backupPath,
                             const std::vector<std::string>& lines);
