/*
 * Tests how text line files are decoded, encoded, loaded and saved. DecodeTextLines is checked
 * against a table of byte strings and EncodeTextLines for its CRLF ends. LoadTextLines is run on
 * fixtures and on whatever a case puts at "f.txt". Those cases load through LoadInChild, in a
 * forked child, so a load that blocks or allocates without end fails only its own case. The save
 * tests pass a loaded file through SaveTextLinesWithBackup and compare the bytes written.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "settings/DurableReplace.h"
#include "settings/TextLines.h"
#include "tests/meter/TempFolder.h"

using Lines = std::vector<std::string>;
using namespace std::string_literals;

// The enum value is used as the index, so this list has to follow the order of TextFileLoad's
// enumerators.
void PrintTo(TextFileLoad result, std::ostream* os) {
    const char* const names[] = {"Loaded", "Missing", "NotAFile", "TooLarge", "Unreadable"};
    *os << names[static_cast<int>(result)];
}

namespace {

// The lines that every encoding of the example fixture must decode to.
const Lines kExampleLines = {"ComCat1=COM11;", "ColorBackground=0;", "SmeterTop=20;",
                             "SmeterLeft=20;", "TimerInterval=20;",  "AvgOn=0;",
                             "AvgType=1;",     "AutoSynch=1;"};

struct DecodeCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeTextLinesTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextLinesTest, SplitsAsRead) {
    EXPECT_EQ(DecodeTextLines(GetParam().bytes), GetParam().lines);
}

// The s suffix keeps embedded zero bytes that a plain literal would cut off. Adjacent literals
// keep a hex escape from taking the letter after it. In "a\n\rb" the LF ends "a" and the CR then
// ends an empty line, which gives three lines.
INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextLinesTest,
    testing::Values(DecodeCase{"Empty", "", {}}, DecodeCase{"NoLineEnd", "a", {"a"}},
                    DecodeCase{"LastLineEndStartsNoLine", "a\r\n", {"a"}},
                    DecodeCase{"BlankLineBeforeEndIsALine", "a\r\n\r\n", {"a", ""}},
                    DecodeCase{"LoneLineEnd", "\n", {""}},
                    DecodeCase{"MixedLineEnds", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                    DecodeCase{"LfThenCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                    DecodeCase{"ZeroEndsText", "a\r\nb\0c\r\nd"s, {"a", "b"}},
                    DecodeCase{"NonUtf8BytesKept", "\xE9t\xE9\xFF\r\n", {"\xE9t\xE9\xFF"}},
                    DecodeCase{"Utf8MarkDropped", "\xEF\xBB\xBFx\r\ny", {"x", "y"}},
                    DecodeCase{"Utf8MarkAlone", "\xEF\xBB\xBF", {}},
                    DecodeCase{"Utf16LeToUtf8",
                               "\xFF\xFE"
                               "a\0\xE9\0\r\0\n\0b\0"s,
                               {"a\xC3\xA9", "b"}},
                    DecodeCase{"Utf16BeToUtf8",
                               "\xFE\xFF"
                               "\0a\0\r\0b"s,
                               {"a", "b"}},
                    DecodeCase{"Utf16SurrogatePair",
                               "\xFF\xFE"
                               "\x3D\xD8\x00\xDE"s,
                               {"\xF0\x9F\x98\x80"}},
                    DecodeCase{"Utf16LoneSurrogate",
                               "\xFF\xFE"
                               "\x3D\xD8"
                               "a\0"s,
                               {"\xEF\xBF\xBD"
                                "a"}},
                    DecodeCase{"Utf16ZeroEndsText",
                               "\xFF\xFE"
                               "a\0\0\0b\0"s,
                               {"a"}},
                    DecodeCase{"Utf16OddByteDropped",
                               "\xFF\xFE"
                               "a\0b"s,
                               {"a"}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

// Every line gets CRLF, the last one too, so text ending in a line end decodes back without an
// extra empty line.
TEST(EncodeTextLines, EveryLineEndsWithCrLf) {
    EXPECT_EQ(EncodeTextLines({}), "");
    EXPECT_EQ(EncodeTextLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

// Each fixture is read by its full path, so the current folder does not matter here.
TEST(LoadTextLines, EveryEncodingOfTheExampleGivesTheSameLines) {
    for (const char* name : {"example-crlf.txt", "example-utf8-bom.txt", "example-utf16le.txt",
                             "example-utf16be.txt"}) {
        Lines lines;
        EXPECT_EQ(LoadTextLines(std::string(VR_METER_FIXTURES) + "/" + name, lines),
                  TextFileLoad::Loaded)
            << name;
        EXPECT_EQ(lines, kExampleLines) << name;
    }
}

// What LoadTextLines gives for "f.txt" once make has run in a fresh folder.
struct LoadCase {
    const char* name;
    // Runs in the fresh folder and sets up whatever stands at "f.txt".
    void (*make)();
    TextFileLoad result;
    // Empty for every failing case, so a failed load must also clear the lines it was given.
    Lines lines;
};

void PrintTo(const LoadCase& c, std::ostream* os) {
    *os << c.name;
}

// A relative target is resolved against the folder of "f.txt", so MakeLink("f.txt") makes a link
// to itself.
void MakeLink(const char* to) {
    std::filesystem::create_symlink(to, "f.txt");
}

// Exactly kMaxTextFileBytes bytes with no line end, which is one line. OverTheBound adds one byte,
// and that single byte over the bound gives TooLarge.
const std::string kAtTheBound(kMaxTextFileBytes, 'x');

const LoadCase kLoadCases[] = {
    {"RegularFile", [] { WriteBytes("f.txt", "a\r\nb"); }, TextFileLoad::Loaded, {"a", "b"}},
    {"LinkToRegularFile",
     [] {
         WriteBytes("real.txt", "a\r\n");
         MakeLink("real.txt");
     },
     TextFileLoad::Loaded,
     {"a"}},
    {"AtTheBound", [] { WriteBytes("f.txt", kAtTheBound); }, TextFileLoad::Loaded, {kAtTheBound}},
    {"OverTheBound", [] { WriteBytes("f.txt", kAtTheBound + "\n"); }, TextFileLoad::TooLarge, {}},
    {"Missing", [] {}, TextFileLoad::Missing, {}},
    {"DanglingLink", [] { MakeLink("nowhere.txt"); }, TextFileLoad::Missing, {}},
    {"Folder", [] { std::filesystem::create_directory("f.txt"); }, TextFileLoad::NotAFile, {}},
    // A FIFO without a writer blocks a plain open for good.
    {"Fifo", [] { ::mkfifo("f.txt", 0644); }, TextFileLoad::NotAFile, {}},
    // Devices that never end, and one that ends at once.
    {"LinkToDevZero", [] { MakeLink("/dev/zero"); }, TextFileLoad::NotAFile, {}},
    {"LinkToDevUrandom", [] { MakeLink("/dev/urandom"); }, TextFileLoad::NotAFile, {}},
    {"LinkToDevNull", [] { MakeLink("/dev/null"); }, TextFileLoad::NotAFile, {}},
    {"LinkLoop", [] { MakeLink("f.txt"); }, TextFileLoad::Unreadable, {}},
};

// Loads in a child process, so that a load that blocks or eats all memory
// fails the case (killed by the alarm, or aborted at the memory limit)
// instead of stopping the whole test run. The child sends the result and the
// lines back through a pipe.
struct LoadOutcome {
    // Stays false unless the child exited with 0 and sent a nonempty reply.
    bool finished = false;
    std::string failure;
    // Meaningful only when finished is true.
    TextFileLoad result = TextFileLoad::Unreadable;
    Lines lines;
};

LoadOutcome LoadInChild(const std::string& path) {
    LoadOutcome outcome;
    int channel[2];
    if (::pipe(channel) != 0) {
        outcome.failure = "no pipe";
        return outcome;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(10);
#if !defined(__SANITIZE_ADDRESS__)
        // The 256 MiB cap on address space turns a runaway allocation into bad_alloc. It is
        // skipped under AddressSanitizer, whose shadow memory reserves far more address space than
        // this.
        const rlimit memory{256u << 20, 256u << 20};
        ::setrlimit(RLIMIT_AS, &memory);
#endif
        // Nothing may leave the child but through _exit: an exception would
        // go on to run the remaining tests in here.
        try {
            // Starting from "stale" lets a case check that the load replaced the lines instead of
            // adding to them.
            Lines lines = {"stale"};
            const TextFileLoad result = LoadTextLines(path, lines);
            // The first byte is the result and the rest is the encoded lines. These come back
            // intact only if no line holds a CR, LF or zero byte.
            const std::string reply = char(static_cast<int>(result)) + EncodeTextLines(lines);
            // A reply larger than the pipe buffer blocks here until the parent reads it, which the
            // parent does before waiting.
            const bool sent = ::write(channel[1], reply.data(), reply.size()) ==
                              static_cast<ssize_t>(reply.size());
            ::_exit(sent ? 0 : 1);
        } catch (...) {
            ::_exit(2);
        }
    }
    ::close(channel[1]);
    std::string reply;
    char buffer[65536];
    ssize_t n;
    // Reads until end of file, which comes once the child's write end closes at exit. The parent
    // closed its own copy, or end of file would never come. Reading before waitpid keeps a large
    // reply from deadlocking both processes.
    while ((n = ::read(channel[0], buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR))
        if (n > 0)
            reply.append(buffer, static_cast<size_t>(n));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // An empty reply counts as a failure even on exit 0, since reply[0] is needed below.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || reply.empty()) {
        // A bad_alloc at the memory limit reaches the catch and exits with 2, which is told apart
        // from a short write (1).
        if (WIFSIGNALED(status))
            outcome.failure = "the load was stopped by signal " + std::to_string(WTERMSIG(status)) +
                              (WTERMSIG(status) == SIGALRM ? " (it blocked)" : "");
        else
            outcome.failure = WEXITSTATUS(status) == 2 ? "the load threw (out of memory?)"
                                                       : "the load did not finish";
        return outcome;
    }
    outcome.finished = true;
    // The byte is converted back to the enum it was made from in the child.
    outcome.result = static_cast<TextFileLoad>(reply[0]);
    outcome.lines = DecodeTextLines(reply.substr(1));
    return outcome;
}

class LoadTextLinesTest : public testing::TestWithParam<LoadCase> {};

TEST_P(LoadTextLinesTest, TellsWhyNothingWasRead) {
    TempFolder folder;
    GetParam().make();
    const LoadOutcome outcome = LoadInChild("f.txt");
    ASSERT_TRUE(outcome.finished) << outcome.failure;
    EXPECT_EQ(outcome.result, GetParam().result);
    EXPECT_EQ(outcome.lines, GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(Cases, LoadTextLinesTest, testing::ValuesIn(kLoadCases),
                         [](const testing::TestParamInfo<LoadCase>& info) {
                             return info.param.name;
                         });

// Mode 0200 leaves write permission only.
TEST(LoadTextLines, FileWithoutReadPermissionIsUnreadable) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads any file";
    TempFolder folder;
    WriteBytes("f.txt", "a\r\n");
    ::chmod("f.txt", 0200);
    Lines lines = {"stale"};
    EXPECT_EQ(LoadTextLines("f.txt", lines), TextFileLoad::Unreadable);
    EXPECT_TRUE(lines.empty());
}

// A file without a byte order mark is kept as bytes, so Latin-1 and invalid UTF-8 come back
// unchanged. The FF FE bytes are not at the start, so they are not taken as a mark. The backup
// holds the same bytes as the old file.
TEST(SaveTextLinesWithBackup, TextWithoutMarkComesBackByteForByte) {
    TempFolder folder;
    const std::string bytes = "# caf\xE9\r\nComCat1=COM11;\r\n\r\n\xFF\xFE\r\n";
    WriteBytes("f.txt", bytes);
    Lines lines;
    ASSERT_EQ(LoadTextLines("f.txt", lines), TextFileLoad::Loaded);
    ASSERT_TRUE(SaveTextLinesWithBackup("f.txt", "f.bak", lines));
    EXPECT_EQ(ReadBytes("f.txt"), bytes);
    EXPECT_EQ(ReadBytes("f.bak"), bytes);
}

// Lone CR or LF ends are written back as CRLF, and a missing final line end is added.
TEST(SaveTextLinesWithBackup, CrAndLfFilesAreWrittenWithCrLf) {
    TempFolder folder;
    for (const std::string& bytes : {"a\rb\r"s, "a\nb\n"s, "a\nb"s}) {
        WriteBytes("f.txt", bytes);
        Lines lines;
        ASSERT_EQ(LoadTextLines("f.txt", lines), TextFileLoad::Loaded);
        ASSERT_TRUE(SaveTextLinesWithBackup("f.txt", "f.bak", lines));
        EXPECT_EQ(ReadBytes("f.txt"), "a\r\nb\r\n");
    }
}

// With no file to keep, no backup is written.
TEST(SaveTextLinesWithBackup, CreatesAMissingFileAndNoBackup) {
    TempFolder folder;
    ASSERT_TRUE(SaveTextLinesWithBackup("new.txt", "new.bak", {"x"}));
    EXPECT_EQ(ReadBytes("new.txt"), "x\r\n");
    EXPECT_FALSE(std::filesystem::exists("new.bak"));
}

} // namespace
