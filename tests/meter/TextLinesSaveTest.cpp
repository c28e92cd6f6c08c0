// SaveTextLinesWithBackup where the save fails, goes through a link, is
// refused, or follows a save that was stopped midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <set>
#include <string>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "meter/TextLines.h"
#include "tests/meter/TempFolder.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

namespace {

bool Save(const Lines& lines, const std::string& backup = "f.bak") {
    return SaveTextLinesWithBackup("f.txt", backup, lines);
}

// The bytes of a regular file; anything else (a FIFO would block) is named.
std::string FileBytes(const std::string& path) {
    if (!fs::is_regular_file(fs::symlink_status(path)))
        return "<not a regular file>";
    return ReadBytes(path);
}

Names NamesIn(const std::string& folder) {
    Names names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.insert(entry.path().filename());
    return names;
}

// Sets the immutable attribute of a file for the life of the object, where
// the file system and our rights allow it: nothing may then replace, move or
// link the file, so a save of it fails at the last step.
class ImmutableFile {
public:
    explicit ImmutableFile(const char* path) : fd_(::open(path, O_RDONLY | O_CLOEXEC)) {
        if (fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0) {
            int immutable = flags_ | FS_IMMUTABLE_FL;
            set_ = ::ioctl(fd_, FS_IOC_SETFLAGS, &immutable) == 0;
        }
    }
    ~ImmutableFile() {
        if (set_)
            ::ioctl(fd_, FS_IOC_SETFLAGS, &flags_);
        if (fd_ >= 0)
            ::close(fd_);
    }
    ImmutableFile(const ImmutableFile&) = delete;
    ImmutableFile& operator=(const ImmutableFile&) = delete;

    bool Set() const { return set_; }

private:
    int fd_;
    int flags_ = 0;
    bool set_ = false;
};

// A save that fails at any step leaves the file and the backup as they were
// and no temporary file.
class FailedSaveTest : public testing::Test {
protected:
    void SetUp() override {
        WriteBytes("f.txt", "old\r\n");
        ASSERT_TRUE(Save({"new"}));
    }

    void ExpectNothingChanged() {
        EXPECT_EQ(ReadBytes("f.txt"), "new\r\n");
        EXPECT_EQ(ReadBytes("f.bak"), "old\r\n");
        EXPECT_EQ(NamesIn("."), (Names{"f.bak", "f.txt"}));
    }

    TempFolder folder;
};

TEST_F(FailedSaveTest, FileThatCannotBeReplacedKeepsTheBackup) {
    ImmutableFile immutable("f.txt");
    if (!immutable.Set())
        GTEST_SKIP() << "the immutable attribute cannot be set here";
    EXPECT_FALSE(Save({"newer"}));
    ExpectNothingChanged();
}

TEST_F(FailedSaveTest, BackupCopyThatCannotBeWrittenStopsTheSave) {
    EXPECT_FALSE(Save({"newer"}, "no-such-folder/f.bak"));
    ExpectNothingChanged();
}

// A link at the file's place: the file it leads to gets the new text, the link
// stays, and the backup is a file of its own with the old bytes.
struct LinkCase {
    const char* name;
    void (*make)(); // links f.txt to real/settings.txt
};

void PrintTo(const LinkCase& c, std::ostream* os) {
    *os << c.name;
}

const LinkCase kLinkCases[] = {
    {"RelativeLinkIntoAFolder", [] { fs::create_symlink("real/settings.txt", "f.txt"); }},
    {"AbsoluteLink", [] { fs::create_symlink(fs::absolute("real/settings.txt"), "f.txt"); }},
    {"LinkToALink",
     [] {
         fs::create_symlink("real/settings.txt", "middle.txt");
         fs::create_symlink("middle.txt", "f.txt");
     }},
};

class SaveThroughLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(SaveThroughLinkTest, ReplacesWhatTheLinkLeadsTo) {
    TempFolder folder;
    fs::create_directory("real");
    WriteBytes("real/settings.txt", "old\r\n");
    ::chmod("real/settings.txt", 0640);
    WriteBytes("real/settings.txt.Ab9xYz", "left by a stopped save");
    GetParam().make();
    const fs::path link = fs::read_symlink("f.txt");
    const Names namesBefore = NamesIn(".");

    ASSERT_TRUE(Save({"new"}));

