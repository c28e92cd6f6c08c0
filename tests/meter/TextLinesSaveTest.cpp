// SaveTextLinesWithBackup where the save fails, goes through a link, meets a
// file of another owner or with hard links, is refused, or follows a save
// that was stopped midway.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <filesystem>
#include <linux/fs.h>
#include <set>
#include <string>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "settings/DurableReplace.h"
#include "settings/TextLines.h"
#include "tests/meter/TempFolder.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;
using Names = std::set<std::string>;

namespace {

bool Save(const Lines& lines, const std::string& backup = "f.bak", std::string* whyNot = nullptr) {
    return SaveTextLinesWithBackup("f.txt", backup, lines, whyNot);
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
// and no temporary file, and says why.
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
    std::string whyNot;
};

// The backup is in place before the file is replaced; when the file then
// refuses, the backup that was there before comes back.
TEST_F(FailedSaveTest, FileThatCannotBeReplacedKeepsTheBackup) {
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "written in place" : "replaced by rename");
        if (hardLinked) {
            ASSERT_EQ(::link("f.txt", "other.txt"), 0);
        }
        {
            ImmutableFile immutable("f.txt");
            if (!immutable.Set())
                GTEST_SKIP() << "the immutable attribute cannot be set here";
            EXPECT_FALSE(Save({"newer"}, "f.bak", &whyNot));
        }
        ::unlink("other.txt");
        EXPECT_EQ(whyNot, hardLinked ? "It cannot be written: Operation not permitted."
                                     : "It cannot be replaced: Operation not permitted.");
        ExpectNothingChanged();
    }
}

TEST_F(FailedSaveTest, BackupCopyThatCannotBeWrittenStopsTheSave) {
    EXPECT_FALSE(Save({"newer"}, "no-such-folder/f.bak", &whyNot));
    EXPECT_EQ(whyNot, "Its backup f.bak cannot be written: No such file or directory.");
    ExpectNothingChanged();
}

// A text the disk has no room for stops the save before the file changes,
// also where it is written in place. The file size limit stands in for a
// full disk and stops root too; it lets the 5 bytes of the backup through,
// not the 7 of the new text.
TEST_F(FailedSaveTest, NoRoomForTheNewText) {
    for (const bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "written in place" : "replaced by rename");
        if (hardLinked) {
            ASSERT_EQ(::link("f.txt", "other.txt"), 0);
        }
        struct rlimit old {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = old;
        small.rlim_cur = 6;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        const bool saved = Save({"newer"}, "f.bak", &whyNot);
        ::setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        ::unlink("other.txt");
        EXPECT_FALSE(saved);
        EXPECT_EQ(whyNot, "It cannot be written: File too large.");
        ExpectNothingChanged();
    }
}

// Without a backup before, none is left by the failed save.
TEST(SaveTextLinesWithBackup, FileThatCannotBeReplacedLeavesNoBackup) {
    TempFolder folder;
    WriteBytes("f.txt", "old\r\n");
    ImmutableFile immutable("f.txt");
    if (!immutable.Set())
        GTEST_SKIP() << "the immutable attribute cannot be set here";
    EXPECT_FALSE(Save({"new"}));
    EXPECT_EQ(NamesIn("."), Names{"f.txt"});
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
    WriteBytes("real/.settings.txt.Ab9xYz.vr-tmp", "left by a stopped save");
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

// A save keeps the file's owner, group and permission bits, also for the
// backup: root saving in a user's folder leaves the file to the user.
TEST(SaveTextLinesWithBackup, KeepsOwnerAndMode) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "only root can give a file to another user";
    TempFolder folder;
    WriteBytes("f.txt", "old\r\n");
    ASSERT_EQ(::chown("f.txt", 12345, 23456), 0);
    ASSERT_EQ(::chmod("f.txt", 0640), 0);

    ASSERT_TRUE(Save({"new"}));

    for (const char* name : {"f.txt", "f.bak"}) {
        struct stat st {};
        ASSERT_EQ(::stat(name, &st), 0);
        EXPECT_EQ(st.st_uid, 12345u) << name;
        EXPECT_EQ(st.st_gid, 23456u) << name;
        EXPECT_EQ(st.st_mode & 07777, 0640u) << name;
    }
    EXPECT_EQ(ReadBytes("f.txt"), "new\r\n");
}

