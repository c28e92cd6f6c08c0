// A save killed at any moment leaves a whole file and a whole backup, and the
// next save clears what the killed one left.
//
// To kill a save at a chosen step, this executable puts its own rename in
// front of the C library's: a definition in the executable wins for the
// meter code, which is linked in statically, and it passes every call on.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <dlfcn.h>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "settings/DurableReplace.h"
#include "settings/TextLines.h"
#include "tests/meter/TempFolder.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// The process kills itself at this rename call (counted from 1); 0: never.
int KillAtRename = 0;
int Renames = 0;

} // namespace

extern "C" int rename(const char* from, const char* to) noexcept {
    if (KillAtRename > 0 && ++Renames == KillAtRename)
        ::raise(SIGKILL);
    using Real = int (*)(const char*, const char*);
    static const Real real = reinterpret_cast<Real>(dlsym(RTLD_NEXT, "rename"));
    return real(from, to);
}

namespace {

const int kRounds = 200;

bool Save(const Lines& lines) {
    return SaveTextLinesWithBackup("f.txt", "f.bak", lines);
}

// Forks a child that saves the two texts by turns until it is killed; returns
// once it is about to start.
pid_t StartSaving(const Lines& first, const Lines& second) {
    int ready[2];
    if (::pipe(ready) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        if (::write(ready[1], "r", 1) != 1)
            ::_exit(1);
        for (unsigned i = 0;; ++i)
            Save(i % 2 == 0 ? first : second);
    }
    ::close(ready[1]);
    char c;
    while (::read(ready[0], &c, 1) < 0 && errno == EINTR) {
    }
    ::close(ready[0]);
    return child;
}

TEST(SaveTextLinesWithBackup, KilledAtAnyMomentLeavesWholeFiles) {
    TempFolder folder;
    const Lines shortLines = {"ComCat1=COM11;", "AvgOn=0;"};
    const Lines longLines(300, "SmeterTop=20; a longer line that makes the file take many writes");
    const std::string shortText = EncodeTextLines(shortLines);
    const std::string longText = EncodeTextLines(longLines);
    const auto whole = [&](const std::string& bytes) {
        return bytes == shortText || bytes == longText;
    };
    WriteBytes("f.txt", shortText);
    ASSERT_TRUE(Save(longLines)); // from here on a backup is there

    const unsigned seed = std::random_device{}();
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> delayUs(200, 3000);
    for (int round = 0; round < kRounds && !HasFailure(); ++round) {
        SCOPED_TRACE("round " + std::to_string(round) + ", seed " + std::to_string(seed));
        const bool shortFirst = round % 2 == 0;
        const pid_t child =
            StartSaving(shortFirst ? shortLines : longLines, shortFirst ? longLines : shortLines);
        ASSERT_GT(child, 0);
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(random)));
        ::kill(child, SIGKILL);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);

        EXPECT_TRUE(whole(ReadBytes("f.txt")));
        EXPECT_TRUE(fs::is_regular_file("f.bak"));
        EXPECT_TRUE(whole(ReadBytes("f.bak")));

        ASSERT_TRUE(Save(shortFirst ? longLines : shortLines));
        std::vector<std::string> stray;
        for (const auto& entry : fs::directory_iterator("."))
            if (entry.path().filename() != "f.txt" && entry.path().filename() != "f.bak")
                stray.push_back(entry.path().filename());
        EXPECT_TRUE(stray.empty()) << stray.front();
    }
}

// A save killed right before each of its renames leaves the old file, with a
// backup of it or the backup from before; never the new file without a
// backup of the old one.
TEST(SaveTextLinesWithBackup, KilledAtEachRenameKeepsTheOldTextSomewhere) {
    for (int at = 1; at <= 3; ++at) {
        SCOPED_TRACE("killed at rename " + std::to_string(at));
        TempFolder folder;
        WriteBytes("f.txt", "older\r\n");
        ASSERT_TRUE(Save({"old"}));
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            KillAtRename = at;
            ::_exit(Save({"new"}) ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        const bool killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        EXPECT_TRUE(killed || (WIFEXITED(status) && WEXITSTATUS(status) == 0));

        const std::string file = ReadBytes("f.txt");
        const std::string backup = ReadBytes("f.bak");
        if (file == "new\r\n") {
            EXPECT_EQ(backup, "old\r\n");
        } else {
            EXPECT_EQ(file, "old\r\n");
            EXPECT_TRUE(backup == "old\r\n" || backup == "older\r\n") << backup;
        }
        if (!killed)
            break; // the save had fewer renames
    }
}

} // namespace
