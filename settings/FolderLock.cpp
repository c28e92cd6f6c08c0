#include "settings/FolderLock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

namespace {

constexpr int kTries = 200;
constexpr long kPauseNs = 10'000'000; // 10 ms

} // namespace

FolderLock::FolderLock(const std::string& folder) {
    FFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (FFd < 0)
        return;
    // Not an endless wait: a copy stopped in the middle of a save must not
    // freeze the other one's close.
    for (int i = 0; i < kTries; ++i) {
        if (::flock(FFd, LOCK_EX | LOCK_NB) == 0) {
            FHeld = true;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR)
            return;
        const timespec pause{0, kPauseNs};
        ::nanosleep(&pause, nullptr);
    }
}

FolderLock::~FolderLock() {
    if (FFd >= 0)
        ::close(FFd);
}
