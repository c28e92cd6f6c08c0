/*
 * Finds the per-user folder for the receiver slot markers and takes a marker with an exclusive,
 * non-blocking flock on its lock file. The descriptor given back holds the slot until it is
 * closed.
 */
#include "meter/ReceiverSlot.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool IsFolder(const std::string& path) {
    struct stat st;
    return !path.empty() && path[0] == '/' && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Another user could otherwise make the folder first and see or take the
// slots: it must be a real folder of ours that nobody else can write to.
bool IsPrivateFolder(const std::string& path) {
    struct stat st;
    return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == geteuid() &&
           (st.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

} // namespace

std::string ReceiverSlotFolder() {
    // Only an absolute path to an existing folder is taken from the environment.
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && IsFolder(runtime))
        return runtime;
    const std::string own = "/tmp/vorrim-rozi-" + std::to_string(geteuid());
    // An existing folder is accepted only after the privacy check below.
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST)
        return {};
    return IsPrivateFolder(own) ? own : std::string();
}

SlotMarker TakeSlotMarker(const std::string& folder, const std::string& name, int& heldFd) {
    heldFd = -1;
    if (folder.empty())
        return SlotMarker::NoMarker;
    const std::string path = folder + "/" + name + ".lock";
    // O_NOFOLLOW makes the open fail on a symlink at the marker's name, so the result is NoMarker.
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return SlotMarker::NoMarker;
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
        heldFd = fd;
        return SlotMarker::Created;
    }
    const int err = errno;
    close(fd);
    // Only a lock held elsewhere means Existed; any other flock failure counts as NoMarker.
    return err == EWOULDBLOCK ? SlotMarker::Existed : SlotMarker::NoMarker;
}
