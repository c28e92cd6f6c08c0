// Receiver slots: one lock file per slot, held for the life of the process and
// freed however it ends; the first free slot decides the receiver, and a third
// copy ends. The folder of the lock files is private to the user.
#include "meter/ReceiverSlot.h"
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

const char* const kSlot1 = "VorrimRoziMirtavel1";

TEST(ReceiverSlot, MarkerIsHeldUntilItsDescriptorCloses) {
    ScratchFolder folder;
    int held = -1;
    ASSERT_EQ(TakeSlotMarker(folder.Path(), kSlot1, held), SlotMarker::Created);
    ASSERT_GE(held, 0);
    for (int again = 0; again < 2; ++again) {
        int fd = 99;
        EXPECT_EQ(TakeSlotMarker(folder.Path(), kSlot1, fd), SlotMarker::Existed);
        EXPECT_EQ(fd, -1);
    }
    int other = -1;
    EXPECT_EQ(TakeSlotMarker(folder.Path(), "VorrimRoziMirtavel2", other), SlotMarker::Created);

    close(held);
    EXPECT_EQ(TakeSlotMarker(folder.Path(), kSlot1, held), SlotMarker::Created);
    close(held);
    close(other);

    for (const std::string& nowhere : {std::string(), folder.Path() + "/missing"}) {
        int fd = 99;
        EXPECT_EQ(TakeSlotMarker(nowhere, kSlot1, fd), SlotMarker::NoMarker) << nowhere;
        EXPECT_EQ(fd, -1);
    }
}

class ReceiverSlotCopies : public testing::Test {
protected:
    void SetUp() override {
        WriteBytes("ConfigVorrim-Rozi.txt", "ComCat1=/nonexistent/tty;\r\nColorBackground=1;\r\n"
                                            "SmeterTop=20;\r\nSmeterLeft=20;\r\n"
                                            "TimerInterval=20;\r\nAvgOn=0;\r\nAvgType=1;\r\n"
                                            "AutoSynch=1;\r\n");
    }
    std::unique_ptr<ProbeCore> NewCopy() {
        auto core = std::make_unique<ProbeCore>();
        core->FormCreate(slots.Path());
        return core;
    }

    TempFolder folder;
    ScratchFolder slots;
};

TEST_F(ReceiverSlotCopies, ThirdCopyEndsAtStartUp) {
    const auto first = NewCopy();
    const auto second = NewCopy();
    const auto third = NewCopy();

    EXPECT_EQ(first->FRxNumber, 1);
    EXPECT_EQ(second->FRxNumber, 2);
    EXPECT_EQ(third->FRxNumber, 2);
    EXPECT_FALSE(first->Terminated());
    EXPECT_FALSE(second->Terminated());
    EXPECT_TRUE(third->Terminated());
    EXPECT_EQ(first->Count("quit") + second->Count("quit"), 0);
    EXPECT_EQ(third->Count("quit"), 1);

    // The rest of its start-up still runs, but it never polls.
    third->FormShow();
    EXPECT_EQ(third->Count("autostart on"), 0);
    third->TimerAutoStartTimer();
    EXPECT_FALSE(third->FSynchOn);
    EXPECT_TRUE(third->errorBoxes.empty());
}

TEST_F(ReceiverSlotCopies, NewCopyTakesTheSlotThatWasFreed) {
    for (const int freed : {1, 2}) {
        SCOPED_TRACE("slot " + std::to_string(freed) + " freed");
        auto first = NewCopy();
        auto second = NewCopy();
        (freed == 1 ? first : second).reset();
        EXPECT_EQ(NewCopy()->FRxNumber, freed);
    }
}

// A marker that cannot be made at all counts as a free slot.
TEST_F(ReceiverSlotCopies, MarkerThatCannotBeMadeCountsAsFree) {
    for (const std::string& nowhere : {std::string(), slots.Path() + "/missing"}) {
        SCOPED_TRACE("slot folder '" + nowhere + "'");
        ProbeCore first, second;
        first.FormCreate(nowhere);
        second.FormCreate(nowhere);
        EXPECT_EQ(first.FRxNumber, 1);
        EXPECT_EQ(second.FRxNumber, 1);
        EXPECT_FALSE(first.Terminated() || second.Terminated());
    }

    // Slot 1 taken, slot 2's marker blocked by a folder of its name.
    ASSERT_EQ(mkdir((slots.Path() + "/VorrimRoziMirtavel2.lock").c_str(), 0700), 0);
    const auto first = NewCopy();
    const auto second = NewCopy();
    const auto third = NewCopy();
    EXPECT_EQ(second->FRxNumber, 2);
    EXPECT_EQ(third->FRxNumber, 2);
    EXPECT_FALSE(second->Terminated() || third->Terminated());
}