// A file with further hard links keeps its inode, so every name of it reads
// the new text; the backup holds the old.
const LinkCase kHardLinkCases[] = {
    {"HardLink", [] { fs::create_hard_link("real/settings.txt", "f.txt"); }},
    {"SymbolicLinkToAHardLinkedFile",
     [] {
         fs::create_hard_link("real/settings.txt", "real/other.txt");
         fs::create_symlink("real/settings.txt", "f.txt");
     }},
};

class HardLinkTest : public testing::TestWithParam<LinkCase> {};

TEST_P(HardLinkTest, WritesTheFileInPlace) {
    TempFolder folder;
    fs::create_directory("real");
    WriteBytes("real/settings.txt", "old, and longer than the new text\r\n");
    GetParam().make();
    struct stat before {};
    ASSERT_EQ(::stat("f.txt", &before), 0);

    ASSERT_TRUE(Save({"new"}));

    struct stat after {};
    ASSERT_EQ(::stat("f.txt", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_nlink, before.st_nlink);
    for (const auto& entry : fs::directory_iterator("real"))
        EXPECT_EQ(ReadBytes(entry.path()), "new\r\n") << entry.path();
    EXPECT_EQ(ReadBytes("f.bak"), "old, and longer than the new text\r\n");
    struct stat backup {};
    ASSERT_EQ(::stat("f.bak", &backup), 0);
    EXPECT_NE(backup.st_ino, after.st_ino);
}

INSTANTIATE_TEST_SUITE_P(Cases, HardLinkTest, testing::ValuesIn(kHardLinkCases),
                         [](const testing::TestParamInfo<LinkCase>& info) {
                             return info.param.name;
                         });

// What stands at the file's place and is not to be replaced: the save fails
// and leaves it, the backup and the folder as they were.
struct RefusedCase {
    const char* name;
    void (*make)();
    const char* why;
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
    {"ReadOnly0444", [] { MakeFile(0444); }, "It is read-only."},
    {"ReadOnly0400", [] { MakeFile(0400); }, "It is read-only."},
    {"ReadOnly0555", [] { MakeFile(0555); }, "It is read-only."},
    {"Fifo", [] { ::mkfifo("f.txt", 0644); }, "It is not a regular file."},
    {"Folder",
     [] {
         fs::create_directory("f.txt");
         WriteBytes("f.txt/inside", "x");
     },
     "It is not a regular file."},
    {"DanglingLink", [] { fs::create_symlink("nowhere.txt", "f.txt"); },
     "It is a link to a file that is not there."},
};

class RefusedSaveTest : public testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSaveTest, LeavesEverythingAsItWas) {
    TempFolder folder;
    WriteBytes("f.bak", "older\r\n");
    GetParam().make();
    struct stat before {};
    ASSERT_EQ(::lstat("f.txt", &before), 0);
    const Names namesBefore = NamesIn(".");

