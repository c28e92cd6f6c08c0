// The durable replace of the settings file: a backup, temporary names,
// flushes to disk, renames, and the reason a save failed.
#pragma once

#include <string>
#include <vector>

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
//  - Temporary files carry names no user file has (TemporaryFile.h).
//    Regular files of ours so named beside the file or backupPath, left by a
//    save that was stopped, are removed first, but not those a save running
//    at the same time holds; nothing else in the folders is touched.
// False, with a sentence on why in whyNot when given, when the file was not
// replaced: but for a write in place cut short, the file and backupPath are
// then as they were (backupPath holds the file's present bytes instead only
// where the file system has no hard links to keep the old one by), and no
// temporary file is left. When only backupPath cannot be replaced (say it is
// a folder), the save stands, returns true and the old backupPath stays. A
// missing file is created; backupPath is then left alone. Saves running at
// the same time should be kept apart by the caller, on SaveFolderOf(path);
// where they are not, each still ends whole (the last rename wins).
bool SaveTextLinesWithBackup(const std::string& path, const std::string& backupPath,
                             const std::vector<std::string>& lines, std::string* whyNot = nullptr);

// The folder of the file that a save to path replaces: that of the file a
// symbolic link at path leads to, else that of path.
std::string SaveFolderOf(const std::string& path);