// A child process that is killed and reaped when the test ends, however it ends.
struct Child {
    pid_t pid = fork();
    ~Child() {
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
};

TEST_F(ReceiverSlotCopies, HolderKilledWithSigkillFreesItsSlot) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    Child holder;
    ASSERT_GE(holder.pid, 0);
    if (holder.pid == 0) {
        int held = -1;
        const char taken = TakeSlotMarker(slots.Path(), kSlot1, held) == SlotMarker::Created;
        (void)!write(ready[1], &taken, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char taken = 0;
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    close(ready[0]);
    ASSERT_TRUE(taken);

    EXPECT_EQ(NewCopy()->FRxNumber, 2);
    kill(holder.pid, SIGKILL);
    ASSERT_EQ(waitpid(holder.pid, nullptr, 0), holder.pid);
    holder.pid = -1;
    EXPECT_EQ(NewCopy()->FRxNumber, 1);
}

class EnvVar {
public:
    explicit EnvVar(const char* name) : name_(name) {
        if (const char* value = std::getenv(name))
            old_ = value;
    }
    ~EnvVar() {
        if (old_.empty())
            unsetenv(name_);
        else
            setenv(name_, old_.c_str(), 1);
    }
    void Set(const std::string& value) { setenv(name_, value.c_str(), 1); }
    void Unset() { unsetenv(name_); }

private:
    const char* name_;
    std::string old_;
};

std::string OwnTmpFolder() {
    return "/tmp/vorrim-rozi-" + std::to_string(geteuid());
}

TEST(ReceiverSlotFolder, RuntimeFolderOrElseAPrivateFolderUnderTmp) {
    EnvVar runtime("XDG_RUNTIME_DIR");
    ScratchFolder scratch;
    runtime.Set(scratch.Path());
    EXPECT_EQ(ReceiverSlotFolder(), scratch.Path());

    WriteBytes(scratch.Path() + "/file", "");
    for (const std::string& unusable : {std::string(), std::string("relative"),
                                        scratch.Path() + "/file", scratch.Path() + "/missing"}) {
        SCOPED_TRACE("XDG_RUNTIME_DIR=" + unusable);
        runtime.Set(unusable);
        EXPECT_EQ(ReceiverSlotFolder(), OwnTmpFolder());
    }
    runtime.Unset();
    EXPECT_EQ(ReceiverSlotFolder(), OwnTmpFolder());
    struct stat st;
    ASSERT_EQ(lstat(OwnTmpFolder().c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, geteuid());
    EXPECT_EQ(st.st_mode & 07777, 0700u);
}

// Run in a child with its own mount namespace and an empty /tmp, so that the
// user's real folder is never touched. Exit status: 0 all right, 77 no
// namespace to be had here, n > 0 the case that failed.
int CheckTmpFolderCases() {
    const uid_t uid = geteuid();
    if (uid == 0 ? unshare(CLONE_NEWNS) != 0 : unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0)
        return 77;
    if (uid != 0) {
        const std::string map = std::to_string(uid) + " " + std::to_string(uid) + " 1";
        const int fd = open("/proc/self/uid_map", O_WRONLY);
        if (fd < 0 || write(fd, map.data(), map.size()) != static_cast<ssize_t>(map.size()))
            return 77;
        close(fd);
    }
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("tmpfs", "/tmp", "tmpfs", 0, nullptr) != 0)
        return 77;
    unsetenv("XDG_RUNTIME_DIR");

    const std::string own = OwnTmpFolder();
    struct Case {
        const char* what;
        bool accepted;
    };
    const Case cases[] = {
        {"0700", true}, {"0777", false}, {"0770", false}, {"link", false}, {"file", false}};
    int number = 0;
    for (const Case& c : cases) {
        ++number;
        const std::string what = c.what;
        if (what == "link") {
            mkdir("/tmp/real", 0700);
            if (symlink("/tmp/real", own.c_str()) != 0)
                return number;
        } else if (what == "file") {
            close(open(own.c_str(), O_CREAT | O_WRONLY, 0600));
        } else if (mkdir(own.c_str(), 0700) != 0 ||
                   chmod(own.c_str(), static_cast<mode_t>(std::stoi(what, nullptr, 8))) != 0) {
            return number;
        }
        if (ReceiverSlotFolder() != (c.accepted ? own : std::string()))
            return number;
        if (remove(own.c_str()) != 0)
            return number;
    }
    // Missing: made private.
    struct stat st;
    if (ReceiverSlotFolder() != own || lstat(own.c_str(), &st) != 0 || (st.st_mode & 07777) != 0700)
        return ++number;
    return 0;
}

TEST(ReceiverSlotFolder, RefusesATmpFolderThatIsNotPrivate) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        _exit(CheckTmpFolderCases());
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 77)
        GTEST_SKIP() << "no private mount namespace can be made here";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "case " << WEXITSTATUS(status) << " failed";
}

} // namespace
