// The reasons a failed open gives that tell the user what to do: the group
// that a device needs, and the program that holds a port.
#include "link/PortaSeriale.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <csignal>
#include <grp.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A child process: runs body, which writes its finding to the pipe, and
// waits until the test is done with it.
class Child {
public:
    // Runs body in a forked child over two pipes. The child sends its finding and closes its write
    // end, so Said in the test sees end of file. It then blocks reading toChild_ until the
    // destructor closes the other end, which keeps whatever body opened alive while the test
    // checks it. If a pipe or fork fails, pid_ stays at or below zero and the destructor does
    // nothing.
    template <typename Body> explicit Child(Body body) {
        if (pipe(toTest_) != 0 || pipe(toChild_) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            ::close(toTest_[0]);
            ::close(toChild_[1]);
            // Runs only in the child, after each side has closed the pipe ends it does not use.
            const std::string said = body();
            [[maybe_unused]] const ssize_t n = ::write(toTest_[1], said.data(), said.size());
            ::close(toTest_[1]);
            char byte;
            // Returns only when the test closes toChild_[1], so the child outlives the test's
            // checks.
            [[maybe_unused]] const ssize_t m = ::read(toChild_[0], &byte, 1);
            // Using _exit means the child runs none of the inherited exit handlers or static
            // destructors.
            _exit(0);
        }
        ::close(toTest_[1]);
        ::close(toChild_[0]);
    }
    // Closing toChild_[1] ends the child's blocking read, and waitpid reaps it.
    ~Child() {
        if (pid_ <= 0)
            return;
        ::close(toChild_[1]);
        ::close(toTest_[0]);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    pid_t Pid() const { return pid_; }
    // What the body said, once it has said it all.
    std::string Said() {
        std::string text;
        char buffer[512];
        ssize_t n;
        // Ends at end of file, which needs both the child's and this process's write ends closed.
        // The constructor closed this process's end.
        while ((n = ::read(toTest_[0], buffer, sizeof buffer)) > 0)
            text.append(buffer, static_cast<size_t>(n));
        return text;
    }

private:
    pid_t pid_ = -1;
    int toTest_[2] = {-1, -1};
    int toChild_[2] = {-1, -1};
};

TEST(OpenFailure, PortHeldByAnotherProgramNamesIt) {
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    Child holder([&] {
        // The expected failure text quotes this process name.
        prctl(PR_SET_NAME, "console-holder");
        TPortaSeriale port;
        PortHandle handle = INVALID_HANDLE_VALUE;
        return std::string(port.Open(pty.slavePath(), handle) ? "held" : port.OpenFailure());
    });
    ASSERT_GT(holder.Pid(), 0);
    ASSERT_EQ(holder.Said(), "held");

    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
    // The child still holds the slave, so this second open must fail.
    EXPECT_FALSE(port.Open(pty.slavePath(), handle));
    EXPECT_EQ(port.OpenFailure(), "The port is in use by another program. It is held by "
                                  "console-holder (process " +
                                      std::to_string(holder.Pid()) + ").");
}

TEST(OpenFailure, DeviceTheUserMayNotOpenNamesItsGroup) {
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to hand the device to another group and drop to nobody";
    const struct group* dialout = getgrnam("dialout");
    if (!dialout)
        GTEST_SKIP() << "no dialout group here";
    PtyPair pty;
    ASSERT_TRUE(pty.ok());
    // Only root and members of dialout may open the slave now.
    ASSERT_EQ(chown(pty.slavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(chmod(pty.slavePath().c_str(), 0660), 0);

    Child user([&] {
        // The gid is dropped before the uid, because once the uid is 65534 the process could no
        // longer change its gid.
        if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0)
            return std::string("could not drop to nobody");
        TPortaSeriale port;
        PortHandle handle = INVALID_HANDLE_VALUE;
        return std::string(port.Open(pty.slavePath(), handle) ? "opened" : port.OpenFailure());
    });
    ASSERT_GT(user.Pid(), 0);
    EXPECT_EQ(user.Said(), "Permission denied. Serial devices need membership of the dialout "
                           "group (sudo usermod -aG dialout $USER, then log in again).");
}

} // namespace
