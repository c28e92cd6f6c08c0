// An exclusive lock on a folder between processes that take it the same way:
// flock on the folder itself, so no lock file is made. Two copies of the
// meter hold it while one of them reads and rewrites the settings file.
#pragma once

#include <string>

class FolderLock {
public:
    // Waits up to about two seconds for the lock; a folder that cannot be
    // opened or locked in that time leaves the lock untaken (Held() false),
    // and the caller goes on without it rather than losing a save.
    explicit FolderLock(const std::string& folder);
    ~FolderLock();
    FolderLock(const FolderLock&) = delete;
    FolderLock& operator=(const FolderLock&) = delete;

    bool Held() const { return FHeld; }

private:
    int FFd = -1;
    bool FHeld = false;
};
