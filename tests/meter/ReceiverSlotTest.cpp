// Receiver slots: one lock file per slot, held for the life of the process and
// freed however it ends; the first free slot decides the receiver, and a third
// copy ends. The folder of the lock files is private to the user.
#include "core/ReceiverSlot.h"
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <ostream>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tuple>
#include <unistd.h>
#include <vector>

// Names in the failure messages rather than bytes.
static void PrintTo(SlotMarker marker, std::ostream* os) {
    *os << (marker == SlotMarker::Created   ? "Created"
            : marker == SlotMarker::Existed ? "Existed"
                                            : "NoMarker");
}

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
    std::unique_ptr<ProbeCore> NewCopy() { return NewCopy(slots.Path()); }
    std::unique_ptr<ProbeCore> NewCopy(const std::string& slotFolder) {
        auto core = std::make_unique<ProbeCore>();
        core->FormCreate(slotFolder);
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

    // Slot 1 taken, slot 2's marker blocked by a folder of its name that is
    // not empty, so it cannot be replaced.
    const std::string blocker = slots.Path() + "/VorrimRoziMirtavel2.lock";
    ASSERT_EQ(mkdir(blocker.c_str(), 0700), 0);
    WriteBytes(blocker + "/inside", "");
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

// Another user, for entries that must not count as ours. Only root may give a
// file away; where that is refused, the cases that need it are skipped.
constexpr uid_t kOtherUid = 65534;

bool GiveAway(const std::string& path) {
    return geteuid() != kOtherUid && lchown(path.c_str(), kOtherUid, kOtherUid) == 0;
}

void ExpectPrivateFolderOfOurs(const std::string& path) {
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_TRUE(S_ISDIR(st.st_mode)) << path;
    EXPECT_EQ(st.st_uid, geteuid()) << path;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << path;
}

// Scratch stand-ins for the places the slot folder may be: root/run plays
// /run/user, root/home the user's home folder.
class SlotPlaces {
public:
    SlotPlaces() {
        places.runRoot = root.Path() + "/run";
        places.home = root.Path() + "/home";
        places.uid = geteuid();
        mkdir(places.runRoot.c_str(), 0755);
        mkdir(places.home.c_str(), 0700);
    }
    std::string RuntimeFolder() const { return places.runRoot + "/" + std::to_string(places.uid); }
    std::string CacheFolder() const { return places.home + "/.cache/vorrim-rozi"; }

    ScratchFolder root;
    SlotFolderPlaces places;
};

struct FolderKind {
    const char* name;
    char type;   // 'd' folder, 'l' symlink to a private folder of ours, 'f' plain file, '-' none
    mode_t mode; // of a folder
    bool other;  // owned by another user
};

const FolderKind kFolderKinds[] = {
    {"PrivateFolder", 'd', 0700, false},
    {"OpenFolderOfAnother", 'd', 0777, true},
    {"ReadableFolderOfAnother", 'd', 0755, true},
    {"PrivateFolderOfAnother", 'd', 0700, true},
    {"GroupWritableFolder", 'd', 0770, false},
    {"SharedStickyFolder", 'd', 01777, false},
    {"SymlinkToOurFolder", 'l', 0, false},
    {"PlainFile", 'f', 0, false},
    {"Missing", '-', 0, false},
};

void PrintTo(const FolderKind& kind, std::ostream* os) {
    *os << kind.name;
}

enum class Where { Runtime, Cache };

void PrintTo(Where where, std::ostream* os) {
    *os << (where == Where::Runtime ? "runtime folder" : "cache folder");
}

class ReceiverSlotFolderKinds : public testing::TestWithParam<std::tuple<Where, FolderKind>>,
                                protected SlotPlaces {
protected:
    // Makes path of the given kind; skips the test where it cannot be made.
    void Make(const std::string& path, const FolderKind& kind) {
        if (kind.type == 'd') {
            ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
            ASSERT_EQ(chmod(path.c_str(), kind.mode), 0);
        } else if (kind.type == 'l') {
            const std::string ours = root.Path() + "/ours";
            ASSERT_EQ(mkdir(ours.c_str(), 0700), 0);
            ASSERT_EQ(symlink(ours.c_str(), path.c_str()), 0);
        } else if (kind.type == 'f') {
            WriteBytes(path, "");
        }
        if (kind.other && !GiveAway(path))
            GTEST_SKIP() << "cannot give a file to another user here";
    }
};

// Another user who makes the folder first, or a shared folder in the runtime
// folder's place, must neither take nor lift the limit of two copies: only a
// private folder of ours is taken, else the next place in a fixed order, else
// none.
TEST_P(ReceiverSlotFolderKinds, OnlyAPrivateFolderOfOursIsTaken) {
    const auto& [where, kind] = GetParam();
    std::string path = RuntimeFolder();
    if (where == Where::Cache) {
        path = CacheFolder();
        ASSERT_EQ(mkdir((places.home + "/.cache").c_str(), 0700), 0);
    }
    Make(path, kind);
    if (IsSkipped() || HasFatalFailure())
        return;
    const bool privateOfOurs = kind.type == 'd' && kind.mode == 0700 && !kind.other;
    const bool made = where == Where::Cache && kind.type == '-';
    const std::string fallback = where == Where::Runtime ? CacheFolder() : "";

    const std::string folder = ReceiverSlotFolder(places);
    EXPECT_EQ(folder, privateOfOurs || made ? path : fallback);
    EXPECT_EQ(ReceiverSlotFolder(places), folder) << "the next copy must share the slots";
    if (folder.empty())
        return;
    ExpectPrivateFolderOfOurs(folder);
    int held = -1, again = -1;
    EXPECT_EQ(TakeSlotMarker(folder, kSlot1, held), SlotMarker::Created);
    EXPECT_EQ(TakeSlotMarker(folder, kSlot1, again), SlotMarker::Existed);
    close(held);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ReceiverSlotFolderKinds,
    testing::Combine(testing::Values(Where::Runtime, Where::Cache),
                     testing::ValuesIn(kFolderKinds)),
    [](const testing::TestParamInfo<ReceiverSlotFolderKinds::ParamType>& info) {
        return std::string(std::get<0>(info.param) == Where::Runtime ? "Runtime" : "Cache") +
               std::get<1>(info.param).name;
    });

TEST(ReceiverSlotFolder, FallbackIsMadeInTheHomeFoldersCache) {
    struct Case {
        const char* what;
        const char* home;     // under the scratch root when it starts with '/'
        const char* cache;    // what home/.cache is: '-' none, 'd' a folder, 'l' a link to one
        const char* expected; // under the scratch root; empty for none
    };
    const Case cases[] = {
        {"a home without .cache", "/home", "-", "/home/.cache/vorrim-rozi"},
        {"a home with .cache", "/home", "d", "/home/.cache/vorrim-rozi"},
        {"a .cache linked elsewhere", "/home", "l", "/home/.cache/vorrim-rozi"},
        {"a home that is not there is not made", "/nonexistent", "-", ""},
        {"a home that is a file", "/file", "-", ""},
        {"no home", "", "-", ""},
        {"a relative home", "home", "-", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SlotPlaces p;
        const auto under = [&](const char* s) {
            return s[0] == '/' ? p.root.Path() + s : std::string(s);
        };
        WriteBytes(p.root.Path() + "/file", "");
        p.places.home = under(c.home);
        const std::string cache = p.places.home + "/.cache";
        if (c.cache[0] == 'd') {
            ASSERT_EQ(mkdir(cache.c_str(), 0755), 0);
        } else if (c.cache[0] == 'l') {
            const std::string elsewhere = p.root.Path() + "/elsewhere";
            ASSERT_EQ(mkdir(elsewhere.c_str(), 0700), 0);
            ASSERT_EQ(symlink(elsewhere.c_str(), cache.c_str()), 0);
        }
        const std::string expected = c.expected[0] ? p.root.Path() + c.expected : "";
        EXPECT_EQ(ReceiverSlotFolder(p.places), expected);
        if (!expected.empty())
            ExpectPrivateFolderOfOurs(expected);
        struct stat st;
        EXPECT_NE(lstat((p.root.Path() + "/nonexistent").c_str(), &st), 0);
    }

    // The fallback is checked like the runtime folder.
    SlotPlaces p;
    ASSERT_EQ(mkdir((p.places.home + "/.cache").c_str(), 0700), 0);
    ASSERT_EQ(mkdir(p.CacheFolder().c_str(), 0777), 0);
    ASSERT_EQ(chmod(p.CacheFolder().c_str(), 0777), 0);
    EXPECT_EQ(ReceiverSlotFolder(p.places), "");
}

// A copy over ssh, from cron, with sudo or from a launcher has another
// environment than one of the desktop session; all must find the same folder,
// or each takes receiver 1.
TEST(ReceiverSlotFolder, TheSameWhateverTheEnvironment) {
    EnvVar forTests("VORRIM_ROZI_SLOT_FOLDER");
    EnvVar runtime("XDG_RUNTIME_DIR");
    EnvVar home("HOME");
    EnvVar cache("XDG_CACHE_HOME");
    forTests.Unset();
    ScratchFolder scratch;
    const std::string folder = ReceiverSlotFolder();
    ASSERT_FALSE(folder.empty()) << "no slot folder for this user here";
    ExpectPrivateFolderOfOurs(folder);

    struct Case {
        const char* what;
        const char* runtime; // nullptr: unset
        const char* home;
        const char* cache;
    };
    const std::string s = scratch.Path();
    const Case cases[] = {
        {"all unset", nullptr, nullptr, nullptr},
        {"a private runtime folder", s.c_str(), nullptr, nullptr},
        {"another home and cache", nullptr, s.c_str(), s.c_str()},
        {"relative names", "run", "home", "cache"},
        {"empty names", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto set = [](EnvVar& var, const char* value) {
            if (value)
                var.Set(value);
            else
                var.Unset();
        };
        set(runtime, c.runtime);
        set(home, c.home);
        set(cache, c.cache);
        EXPECT_EQ(ReceiverSlotFolder(), folder);
    }
    struct stat st;
    EXPECT_NE(lstat((s + "/.cache").c_str(), &st), 0) << "a folder made in the other home";
    EXPECT_NE(lstat((s + "/vorrim-rozi").c_str(), &st), 0) << "a folder made in the other cache";

    // Tests that run copies side by side name a folder of their own; it is
    // checked like the others.
    forTests.Set(s);
    EXPECT_EQ(ReceiverSlotFolder(), s);
    ASSERT_EQ(chmod(s.c_str(), 01777), 0);
    EXPECT_EQ(ReceiverSlotFolder(), "");
}

// Three copies that look for their folder the way the program does.
TEST_F(ReceiverSlotCopies, AFolderTakenByAnotherUserNeitherEndsNorMultipliesCopies) {
    for (const char* what : {"shared runtime folder holding another user's markers",
                             "runtime folder made first by another user"}) {
        SCOPED_TRACE(what);
        SlotPlaces p;
        std::vector<int> foreign;
        const std::string runtime = p.RuntimeFolder();
        ASSERT_EQ(mkdir(runtime.c_str(), 0700), 0);
        if (what[0] == 's') {
            ASSERT_EQ(chmod(runtime.c_str(), 01777), 0);
            for (const char* name : {"VorrimRoziMirtavel1", "VorrimRoziMirtavel2"}) {
                const std::string marker = runtime + "/" + name + ".lock";
                foreign.push_back(open(marker.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644));
                ASSERT_EQ(flock(foreign.back(), LOCK_EX | LOCK_NB), 0);
                GiveAway(marker);
            }
        } else {
            ASSERT_EQ(chmod(runtime.c_str(), 0777), 0);
            GiveAway(runtime);
        }
        const std::string folder = ReceiverSlotFolder(p.places);
        EXPECT_EQ(folder, p.CacheFolder());
        const auto first = NewCopy(folder);
        const auto second = NewCopy(folder);
        const auto third = NewCopy(folder);
        EXPECT_EQ(first->FRxNumber, 1);
        EXPECT_EQ(second->FRxNumber, 2);
        EXPECT_FALSE(first->Terminated() || second->Terminated());
        EXPECT_TRUE(third->Terminated());
        for (const int fd : foreign)
            close(fd);
    }
}

struct EntryKind {
    const char* name;
    char type;  // 'l' symlink to nothing, 'L' symlink to a file of ours, 'd' empty folder,
                // 'D' folder with a file in it, 'p' FIFO, 'f' regular file
    bool other; // owned by another user
    SlotMarker result;
    bool kept; // the file that was there is the marker, as it was
};

const EntryKind kEntryKinds[] = {
    {"SymlinkToNothing", 'l', false, SlotMarker::Created, false},
    {"SymlinkToOurFile", 'L', false, SlotMarker::Created, false},
    {"EmptyFolder", 'd', false, SlotMarker::Created, false},
    {"Fifo", 'p', false, SlotMarker::Created, false},
    {"FileOfAnother", 'f', true, SlotMarker::Created, false},
    {"FileOfOurs", 'f', false, SlotMarker::Created, true},
    {"FolderWithAFile", 'D', false, SlotMarker::NoMarker, false},
};

void PrintTo(const EntryKind& kind, std::ostream* os) {
    *os << kind.name;
}

class ReceiverSlotLeftovers : public testing::TestWithParam<EntryKind> {};

// An entry of the marker's name left in the private folder (by an older run,
// a run as another user, a slip of the hand) is no marker: left there it would
// make every copy receiver 1. It is replaced; a file of ours never is.
TEST_P(ReceiverSlotLeftovers, AnEntryOfTheWrongKindIsReplaced) {
    const EntryKind& kind = GetParam();
    ScratchFolder folder;
    const std::string path = folder.Path() + "/" + kSlot1 + ".lock";
    const std::string target = folder.Path() + "/target";
    WriteBytes(target, "ours");
    switch (kind.type) {
    case 'l':
        ASSERT_EQ(symlink((folder.Path() + "/nothing").c_str(), path.c_str()), 0);
        break;
    case 'L':
        ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
        break;
    case 'd':
    case 'D':
        ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
        if (kind.type == 'D')
            WriteBytes(path + "/inside", "");
        break;
    case 'p':
        ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
        break;
    default:
        WriteBytes(path, "kept");
        ASSERT_EQ(chmod(path.c_str(), 0644), 0);
    }
    if (kind.other && !GiveAway(path))
        GTEST_SKIP() << "cannot give a file to another user here";

    int held = 99;
    EXPECT_EQ(TakeSlotMarker(folder.Path(), kSlot1, held), kind.result);
    EXPECT_EQ(ReadBytes(target), "ours");
    struct stat now;
    ASSERT_EQ(lstat(path.c_str(), &now), 0);
    if (kind.result != SlotMarker::Created) {
        EXPECT_EQ(held, -1);
        EXPECT_TRUE(S_ISDIR(now.st_mode)) << "left as it was";
        return;
    }
    struct stat marker;
    ASSERT_EQ(fstat(held, &marker), 0);
    EXPECT_TRUE(S_ISREG(marker.st_mode));
    EXPECT_EQ(marker.st_uid, geteuid());
    EXPECT_EQ(marker.st_ino, now.st_ino) << "the held marker is the one in the folder";
    if (kind.kept)
        EXPECT_EQ(ReadBytes(path), "kept");
    else
        EXPECT_EQ(marker.st_mode & 07777, 0600u);
    int again = -1;
    EXPECT_EQ(TakeSlotMarker(folder.Path(), kSlot1, again), SlotMarker::Existed);
    close(held);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ReceiverSlotLeftovers, testing::ValuesIn(kEntryKinds),
                         [](const testing::TestParamInfo<EntryKind>& info) {
                             return std::string(info.param.name);
                         });

// Outside a private folder nothing is removed or held: the entries there may
// be another user's.
TEST(ReceiverSlot, EntriesInASharedFolderAreLeftAlone) {
    ScratchFolder folder;
    ASSERT_EQ(chmod(folder.Path().c_str(), 01777), 0);
    const std::string link = folder.Path() + "/" + kSlot1 + ".lock";
    ASSERT_EQ(symlink("/nonexistent", link.c_str()), 0);
    const std::string file = folder.Path() + "/VorrimRoziMirtavel2.lock";
    WriteBytes(file, "theirs");
    const bool given = GiveAway(file);

    int held = 99;
    EXPECT_EQ(TakeSlotMarker(folder.Path(), kSlot1, held), SlotMarker::NoMarker);
    EXPECT_EQ(held, -1);
    struct stat st;
    EXPECT_TRUE(lstat(link.c_str(), &st) == 0 && S_ISLNK(st.st_mode));
    if (given) {
        EXPECT_EQ(TakeSlotMarker(folder.Path(), "VorrimRoziMirtavel2", held), SlotMarker::NoMarker);
        EXPECT_EQ(ReadBytes(file), "theirs");
    }
}
} // namespace