    EXPECT_EQ(fs::read_symlink("f.txt"), link);
    EXPECT_EQ(ReadBytes("real/settings.txt"), "new\r\n");
    EXPECT_EQ(fs::status("real/settings.txt").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(FileBytes("f.bak"), "old\r\n");
    EXPECT_EQ(NamesIn("real"), Names{"settings.txt"});
    Names withBackup = namesBefore;
    withBackup.insert("f.bak");
    EXPECT_EQ(NamesIn("."), withBackup);
}

INSTANTIATE_TEST_SUITE_P(Cases, SaveThroughLinkTest, testing::ValuesIn(kLinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                             return info.param.name;
                         });

// What stands at the file's place and is not to be replaced: the save fails
// and leaves it, the backup and the folder as they were.
struct RefusedCase {
    const char* name;
    void (*make)();
};

void PrintTo(const RefusedCase& c, std::ostream* os) {
    *os << c.name;
}

void MakeFile(mode_t mode) {
    WriteBytes("f.txt", "old\r\n");
    ::chmod("f.txt", mode);
}

const RefusedCase kRefusedCases[] = {
    // Read-only: no write permission for us, and as root no write bit at all.
    {"ReadOnly0444", [] { MakeFile(0444); }},
    {"ReadOnly0400", [] { MakeFile(0400); }},
    {"ReadOnly0555", [] { MakeFile(0555); }},
    {"Fifo", [] { ::mkfifo("f.txt", 0644); }},
    {"Folder",
     [] {
         fs::create_directory("f.txt");
         WriteBytes("f.txt/inside", "x");
     }},
    {"DanglingLink", [] { fs::create_symlink("nowhere.txt", "f.txt"); }},
};

class RefusedSaveTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSaveTest, LeavesEverythingAsItWas) {
    TempFolder folder;
    WriteBytes("f.bak", "older\r\n");
    GetParam().make();
    struct stat before {};
    ASSERT_EQ(::lstat("f.txt", &before), 0);
    const Names namesBefore = NamesIn(".");

    EXPECT_FALSE(Save({"new"}));

    struct stat after {};
    ASSERT_EQ(::lstat("f.txt", &after), 0);
    EXPECT_EQ(after.st_mode, before.st_mode);
    EXPECT_EQ(after.st_ino, before.st_ino);
    if (S_ISREG(after.st_mode)) {
        EXPECT_EQ(FileBytes("f.txt"), "old\r\n");
    }
    EXPECT_EQ(FileBytes("f.bak"), "older\r\n");
    EXPECT_EQ(NamesIn("."), namesBefore);
}

INSTANTIATE_TEST_SUITE_P(Cases, RefusedSaveTest, testing::ValuesIn(kRefusedCases),
                         [](const testing::TestParamInfo<RefusedCase>& info) {
                             return info.param.name;
                         });

// Entries beside the file before a save, and whether the save removes them as
// the leftovers of a stopped save.
struct Entry {
    const char* name;
    void (*make)(const char* name);
    bool removed;
};

void RegularFile(const char* name) {
    WriteBytes(name, "x");
}

const Entry kEntries[] = {
    {"f.txt.Ab9xYz", RegularFile, true},
    {"f.txt.000000", RegularFile, true},
    {"f.bak.zZ8qQ1", RegularFile, true},
    {"f.txt.Ab9xY", RegularFile, false},   // 5 characters
    {"f.txt.Ab9xYz7", RegularFile, false}, // 7 characters
    {"f.txt.Ab-xYz", RegularFile, false},
    {"f.txt.Ab.xYz", RegularFile, false},
    {"f.txtXAb9xYz", RegularFile, false},
    {"g.txt.Ab9xYz", RegularFile, false},
    {"xf.txt.Ab9xYz", RegularFile, false},
    {"f.txt.Folder", [](const char* name) { fs::create_directory(name); }, false},
    {"f.txt.LinkTo",
     [](const char* name) {
         WriteBytes("kept.txt", "x");
         fs::create_symlink("kept.txt", name);
     },
     false},
};

TEST(SaveTextLinesWithBackup, RemovesOnlyLeftoversOfStoppedSaves) {
    TempFolder folder;
    WriteBytes("f.txt", "old\r\n");
    for (const Entry& entry : kEntries)
        entry.make(entry.name);
    // Another user's file of the same form is not ours to remove; only root
    // can make one here.
    const bool othersFile = ::geteuid() == 0;
    if (othersFile) {
        WriteBytes("f.txt.Others", "x");
        ASSERT_EQ(::chown("f.txt.Others", 12345, 12345), 0);
    }

    ASSERT_TRUE(Save({"new"}));

    for (const Entry& entry : kEntries)
        EXPECT_NE(fs::exists(fs::symlink_status(entry.name)), entry.removed) << entry.name;
    EXPECT_TRUE(fs::exists("kept.txt"));
    if (othersFile) {
        EXPECT_TRUE(fs::exists("f.txt.Others"));
    }
    EXPECT_EQ(ReadBytes("f.txt"), "new\r\n");
    EXPECT_EQ(ReadBytes("f.bak"), "old\r\n");
}

} // namespace
