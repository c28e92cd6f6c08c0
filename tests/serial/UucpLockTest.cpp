// UUCP lock files of other serial programs: a live one makes the port "in use"
// and names its holder; a stale one, one of ours or one that does not read
// leaves the port free. The meter only reads them.
#include "link/UucpLock.h"
#include "link/PortaSeriale.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A folder of the test's own, removed with everything in it.
class Scratch {
public:
    Scratch() {
        char pattern[] = "/tmp/vr-uucp-XXXXXX";
        if (::mkdtemp(pattern))
            path_ = pattern;
    }
    ~Scratch() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    const std::string& Path() const { return path_; }

private:
    std::string path_;
};

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// Another program that holds a port: a child process named uucp-holder,
// alive until the object goes.
class Holder {
public:
    Holder() {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_NAME, "uucp-holder");
            [[maybe_unused]] const ssize_t n = ::write(ready[1], "x", 1);
            for (;;)
                pause();
        }
        char byte;
        [[maybe_unused]] const ssize_t n = ::read(ready[0], &byte, 1);
        ::close(ready[0]);
        ::close(ready[1]);
    }
    ~Holder() {
        if (pid_ > 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    pid_t Pid() const { return pid_; }

private:
    pid_t pid_ = -1;
};

// The pid of a process that has ended and been reaped.
pid_t EndedPid() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

std::string HeldBy(const std::string& name, long pid) {
    return " It is held by " + name + " (process " + std::to_string(pid) + ").";
}

std::string CommandOf(long pid) {
    std::string name;
    std::getline(std::ifstream("/proc/" + std::to_string(pid) + "/comm"), name);
    return name;
}

std::string Ascii10(long pid) {
    char text[16];
    std::snprintf(text, sizeof text, "%10ld\n", pid);
    return text;
}

std::string Binary(std::int32_t pid) {
    return std::string(reinterpret_cast<const char*>(&pid), sizeof pid);
}

TEST(UucpLock, ALiveHolderOfTheDeviceIsNamed) {
    const Holder holder;
    ASSERT_GT(holder.Pid(), 0);
    const long live = holder.Pid();
    const std::string held = HeldBy("uucp-holder", live);
    const pid_t ended = EndedPid();

    struct Case {
        const char* what;
        const char* lockName; // LCK..lockName; empty: no lock file
        std::string content;
        std::string expected;
        bool viaLink = false; // the port named by a link to the device
    };
    const Case cases[] = {
        {"no lock file", "", "", ""},
        {"ten ASCII characters and a newline", "ttyVR0", Ascii10(live), held},
        {"ASCII without padding", "ttyVR0", std::to_string(live) + "\n", held},
        {"ASCII without a newline", "ttyVR0", std::to_string(live), held},
        {"a binary int", "ttyVR0", Binary(static_cast<std::int32_t>(live)), held},
        {"named after the device a link leads to", "ttyVR0", Ascii10(live), held, true},
        {"named after the link", "link", Ascii10(live), held, true},
        {"pid 1, which may be another user's", "ttyVR0", Ascii10(1), HeldBy(CommandOf(1), 1)},
        {"a process that has ended", "ttyVR0", Ascii10(ended), ""},
        {"this process", "ttyVR0", Ascii10(getpid()), ""},
        {"pid 0", "ttyVR0", Ascii10(0), ""},
        {"a pid too large", "ttyVR0", "99999999999\n", ""},
        {"a negative pid", "ttyVR0", "-1\n", ""},
        {"not a number", "ttyVR0", "uucp\n", ""},
        {"an empty file", "ttyVR0", "", ""},
        {"another device's lock", "ttyVR1", Ascii10(live), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch lock, dev;
        const std::string device = dev.Path() + "/ttyVR0";
        WriteFile(device, "");
        const std::string link = dev.Path() + "/link";
        ASSERT_EQ(symlink(device.c_str(), link.c_str()), 0);
        if (c.lockName[0])
            WriteFile(lock.Path() + "/LCK.." + c.lockName, c.content);
        EXPECT_EQ(UucpLockHolder(c.viaLink ? link : device, lock.Path()), c.expected);
    }
}

// Open honours a lock file in the system's lock folder: the port is in use
// while its holder lives, and opens once the lock is stale.
TEST(UucpLock, OpenRefusesAPortALiveLockFileHolds) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Scratch root;
    const std::string name = "ttyVRuucp" + std::to_string(getpid());
    ASSERT_EQ(symlink(pty.slavePath().c_str(), (root.Path() + "/" + name).c_str()), 0);
    const std::string lockFile = "/var/lock/LCK.." + name;
    WriteFile(lockFile, "");
    if (access(lockFile.c_str(), W_OK) != 0)
        GTEST_SKIP() << "cannot write lock files in /var/lock here";
    struct Remove {
        std::string path;
        ~Remove() { std::remove(path.c_str()); }
    } removeLock{lockFile};

    const Holder holder;
    ASSERT_GT(holder.Pid(), 0);
    WriteFile(lockFile, Ascii10(holder.Pid()));
    TPortaSeriale port(root.Path(), root.Path());
    PortHandle handle = INVALID_HANDLE_VALUE;
    EXPECT_FALSE(port.Open(name, handle));
    EXPECT_EQ(port.OpenError(), LinkError::InUse);
    EXPECT_EQ(port.OpenFailure(),
              "The port is in use by another program." + HeldBy("uucp-holder", holder.Pid()));
    EXPECT_EQ(handle, INVALID_HANDLE_VALUE);

    WriteFile(lockFile, Ascii10(EndedPid()));
    ASSERT_TRUE(port.Open(name, handle)) << port.OpenFailure();
    port.Close(handle);
}

} // namespace
