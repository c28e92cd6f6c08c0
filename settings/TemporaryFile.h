// The temporary files a save makes beside the file it replaces, and the
// clean-up of those that a stopped save left.
//
// Temporary names carry names no user file has: "." and the name they stand
// beside, "." and 6 letters or digits, and ".vr-tmp". A save holds an flock
// on each of its own for as long as it keeps them, so the clean-up of
// another save running at the same time (two copies of the program, one of
// which went ahead without the folder lock) leaves them alone; the lock goes
// with the process, so what a killed save left is free to remove.
#pragma once

#include <string>
#include <sys/stat.h>

// The folder part of path ("." for a bare name) and its last part.
std::string FolderOf(const std::string& path);
std::string NameOf(const std::string& path);

// A new file under a temporary name beside a path. It is removed again unless
// it took a place by RenameTo.
class TemporaryFile {
public:
    TemporaryFile() = default;
    TemporaryFile(const TemporaryFile&) = delete;
    TemporaryFile& operator=(const TemporaryFile&) = delete;
    ~TemporaryFile();

    // With the bits a new file gets (0666 less the umask). False with errno.
    bool Create(const std::string& beside);

    // Gives it the owner, group and permission bits of the file it replaces,
    // so that a save by another user (root in a user's folder, say) leaves the
    // file to its owner. Where we may not set the owner (any other user's
    // file, unless we are root), it stays ours; the bits are set after it,
    // which may clear set-user-ID bits.
    void TakeOwnerAndMode(const struct stat& of);

    int Fd() const { return FFd; }

    // Flushes the content to disk and closes the file for writing.
    bool Finish();

    // Moves the file to path; afterwards it is no longer ours to remove.
    bool RenameTo(const std::string& path);

private:
    std::string FPath;
    int FFd = -1;
    int FLock = -1; // holds the lock while the file is ours
};

// A second hard link under a temporary name to a file that stays where it
// is, to put it back later. It is removed again unless put back.
class TemporaryLink {
public:
    TemporaryLink() = default;
    TemporaryLink(const TemporaryLink&) = delete;
    TemporaryLink& operator=(const TemporaryLink&) = delete;
    ~TemporaryLink();

    // False where there is no link to be had (a file system without hard
    // links, say).
    bool Make(const std::string& of);
    bool Made() const { return !FPath.empty(); }
    // Moves the link back to path; afterwards it is no longer ours.
    bool RenameTo(const std::string& path);
    // Removes the link now.
    void Remove();

private:
    std::string FPath;
    int FLock = -1;
};

// Removes what saves that were stopped midway left beside path: regular files
// of ours with temporary names that no save running holds. Links, folders,
// other users' files and other names stay.
void RemoveLeftoverTemporaryFiles(const std::string& path);
