#include "settings/TemporaryFile.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <string_view>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

std::string FolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

namespace {

// The leading dot and the suffix make names that no user file has, so the
// clean-up after a stopped save cannot take one of the user's.
const std::string_view kTemporarySuffix = ".vr-tmp";
constexpr size_t kRandomLetters = 6;

bool IsLetterOrDigit(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
}

std::string TemporaryNameBeside(const std::string& path) {
    static const char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    unsigned char random[kRandomLetters];
    if (::getrandom(random, sizeof random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof random)) {
        // No random source yet: the clock and the process differ between
        // tries, and a name that is taken anyway is tried again.
        timespec now{};
        ::clock_gettime(CLOCK_REALTIME, &now);
        uint64_t mix = static_cast<uint64_t>(now.tv_nsec) * 0x9E3779B97F4A7C15u ^
                       static_cast<uint64_t>(::getpid()) << 32 ^ static_cast<uint64_t>(now.tv_sec);
        for (unsigned char& r : random) {
            r = static_cast<unsigned char>(mix);
            mix = mix >> 8 | mix << 56;
        }
    }
    std::string name = "." + NameOf(path) + ".";
    for (const unsigned char r : random)
        name += kLetters[r % (sizeof kLetters - 1)];
    name += kTemporarySuffix;
    return FolderOf(path) + "/" + name;
}

bool IsTemporaryNameOf(const std::string& name, const std::string& base) {
    const size_t letters = 1 + base.size() + 1;
    if (name.size() != letters + kRandomLetters + kTemporarySuffix.size() || name[0] != '.' ||
        name.compare(1, base.size(), base) != 0 || name[letters - 1] != '.' ||
        name.compare(letters + kRandomLetters, std::string::npos, kTemporarySuffix) != 0)
        return false;
    return std::all_of(name.begin() + letters, name.begin() + letters + kRandomLetters,
                       IsLetterOrDigit);
}

// Makes an entry under a new temporary name beside path: make(name) is tried
// with fresh names while the name it got is taken. On false errno tells why.
template <typename Make>
bool MakeTemporary(const std::string& beside, std::string& name, Make make) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = TemporaryNameBeside(beside);
        if (make(name))
            return true;
        if (errno != EEXIST)
            break;
    }
    name.clear();
    return false;
}

// Takes the lock of a temporary name on fd, opened on the name just made. A
// clean-up that took the name's file away before the lock was held leaves
// the name to another file or to none: then false with EEXIST, so that a
// fresh name is tried.
bool LockMadeName(int fd, const std::string& name) {
    struct stat held {};
    struct stat named {};
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &held) == 0 &&
        ::lstat(name.c_str(), &named) == 0 && held.st_dev == named.st_dev &&
        held.st_ino == named.st_ino)
        return true;
    errno = EEXIST;
    return false;
}

void CloseIfOpen(int& fd) {
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

// A leftover that we cannot open to test its lock (no read or write bit) is
// taken as a stopped save's once it is this old.
constexpr time_t kUnopenableLeftoverSeconds = 60;

// Removes the temporary file name in dirFd unless a save that runs holds it.
void RemoveUnlessHeld(int dirFd, const std::string& name, const struct stat& st) {
    int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        fd = ::openat(dirFd, name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0) {
        if (::time(nullptr) - st.st_mtime >= kUnopenableLeftoverSeconds)
            ::unlinkat(dirFd, name.c_str(), 0);
        return;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
        ::unlinkat(dirFd, name.c_str(), 0);
    ::close(fd);
}

} // namespace

TemporaryFile::~TemporaryFile() {
    CloseIfOpen(FFd);
    if (!FPath.empty())
        ::unlink(FPath.c_str());
    CloseIfOpen(FLock);
}

bool TemporaryFile::Create(const std::string& beside) {
    return MakeTemporary(beside, FPath, [this](const std::string& name) {
        FFd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
        if (FFd < 0)
            return false;
        // The lock belongs to the open file, which the copy keeps open after
        // Finish closed the one we write with.
        if (LockMadeName(FFd, name) && (FLock = ::dup(FFd)) >= 0)
            return true;
        const int error = errno;
        CloseIfOpen(FFd);
        errno = error;
        return false;
    });
}

void TemporaryFile::TakeOwnerAndMode(const struct stat& of) {
    [[maybe_unused]] const int owned = ::fchown(FFd, of.st_uid, of.st_gid);
    ::fchmod(FFd, of.st_mode & 07777);
}

bool TemporaryFile::Finish() {
    bool ok = ::fsync(FFd) == 0;
    ok = (::close(FFd) == 0) && ok;
    FFd = -1;
    return ok;
}

bool TemporaryFile::RenameTo(const std::string& path) {
    if (::rename(FPath.c_str(), path.c_str()) != 0)
        return false;
    FPath.clear();
    CloseIfOpen(FLock);
    return true;
}

TemporaryLink::~TemporaryLink() {
    Remove();
}

bool TemporaryLink::Make(const std::string& of) {
    return MakeTemporary(of, FPath, [this, &of](const std::string& name) {
        if (::link(of.c_str(), name.c_str()) != 0)
            return false;
        // A file we can open neither way goes unlocked, as saves before the
        // lock kept it.
        FLock = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (FLock < 0)
            FLock = ::open(name.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (FLock < 0 || LockMadeName(FLock, name))
            return true;
        CloseIfOpen(FLock);
        return false;
    });
}

bool TemporaryLink::RenameTo(const std::string& path) {
    if (FPath.empty() || ::rename(FPath.c_str(), path.c_str()) != 0)
        return false;
    FPath.clear();
    CloseIfOpen(FLock);
    return true;
}

void TemporaryLink::Remove() {
    if (!FPath.empty())
        ::unlink(FPath.c_str());
    FPath.clear();
    CloseIfOpen(FLock);
}

// Removes what saves that were stopped midway left beside path: regular files
// of ours with temporary names. Links, folders, other users' files and other
// names stay.
void RemoveLeftoverTemporaryFiles(const std::string& path) {
    const std::string base = NameOf(path);
    if (base.empty())
        return;
    DIR* dir = ::opendir(FolderOf(path).c_str());
    if (!dir)
        return;
    const int dirFd = ::dirfd(dir);
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(dir))
        if (IsTemporaryNameOf(entry->d_name, base))
            names.push_back(entry->d_name);
    for (const std::string& name : names) {
        struct stat st {};
        if (::fstatat(dirFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_uid == ::geteuid())
            RemoveUnlessHeld(dirFd, name, st);
    }
    ::closedir(dir);
}
