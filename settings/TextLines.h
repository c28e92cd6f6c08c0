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
// at backupPath. Wherever the program is stopped, backupPath holds the old
// bytes once the file holds anything new, and the file is whole (old or new)
// unless it is written in place (see hard links below):
//  - Where path is a symbolic link, the file it leads to is replaced and the
//    link stays. A dangling link, or a path that is neither missing nor a
//    regular file, is not replaced.
//  - A file we may not write is not replaced: one without write permission
//    for us, and as root (who may write anything) one without any write bit.
//  - The new text goes to a temporary file beside the file, flushed to disk.
//    Then a copy of the file's present bytes, flushed too, takes the place of
//    backupPath, and only after that the new text the place of the file.
//    Both keep the file's owner and group (where we may set them) and its
//    permission bits.
//  - A file with more than one hard link is written in place after the
//    backup is in place, so that its other names see the new text: space for
//    it is taken first, but a stop or a write error in the middle leaves it
//    partly written, with the backup holding it as it was.
//  - Temporary files carry names no user file has: "." and the name they
//    stand beside, "." and 6 letters or digits, and ".vr-tmp". Regular files
//    of ours so named beside the file or backupPath, left by a save that was
//    stopped, are removed first; nothing else in the folders is touched.
// False, with a sentence on why in whyNot when given, when the file was not
// replaced: but for a write in place cut short, the file and backupPath are
// then as they were (backupPath holds the file's present bytes instead only
// where the file system has no hard links to keep the old one by), and no
// temporary file is left. When only backupPath cannot be replaced (say it is
// a folder), the save stands, returns true and the old backupPath stays. A
// missing file is created; backupPath is then left alone. Saves running at
// the same time must be kept apart by the caller, on SaveFolderOf(path).
bool SaveTextLinesWithBackup(const std::string& path, const std::string& backupPath,
                             const std::vector<std::string>& lines, std::string* whyNot = nullptr);

// The folder of the file that a save to path replaces: that of the file a
// symbolic link at path leads to, else that of path.
std::string SaveFolderOf(const std::string& path);
