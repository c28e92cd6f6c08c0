#pragma once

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

// Reads the file at path into lines. False when it cannot be opened or read;
// lines are then left empty.
bool LoadTextLines(const std::string& path, std::vector<std::string>& lines);

// Replaces the file at path by the given lines without ever leaving it half
// written: the new text goes to a temporary file in the same folder, flushed
// to disk, which then takes the place of path. The file it replaces becomes
// backupPath (an older backup is removed first); when the backup cannot be
// made, the save goes on and the older backup stays. False when the new file
// could not be written or put in place; path is then as it was and no
// temporary file is left.
bool SaveTextLinesWithBackup(const std::string& path, const std::string& backupPath,
                             const std::vector<std::string>& lines);
