/*
 * Tests the settings file: the integer rule its values follow, the helpers that match a key at the
 * start of a line and take the text between "=" and ";", and the round trip in which
 * LoadConfigLines reads the file into FConfigLines, LoadConfig takes the settings from those
 * lines, and SaveConfig writes the current values back into the same lines and keeps the previous
 * file as the backup. Every file test keeps that order: lines first, then parsing, then saving.
 * TestCore stands in for the window, so each test sets the position a save writes and collects
 * error boxes instead of showing them.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>
#include <vector>

#include "base/NumberText.h"
#include "core/SmeterCore.h"
#include "settings/TextLines.h"
#include "tests/meter/TempFolder.h"
#include "tests/support/QuietCore.h"

namespace fs = std::filesystem;
using Lines = std::vector<std::string>;

namespace {

// Names inside the temporary folder: the file that is loaded and saved, the backup each save
// leaves, and the first line of the box a failed save shows.
const char* const kConfig = "ConfigVorrim-Rozi.txt";
const char* const kBackup = "ConfigVorrim-Rozi.bak";
const char* const kNotSaved = "File ConfigVorrim-Rozi.txt not saved.";

// The core as the window sees it: a movable window and a record of error boxes.
class TestCore : public QuietCore {
public:
    std::vector<std::string> errorBoxes;
    int windowTop = 20;
    int windowLeft = 20;
    // When true, the window reports FSmeterTop and FSmeterLeft as they were loaded, so a save
    // writes the loaded position back; when false, windowTop and windowLeft stand for a window the
    // user has moved.
    bool windowFollowsFields = false;

protected:
    void ShowErrorBox(const std::string& text) override { errorBoxes.push_back(text); }
    // SaveConfig takes the position it writes from these; the seven-line test shows it copies them
    // into FSmeterTop and FSmeterLeft even when the save is refused.
    int WindowTop() const override { return windowFollowsFields ? FSmeterTop : windowTop; }
    int WindowLeft() const override { return windowFollowsFields ? FSmeterLeft : windowLeft; }
};

// Encodes the lines the way the tests expect a saved file to read, so whole files can be compared
// byte for byte.
std::string Text(const Lines& lines) {
    return EncodeTextLines(lines);
}

// Eight setting lines; tests replace them by index: 0 port, 1 ColorBackground, 2 top, 3 left, 4
// TimerInterval, 5 AvgOn, 6 AvgType, 7 AutoSynch.
Lines ExampleLines() {
    return {"ComCat1=COM11;",    "ColorBackground=0;", "SmeterTop=20;", "SmeterLeft=20;",
            "TimerInterval=20;", "AvgOn=0;",           "AvgType=1;",    "AutoSynch=1;"};
}

Lines LinesOnDisk() {
    Lines lines;
    // The result of the load is ignored, so a missing file yields no lines and the size checks
    // fail.
    LoadTextLines(kConfig, lines);
    return lines;
}

// Names in the folder other than the configuration file and its backup.
std::vector<std::string> StrayFiles() {
    // A temporary file left behind by a save shows up here.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator("."))
        if (entry.path().filename() != kConfig && entry.path().filename() != kBackup)
            names.push_back(entry.path().filename());
    return names;
}

// --- The number rule ---

struct NumberCase {
    const char* text;
    int32_t value;
};

// Leading blanks, a sign and the prefixes "$", "x" or "0x" (in either case) are accepted; for
// example "-$1a" gives -(16 + 10) = -26. A tab in front, any trailing or inner blank, a fraction,
// or a value outside int32 yields the default -7, so "$7FFFFFFF" is accepted and "$FFFFFFFF" is
// not.
TEST(StrToIntDef, FollowsTheNumberRule) {
    const NumberCase numbers[] = {{"20", 20},
                                  {"  20", 20},
                                  {"+20", 20},
                                  {"-20", -20},
                                  {"0020", 20},
                                  {"$14", 20},
                                  {"x14", 20},
                                  {"X14", 20},
                                  {"0x14", 20},
                                  {"0X14", 20},
                                  {"-$1a", -26},
                                  {"$fF", 255},
                                  {"2147483647", INT32_MAX},
                                  {"-2147483648", INT32_MIN},
                                  {"$7FFFFFFF", INT32_MAX},
                                  {"0000000000000000000042", 42}};
    for (const NumberCase& c : numbers)
        EXPECT_EQ(StrToIntDef(c.text, -7), c.value) << '"' << c.text << '"';

    for (const char* notANumber :
         {"", "  ", "20 ", "2 0", "\t20", "+ 20", "--2", "abc", "$", "0x", "x", "$1G", "1.5",
          "2147483648", "-2147483649", "$FFFFFFFF", "99999999999999999999"})
        EXPECT_EQ(StrToIntDef(notANumber, -7), -7) << '"' << notANumber << '"';
}

TEST(NumberText, TrimAndWrite) {
    // The explicit length of 9 keeps the trailing NUL in the string; tab, blank, \x01, CR, LF and
    // NUL are trimmed from both ends, while \x7F is kept.
    EXPECT_EQ(TrimControl(std::string("\t \x01"
                                      "a b\r\n\0",
                                      9)),
              "a b");
    EXPECT_EQ(TrimControl(" \x7F "), "\x7F");
    EXPECT_EQ(TrimControl("  "), "");
    EXPECT_EQ(IntToStr(-15), "-15");
    EXPECT_EQ(IntToStr(INT32_MIN), "-2147483648");
}

TEST(ConfigLineParts, KeyPrefixAndValue) {
    // A plain case-sensitive prefix test: "ComCat10=" counts as a ComCat1 line, and a line shorter
    // than the key does not.
    EXPECT_TRUE(TSmeterCore::LineStartsWith("ComCat1", "ComCat10=COM5;"));
    EXPECT_FALSE(TSmeterCore::LineStartsWith("ComCat1", "comcat1=COM5;"));
    EXPECT_FALSE(TSmeterCore::LineStartsWith("ComCat1", "ComCat"));

    // ValueOf changes its output only when a ";" follows the first "="; the value is everything
    // between them, blanks and any later "=" included, so "k = a=b ; c;" gives " a=b ".
    std::string value = "kept";
    TSmeterCore::ValueOf("A;B=x", value); // no ";" after the "="
    EXPECT_EQ(value, "kept");
    TSmeterCore::ValueOf("AvgOn 1;", value); // no "="
    EXPECT_EQ(value, "kept");
    TSmeterCore::ValueOf("k = a=b ; c;", value);
    EXPECT_EQ(value, " a=b ");
    TSmeterCore::ValueOf("k=;", value);
    EXPECT_EQ(value, "");
    EXPECT_EQ(TSmeterCore::IntValueOf("SmeterTop=-3; x=4;"), -3);
    // With no ";" after the "=", IntValueOf gives 0.
    EXPECT_EQ(TSmeterCore::IntValueOf("SmeterTop=-3"), 0);
}

// --- Loading and saving through the configuration file ---

class ConfigFileTest : public testing::Test {
protected:
    // Writes the file, loads it the way the window does and parses it.
    void Start(const std::string& bytes) {
        // The order matters: LoadConfig parses FConfigLines, which only LoadConfigLines fills.
        WriteBytes(kConfig, bytes);
        ASSERT_TRUE(core.LoadConfigLines());
        core.LoadConfig();
    }

    // Declared before core, so the folder exists before the core is built and is destroyed after
    // it.
    TempFolder folder;
    TestCore core;
};

TEST_F(ConfigFileTest, ExampleWithMovedWindowChangesOnlyThePosition) {
    const std::string before = Fixture("example-crlf.txt");
    Start(before);
    EXPECT_EQ(core.FComPort, "COM11");
    EXPECT_TRUE(core.FWoodBox);
    EXPECT_EQ(core.FSmeterTop, 20);
    EXPECT_EQ(core.FSmeterLeft, 20);
    EXPECT_EQ(core.FCatInterval, 20);
    EXPECT_FALSE(core.FAvgOn);
    EXPECT_EQ(core.FAvgType, 1);
    EXPECT_EQ(core.FAutoSynch, 1);

    core.windowLeft = 100;
    core.windowTop = 60;
    EXPECT_TRUE(core.SaveConfig());

    Lines expected = ExampleLines();
    expected[2] = "SmeterTop=60;";
    expected[3] = "SmeterLeft=100;";
    EXPECT_EQ(ReadBytes(kConfig), Text(expected));
    EXPECT_EQ(ReadBytes(kBackup), before);
    EXPECT_TRUE(core.errorBoxes.empty());
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(ConfigFileTest, UnchangedSaveIsByteForByteAndDropsTheUtf8Mark) {
    // Each of the four encodings, after a save with nothing changed, becomes the CRLF example; the
    // backup keeps the bytes in their own encoding. A fresh core per file stops one file's lines
    // from reaching the next.
    for (const char* name : {"example-crlf.txt", "example-utf8-bom.txt", "example-utf16le.txt",
                             "example-utf16be.txt"}) {
        TestCore fresh;
        WriteBytes(kConfig, Fixture(name));
        ASSERT_TRUE(fresh.LoadConfigLines()) << name;
        fresh.LoadConfig();
        EXPECT_TRUE(fresh.SaveConfig()) << name;
        EXPECT_EQ(ReadBytes(kConfig), Fixture("example-crlf.txt")) << name;
        EXPECT_EQ(ReadBytes(kBackup), Fixture(name)) << name;
    }
}

// The settings that LoadConfig reads, side by side for comparison.
struct Settings {
    std::string port;
    bool woodBox;
    int32_t top, left, interval;
    bool avgOn;
    int32_t avgType, autoSynch;

    // Gathers the settings of a loaded core so a mismatch is reported as one value.
    explicit Settings(const TSmeterCore& c)
        : port(c.FComPort), woodBox(c.FWoodBox), top(c.FSmeterTop), left(c.FSmeterLeft),
          interval(c.FCatInterval), avgOn(c.FAvgOn), avgType(c.FAvgType), autoSynch(c.FAutoSynch) {}
    Settings(std::string p, bool w, int32_t t, int32_t l, int32_t i, bool on, int32_t type,
             int32_t a)
        : port(std::move(p)), woodBox(w), top(t), left(l), interval(i), avgOn(on), avgType(type),
          autoSynch(a) {}
    bool operator==(const Settings& o) const {
        return std::tie(port, woodBox, top, left, interval, avgOn, avgType, autoSynch) ==
               std::tie(o.port, o.woodBox, o.top, o.left, o.interval, o.avgOn, o.avgType,
                        o.autoSynch);
    }
};

// gtest calls this to print a Settings when EXPECT_EQ fails.
void PrintTo(const Settings& s, std::ostream* os) {
    *os << "{" << s.port << " wood " << s.woodBox << " top " << s.top << " left " << s.left
        << " interval " << s.interval << " avgOn " << s.avgOn << " avgType " << s.avgType
        << " autoSynch " << s.autoSynch << "}";
}

// A zero byte after each character gives little-endian UTF-16 for ASCII text only.
std::string Utf16Le(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out += c;
        out += '\0';
    }
    return out;
}

// Files whose text begins with a byte-order mark again, right behind the mark
// that selects the encoding: the settings read at the first start are the
// ones read after a save with nothing changed, and so are the lines.
TEST_F(ConfigFileTest, RepeatedMarkReadsTheSameBeforeAndAfterASave) {
    const Lines settingLines = {"ComCat1=COM5;",  "ColorBackground=1;", "SmeterTop=20;",
                                "SmeterLeft=20;", "TimerInterval=100;", "AvgOn=0;",
                                "AvgType=3;",     "AutoSynch=1;"};
    const std::string body = Text(settingLines);
    Lines withMarkLine = settingLines;
    // In this case the second mark is read as a line of its own ahead of the settings, so the
    // expected lines begin with it.
    withMarkLine.insert(withMarkLine.begin(), "\xFE\xFF;");

    struct MarkCase {
        const char* name;
        std::string bytes;
        Lines lines; // as read at the first start
    };
    const MarkCase cases[] = {
        {"UTF-8 mark twice", "\xEF\xBB\xBF\xEF\xBB\xBF" + body, settingLines},
        {"UTF-8 mark three times", "\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" + body, settingLines},
        {"UTF-16 mark after the UTF-8 one", "\xEF\xBB\xBF\xFE\xFF;\r\n" + body, withMarkLine},
        {"UTF-16 LE mark twice", "\xFF\xFE\xFF\xFE" + Utf16Le(body), settingLines},
    };
    const Settings expected("COM5", false, 20, 20, 100, false, 3, 1);

    for (const MarkCase& c : cases) {
        WriteBytes(kConfig, c.bytes);
        // Load, check, save: twice, and the second time reads the first save.
        const auto loadAndSave = [&](TestCore& core) {
            // The saved position matches the loaded one, so any change between the two saves comes
            // from the encoding or the marks.
            core.windowFollowsFields = true;
            ASSERT_TRUE(core.LoadConfigLines()) << c.name;
            core.LoadConfig();
            EXPECT_EQ(Settings(core), expected) << c.name;
            EXPECT_EQ(core.FConfigLines, c.lines) << c.name;
            ASSERT_TRUE(core.SaveConfig()) << c.name;
        };
        TestCore first;
        loadAndSave(first);
        const std::string saved = ReadBytes(kConfig);
        TestCore second;
        loadAndSave(second);
        // The first save must already be in a stable form: reloading and saving it again gives the
        // same bytes.
        EXPECT_EQ(ReadBytes(kConfig), saved) << c.name << ": a second save changes the file";
    }
}

// A failed load also empties FConfigLines, so the stale line does not survive a missing file.
TEST_F(ConfigFileTest, MissingFileIsReportedAndLeavesNoLines) {
    core.FConfigLines = {"stale"};
    EXPECT_FALSE(core.LoadConfigLines());
    EXPECT_TRUE(core.FConfigLines.empty());
}

// One setting line of the example replaced: what it reads as, and the line
// that the next save writes for it.
struct SettingCase {
    size_t index; // of the example line it replaces
    const char* line;
    // A pointer to one of the accessors below, so each case reads the field it replaced as an int.
    int (*field)(const TestCore&);
    int read;
    const char* written;
};

int CatInterval(const TestCore& c) {
    return c.FCatInterval;
}
int WoodBox(const TestCore& c) {
    return c.FWoodBox;
}
int AvgOn(const TestCore& c) {
    return c.FAvgOn;
}
int AvgType(const TestCore& c) {
    return c.FAvgType;
}
int AutoSynch(const TestCore& c) {
    return c.FAutoSynch;
}
int SmeterTop(const TestCore& c) {
    return c.FSmeterTop;
}

// The bounds read here: TimerInterval is held to 5..500, and any value that breaks the number rule
// gives 5 ("20 " with a trailing blank included, " 20" accepted). ColorBackground 0 means the wood
// box: a nonzero number reads as false and saves as 1, and a non-number reads as true and saves as
// 0. Only AvgOn=1 is on, AvgType is held to 0..5, and AutoSynch saves as 1 when positive and 0
// when negative.
TEST_F(ConfigFileTest, ValuesBoundsAndSwitchesReadAndWriteBack) {
    const SettingCase cases[] = {
        {4, "TimerInterval=2;", CatInterval, 5, "TimerInterval=5;"},
        {4, "TimerInterval=900;", CatInterval, 500, "TimerInterval=500;"},
        {4, "TimerInterval=fast;", CatInterval, 5, "TimerInterval=5;"},
        {4, "TimerInterval= 20;", CatInterval, 20, "TimerInterval=20;"},
        {4, "TimerInterval=20 ;", CatInterval, 5, "TimerInterval=5;"},
        {4, "TimerInterval=;", CatInterval, 5, "TimerInterval=5;"},
        {4, "TimerInterval=$14;", CatInterval, 20, "TimerInterval=20;"},
        {4, "TimerInterval=x14;", CatInterval, 20, "TimerInterval=20;"},
        {4, "TimerInterval=X14;", CatInterval, 20, "TimerInterval=20;"},
        {4, "TimerInterval=0x14;", CatInterval, 20, "TimerInterval=20;"},
        {4, "TimerInterval=0X14;", CatInterval, 20, "TimerInterval=20;"},
        {1, "ColorBackground=7;", WoodBox, 0, "ColorBackground=1;"},
        {1, "ColorBackground=wood;", WoodBox, 1, "ColorBackground=0;"},
        {5, "AvgOn=1;", AvgOn, 1, "AvgOn=1;"},
        {5, "AvgOn=2;", AvgOn, 0, "AvgOn=0;"},
        {6, "AvgType=-1;", AvgType, 0, "AvgType=0;"},
        {6, "AvgType=9;", AvgType, 5, "AvgType=5;"},
        {7, "AutoSynch=3;", AutoSynch, 1, "AutoSynch=1;"},
        {7, "AutoSynch=-4;", AutoSynch, 0, "AutoSynch=0;"},
        {2, "SmeterTop=-15;", SmeterTop, -15, "SmeterTop=-15;"},
        {2, "  SmeterTop = -20; top edge", SmeterTop, -20, "  SmeterTop=-20; top edge"},
    };
    for (const SettingCase& c : cases) {
        Lines lines = ExampleLines();
        lines[c.index] = c.line;
        TestCore fresh;
        fresh.windowFollowsFields = true;
        WriteBytes(kConfig, Text(lines));
        ASSERT_TRUE(fresh.LoadConfigLines());
        fresh.LoadConfig();
        EXPECT_EQ(c.field(fresh), c.read) << c.line;
        ASSERT_TRUE(fresh.SaveConfig()) << c.line;

        const Lines saved = LinesOnDisk();
        // A save rewrites lines in place and never adds or removes one.
        ASSERT_EQ(saved.size(), lines.size()) << c.line;
        EXPECT_EQ(saved[c.index], c.written) << c.line;
    }
}

TEST_F(ConfigFileTest, PortNameRules) {
    Lines lines = ExampleLines();
    lines[0] = "ComCat1= COM3;";
    lines.push_back("comcat1=COM7;");  // other letter case: not a key
    lines.push_back("ComCat10=COM9;"); // begins with the key: a ComCat1 line
    lines.push_back("ComCat1 without a value");
    Start(Text(lines));
    // The ComCat10 line is matched as a ComCat1 line and is the last one with a value, so its COM9
    // wins over " COM3"; the lowercase line is never read.
    EXPECT_EQ(core.FComPort, "COM9"); // the last line repeats the last value found

    core.FComPort = "COM4";
    ASSERT_TRUE(core.SaveConfig());
    const Lines saved = LinesOnDisk();
    EXPECT_EQ(saved[0], "ComCat1=COM4;");
    EXPECT_EQ(saved[8], "comcat1=COM7;");
    // The ComCat10 line is rewritten with the key ComCat1, while the line without "=" and ";" is
    // left as it was.
    EXPECT_EQ(saved[9], "ComCat1=COM4;");
    EXPECT_EQ(saved[10], "ComCat1 without a value");

    TestCore blank;
    // Eight lines, the least the file is accepted with; a bare "ComCat1" sets the port to empty.
    WriteBytes(kConfig, Text({"ComCat1", "a", "b", "c", "d", "e", "f", "g"}));
    ASSERT_TRUE(blank.LoadConfigLines());
    blank.LoadConfig();
    EXPECT_EQ(blank.FComPort, "");
}

TEST_F(ConfigFileTest, OtherLinesSurviveSeveralSaves) {
    // Comments, blank lines and a key that appears later in a line ("note: AvgType=3;") are never
    // touched; only lines that begin with a key, after leading blanks or a tab, are rewritten.
    const Lines original = {
        "# Settings of the meter; SmeterTop is the window's top edge",
        "",
        "ComCat1=COM11; the console's port",
        "ColorBackground=0;",
        "\tSmeterTop = 20 ; top edge",
        "SmeterLeft=20;",
        "   ",
        "TimerInterval=20;",
        "AvgOn=0;",
        "note: AvgType=3; is the default elsewhere",
        "AvgType=1;",
        "AutoSynch=1;",
        "",
    };
    Start(Text(original));
    Lines expected = original;
    for (int round = 1; round <= 3; ++round) {
        core.windowTop = 60 + round;
        core.windowLeft = -round;
        core.FAvgOn = round % 2 == 1;
        ASSERT_TRUE(core.SaveConfig());
        expected[4] = "\tSmeterTop=" + std::to_string(60 + round) + "; top edge";
        expected[5] = "SmeterLeft=" + std::to_string(-round) + ";";
        expected[8] = round % 2 == 1 ? "AvgOn=1;" : "AvgOn=0;";
        EXPECT_EQ(ReadBytes(kConfig), Text(expected)) << "save " << round;
    }
    TestCore next;
    ASSERT_TRUE(next.LoadConfigLines());
    next.LoadConfig();
    // After three rounds the file holds top 63, left -3, and AvgOn on, since 3 is odd.
    EXPECT_EQ(next.FSmeterTop, 63);
    EXPECT_EQ(next.FSmeterLeft, -3);
    EXPECT_TRUE(next.FAvgOn);
}

TEST_F(ConfigFileTest, LineWithoutSemicolonKeepsItsNeighbours) {
    Lines lines = ExampleLines();
    lines[6] = "AvgType=3";
    lines.insert(lines.begin() + 7, "keep me");
    Start(Text(lines));
    EXPECT_EQ(core.FAvgType, 0); // a line without a value reads as 0
    core.FAvgType = 4;
    EXPECT_FALSE(core.ReplaceValue("AvgType", 4));
    ASSERT_TRUE(core.SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), Text(lines));
}

TEST_F(ConfigFileTest, EveryLineOfARepeatedKeyTakesTheSavedValue) {
    Lines lines = ExampleLines();
    lines.push_back("TimerInterval=80;");
    Start(Text(lines));
    // The last line of a repeated key is the one read; the save writes the value to every line of
    // that key.
    EXPECT_EQ(core.FCatInterval, 80);
    core.FCatInterval = 40;
    ASSERT_TRUE(core.SaveConfig());
    const Lines saved = LinesOnDisk();
    EXPECT_EQ(saved[4], "TimerInterval=40;");
    EXPECT_EQ(saved[8], "TimerInterval=40;");

    TestCore next;
    ASSERT_TRUE(next.LoadConfigLines());
    next.LoadConfig();
    EXPECT_EQ(next.FCatInterval, 40);
}

TEST_F(ConfigFileTest, MissingKeyIsNeverAdded) {
    Lines lines = ExampleLines();
    lines[7] = "# no automatic start here";
    Start(Text(lines));
    // With no AutoSynch line the field still reads 1, and a save never adds the line.
    EXPECT_EQ(core.FAutoSynch, 1);
    core.FAutoSynch = 0;
    EXPECT_FALSE(core.ReplaceValue("AutoSynch", 0));
    ASSERT_TRUE(core.SaveConfig());
    EXPECT_EQ(LinesOnDisk(), lines);
}

TEST_F(ConfigFileTest, SevenLinesAreRefusedSevenAndABlankAccepted) {
    Lines seven = ExampleLines();
    seven.erase(seven.begin()); // no port line
    seven[4] = "AvgOn=1;";
    const std::string bytes = Text(seven);
    Start(bytes);
    // With seven lines nothing is taken from the file (AvgOn=1 stays off) and the save returns
    // false without an error box, leaving the file unchanged and writing no backup.
    EXPECT_FALSE(core.FAvgOn);
    EXPECT_EQ(core.FCatInterval, 20);
    core.windowTop = 300;
    core.windowLeft = 400;
    EXPECT_FALSE(core.SaveConfig());
    EXPECT_EQ(core.FSmeterTop, 300); // the position is taken all the same
    EXPECT_EQ(core.FSmeterLeft, 400);
    EXPECT_TRUE(core.errorBoxes.empty());
    EXPECT_EQ(ReadBytes(kConfig), bytes);
    EXPECT_FALSE(fs::exists(kBackup));

    Lines eight = seven;
    eight.push_back("");
    TestCore accepted;
    WriteBytes(kConfig, Text(eight));
    ASSERT_TRUE(accepted.LoadConfigLines());
    accepted.LoadConfig();
    EXPECT_TRUE(accepted.FAvgOn);
    EXPECT_TRUE(accepted.SaveConfig());
}

// Each save moves the file it replaces to the backup, so after two saves the backup holds the
// first save; the new file keeps the 0640 mode set on the old one.
TEST_F(ConfigFileTest, BackupHoldsTheVersionBeforeTheLatestSave) {
    const std::string first = Fixture("example-crlf.txt");
    Start(first);
    ::chmod(kConfig, 0640);
    core.windowTop = 1;
    ASSERT_TRUE(core.SaveConfig());
    const std::string second = ReadBytes(kConfig);
    EXPECT_EQ(ReadBytes(kBackup), first);

    core.windowTop = 2;
    ASSERT_TRUE(core.SaveConfig());
    EXPECT_EQ(ReadBytes(kBackup), second);
    EXPECT_NE(ReadBytes(kConfig), second);
    EXPECT_EQ(fs::status(kConfig).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_TRUE(StrayFiles().empty());
}

TEST_F(ConfigFileTest, BackupThatCannotBeReplacedDoesNotStopTheSave) {
    Start(Fixture("example-crlf.txt"));
    // A non-empty folder with the backup's name cannot be replaced; the save still writes the
    // file, shows no box, and leaves the folder where it was.
    fs::create_directories(std::string(kBackup) + "/inside");
    core.windowTop = 60;
    EXPECT_TRUE(core.SaveConfig());
    EXPECT_EQ(LinesOnDisk()[2], "SmeterTop=60;");
    EXPECT_TRUE(fs::is_directory(kBackup));
    EXPECT_TRUE(core.errorBoxes.empty());
}

// A failed write leaves the previous file and backup as they were, reports
// once with the reason on the box's second line and leaves nothing behind.
class FailedSaveTest : public ConfigFileTest {
protected:
    // The first save leaves a backup to compare against; the top then changes to 61 and the boxes
    // are cleared, so only the failing save is judged.
    void SetUp() override {
        Start(Fixture("example-crlf.txt"));
        core.windowTop = 60;
        ASSERT_TRUE(core.SaveConfig());
        before = ReadBytes(kConfig);
        backupBefore = ReadBytes(kBackup);
        core.windowTop = 61;
        core.errorBoxes.clear();
    }

    void ExpectNothingChanged(const std::string& why) {
        EXPECT_EQ(ReadBytes(kConfig), before);
        EXPECT_EQ(ReadBytes(kBackup), backupBefore);
        // One box only: the first line is kNotSaved, then "\n\r", then the reason.
        EXPECT_EQ(core.errorBoxes, std::vector<std::string>{std::string(kNotSaved) + "\n\r" + why});
        EXPECT_TRUE(StrayFiles().empty());
        // The failed save has still put the new value into the lines in memory.
        EXPECT_EQ(core.FConfigLines[2], "SmeterTop=61;"); // memory keeps the new values
    }

    std::string before;
    std::string backupBefore;
};

TEST_F(FailedSaveTest, ReadOnlyFolder) {
    // Root writes into a folder whatever its mode, so the test could not fail the save.
    if (::geteuid() == 0)
        GTEST_SKIP() << "a read-only folder does not stop root";
    ::chmod(".", 0555);
    // The folder's mode is restored before any check, so a failed expectation does not leave a
    // folder that cannot be cleaned up.
    const bool saved = core.SaveConfig();
    ::chmod(".", 0755);
    EXPECT_FALSE(saved);
    ExpectNothingChanged("Its folder cannot be written: Permission denied.");
}

TEST_F(FailedSaveTest, ReadOnlyFile) {
    ::chmod(kConfig, 0444);
    EXPECT_FALSE(core.SaveConfig());
    ExpectNothingChanged("It is read-only.");
}

TEST_F(FailedSaveTest, WriteCutShortByFileSizeLimit) {
    // The limit stops root too: the new text cannot be written in full.
    struct rlimit old {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Past the limit the kernel sends SIGXFSZ, which would end the process; ignoring it makes the
    // write fail with "File too large".
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    // 16 bytes is less than the example's text, so the write stops partway through.
    small.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool saved = core.SaveConfig();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_FALSE(saved);
    ExpectNothingChanged("It cannot be written: File too large.");
}

} // namespace
