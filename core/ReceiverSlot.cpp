#include "core/ReceiverSlot.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

bool IsAbsolute(const std::string& path) {
    return !path.empty() && path[0] == '/';
}

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

// Nobody but uid can add, remove or replace entries in it.
bool IsPrivate(const struct stat& st, uid_t uid) {
    return S_ISDIR(st.st_mode) && st.st_uid == uid && (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// The folder itself (lstat): a symlink is refused even when it points at a
// folder of ours, as it can be turned elsewhere by whoever may rewrite it.
bool IsPrivateFolder(const std::string& path, uid_t uid) {
    struct stat st;
    return IsAbsolute(path) && lstat(path.c_str(), &st) == 0 && IsPrivate(st, uid);
}

// Makes path 0700 when missing; true when it is then a private folder of uid.
bool MakePrivateFolder(const std::string& path, uid_t uid) {
    if (mkdir(path.c_str(), 0700) == 0) {
        // 0700 whatever the umask; through the folder itself, never a link.
        const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            fchmod(fd, 0700);
            close(fd);
        }
    } else if (errno != EEXIST) {
        return false;
    }
    return IsPrivateFolder(path, uid);
}

std::string HomeOfUser(uid_t uid) {
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    struct passwd entry;
    struct passwd* found = nullptr;
    if (getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) != 0 || !found ||
        !found->pw_dir)
        return {};
    return found->pw_dir;
}

// The marker is ours only as a regular file of ours.
bool IsOurFile(const struct stat& st) {
    return S_ISREG(st.st_mode) && st.st_uid == geteuid();
}

// Opens the marker name in the folder dir, making it when missing; -1 when
// it cannot be opened or is not a regular file of ours. O_NONBLOCK and
// O_NOCTTY keep a FIFO or a device of that name from stalling or taking us.
int OpenOurFile(int dir, const char* name) {
    const int fd =
        openat(dir, name, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0)
        return -1;
    struct stat st;
    if (fstat(fd, &st) == 0 && IsOurFile(st))
        return fd;
    close(fd);
    return -1;
}

// Replaces an entry of the wrong kind named name in the private folder dir
// with a new marker file, and opens that. Copies that repair at the same time
// take turns on the folder's own lock, and each looks again before removing,
// so none removes a marker another has just made and holds.
int ReplaceLeftover(int dir, const char* name) {
    if (flock(dir, LOCK_EX) != 0)
        return -1;
    struct stat st;
    if (fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && !IsOurFile(st))
        unlinkat(dir, name, S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0);
    int fd = openat(dir, name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0 && errno == EEXIST)
        fd = OpenOurFile(dir, name);
    flock(dir, LOCK_UN);
    return fd;
}

} // namespace

std::string ReceiverSlotFolder(const SlotFolderPlaces& places) {
    if (IsAbsolute(places.runRoot)) {
        const std::string runtime =
            WithoutTrailingSlashes(places.runRoot) + "/" + std::to_string(places.uid);
        if (IsPrivateFolder(runtime, places.uid))
            return runtime;
    }

    // Nobody else can make a folder in our home. A home that is not there
    // (a system account's /nonexistent) is not made.
    const std::string home = WithoutTrailingSlashes(places.home);
    struct stat st;
    if (!IsAbsolute(home) || stat(home.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return {};
    const std::string cache = home + "/.cache";
    mkdir(cache.c_str(), 0700);
    const std::string own = cache + "/vorrim-rozi";
    return MakePrivateFolder(own, places.uid) ? own : std::string();
}

std::string ReceiverSlotFolder() {
    const char* forTests = std::getenv("VORRIM_ROZI_SLOT_FOLDER");
    if (forTests && *forTests)
        return IsPrivateFolder(forTests, geteuid()) ? forTests : std::string();
    SlotFolderPlaces places;
    places.uid = geteuid();
    places.home = HomeOfUser(places.uid);
    return ReceiverSlotFolder(places);
}

SlotMarker TakeSlotMarker(const std::string& folder, const std::string& name, int& heldFd) {
    heldFd = -1;
    if (folder.empty())
        return SlotMarker::NoMarker;
    const int dir = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0)
        return SlotMarker::NoMarker;
    const std::string file = name + ".lock";
    int fd = OpenOurFile(dir, file.c_str());
    // Only in a folder of ours is an entry of the wrong kind a leftover of
    // ours; elsewhere it may be another user's, and is left alone.
    struct stat st;
    if (fd < 0 && fstat(dir, &st) == 0 && IsPrivate(st, geteuid()))
        fd = ReplaceLeftover(dir, file.c_str());
    close(dir);
    if (fd < 0)
        return SlotMarker::NoMarker;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        heldFd = fd;
        return SlotMarker::Created;
    }
    const int err = errno;
    close(fd);
    return err == EWOULDBLOCK ? SlotMarker::Existed : SlotMarker::NoMarker;
}