    std::string whyNot;
    EXPECT_FALSE(Save({"new"}, "f.bak", &whyNot));
    EXPECT_EQ(whyNot, GetParam().why);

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

// Entries beside the file and its backup before a save, their names as forms
// of the name they stand beside ("{}"), and whether the save removes them as
// the leftovers of a stopped save. The user's own files stay, however much
// they look like the file's name.
struct Entry {
    const char* form;
    void (*make)(const std::string& name);
    bool removed;
};

void RegularFile(const std::string& name) {
    WriteBytes(name, "x");
}

// The locks of temporary files that a save running beside ours holds (as
// another copy of the program would, past the folder lock's wait).
std::vector<int> gHeldByARunningSave;

void HeldByARunningSave(const std::string& name) {
    WriteBytes(name, "x");
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    gHeldByARunningSave.push_back(fd);
}

const Entry kEntries[] = {
    {".{}.Ab9xYz.vr-tmp", RegularFile, true},
    {".{}.000000.vr-tmp", RegularFile, true},
    {".{}.HeLd42.vr-tmp", HeldByARunningSave, false},
    {"{}.backup", RegularFile, false},
    {"{}.radio1", RegularFile, false},
    {"{}.before", RegularFile, false},
    {"{}.Ab9xYz", RegularFile, false}, // 6 letters or digits, without the marks
    {"{}.000000", RegularFile, false},
    {"{}.Ab9xYz.vr-tmp", RegularFile, false}, // no leading dot
    {".{}.Ab9xYz", RegularFile, false},       // no suffix
    {".{}.Ab9xY.vr-tmp", RegularFile, false}, // 5 characters
    {".{}.Ab9xYz7.vr-tmp", RegularFile, false},
    {".{}.Ab-xYz.vr-tmp", RegularFile, false},
    {".{}.Ab9xYz.vr-tmp~", RegularFile, false},
    {".x{}.Ab9xYz.vr-tmp", RegularFile, false},
    {".{}.Folder.vr-tmp", [](const std::string& name) { fs::create_directory(name); }, false},
    {".{}.LinkTo.vr-tmp",
     [](const std::string& name) {
         WriteBytes(name + ".kept", "x");
         fs::create_symlink(fs::path(name).filename().string() + ".kept", name);
     },
     false},
};

std::string NameFor(const char* form, const std::string& base) {
    std::string name = form;
    return name.replace(name.find("{}"), 2, base);
}

// Where the file is: at its own name, or the target of a link at that name.
// The clean-up looks beside the file and beside the backup, and not beside
// the link, where no save writes.
struct Place {
    const char* name;
    const char* fileFolder;
    const char* fileName;
};

const Place kPlaces[] = {
    {"Here", ".", "f.txt"},
    {"BesideALinksTarget", "real", "settings.txt"},
};

void PrintTo(const Place& p, std::ostream* os) {
    *os << p.name;
}

class LeftoverTest : public testing::TestWithParam<Place> {};

TEST_P(LeftoverTest, RemovesOnlyLeftoversOfStoppedSaves) {
    TempFolder folder;
    const Place& place = GetParam();
    const std::string file = std::string(place.fileFolder) + "/" + place.fileName;
    const bool linked = std::string(place.fileName) != "f.txt";
    fs::create_directories(place.fileFolder);
    WriteBytes(file, "old\r\n");
    struct Beside {
        std::string folder;
        std::string base;
        bool cleaned;
    };
    std::vector<Beside> besides = {{place.fileFolder, place.fileName, true}, {".", "f.bak", true}};
    if (linked) {
        fs::create_symlink(file, "f.txt");
        besides.push_back({".", "f.txt", false});
    }
    std::vector<std::pair<std::string, bool>> made; // name, removed
    for (const Beside& beside : besides) {
        for (const Entry& entry : kEntries) {
            const std::string name = beside.folder + "/" + NameFor(entry.form, beside.base);
            entry.make(name);
            made.emplace_back(name, entry.removed && beside.cleaned);
        }
    }
    // A file of the program's form that another user owns is not ours to
    // remove; only root can make one here.
    const bool othersFile = ::geteuid() == 0;
    const std::string others =
        std::string(place.fileFolder) + "/." + place.fileName + ".Others.vr-tmp";
    if (othersFile) {
        WriteBytes(others, "x");
        ASSERT_EQ(::chown(others.c_str(), 12345, 12345), 0);
    }

    ASSERT_TRUE(Save({"new"}));

    for (const auto& [name, removed] : made)
        EXPECT_NE(fs::exists(fs::symlink_status(name)), removed) << name;
    if (othersFile) {
        EXPECT_TRUE(fs::exists(others));
    }
    EXPECT_EQ(ReadBytes(file), "new\r\n");
    EXPECT_EQ(ReadBytes("f.bak"), "old\r\n");
    for (const int fd : gHeldByARunningSave)
        ::close(fd);
    gHeldByARunningSave.clear();
}

INSTANTIATE_TEST_SUITE_P(Places, LeftoverTest, testing::ValuesIn(kPlaces),
                         [](const testing::TestParamInfo<Place>& info) { return info.param.name; });

// Two processes save the same file at the same time, without the folder lock
// between them: neither removes a temporary file of the other's, so every
// save succeeds and the file ends whole.
TEST(SaveTextLinesWithBackup, SavesAtTheSameTimeBothSucceed) {
    TempFolder folder;
    WriteBytes("f.txt", "old\r\n");
    constexpr int kSaves = 150;
    const auto saveMany = [](const std::string& text) {
        int failed = 0;
        for (int i = 0; i < kSaves; ++i)
            failed += Save({text, std::to_string(i)}) ? 0 : 1;
        return failed;
    };
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0)
        ::_exit(std::min(saveMany("child"), 255));
    const int failedHere = saveMany("parent");
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(failedHere, 0);
    EXPECT_EQ(WEXITSTATUS(status), 0) << "saves of the other process that failed";
    const std::string last = ReadBytes("f.txt");
    EXPECT_TRUE(last == "parent\r\n" + std::to_string(kSaves - 1) + "\r\n" ||
                last == "child\r\n" + std::to_string(kSaves - 1) + "\r\n")
        << last;
    EXPECT_EQ(NamesIn("."), (Names{"f.bak", "f.txt"}));
}

} // namespace
