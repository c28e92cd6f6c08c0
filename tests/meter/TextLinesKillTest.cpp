// A save killed at any moment leaves a whole file and a whole backup, and the
// next save clears what the killed one left.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "meter/TextLines.h"
#include "tests/meter/TempFolder.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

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

} // namespace
