// Settings a file may lack (CalibrationDb): a file without them loads and
// saves as it always did; a save adds one as a new last line only once its
// value was set, and rewrites an existing line in place; a value that does
// not serve counts as absent and, left unchanged, stays in the file as it is.
#include "core/OptionalSettings.h"
#include "core/SmeterCore.h"
#include "settings/TextLines.h"
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

const char* const kConfig = "ConfigVorrim-Rozi.txt";

Lines ExampleLines() {
    return {"ComCat1=COM11;",    "ColorBackground=0;", "SmeterTop=20;", "SmeterLeft=20;",
            "TimerInterval=20;", "AvgOn=0;",           "AvgType=1;",    "AutoSynch=1;"};
}

std::string Text(const Lines& lines) {
    return EncodeTextLines(lines);
}

// The example with extra lines after its eight.
std::string ExampleWith(const Lines& extra) {
    Lines lines = ExampleLines();
    lines.insert(lines.end(), extra.begin(), extra.end());
    return Text(lines);
}

// A core that loads the file in the current folder as the program does.
std::unique_ptr<QuietCore> Loaded() {
    auto core = std::make_unique<QuietCore>();
    EXPECT_TRUE(core->LoadConfigLines());
    core->LoadConfig();
    return core;
}

class OptionalSettingsTest : public testing::Test {
protected:
    TempFolder folder;
};

// Files that do not set the key, some with lines that look like it: read as
// no calibration, and a save with nothing changed writes the same bytes.
TEST_F(OptionalSettingsTest, FilesWithoutTheKeySaveByteForByte) {
    const std::string files[] = {
        Fixture("example-crlf.txt"),           ExampleWith({"; CalibrationDb=-33.0; a comment"}),
        ExampleWith({"CalibrationDb=-33.0"}),  // no ";": no value
        ExampleWith({"CalibrationDb -33.0;"}), // no "="
        ExampleWith({"calibrationdb=-33.0;"}), // another letter case: another key
        ExampleWith({"", "  ", "# the end"}),
    };
    for (const std::string& bytes : files) {
        SCOPED_TRACE(bytes);
        WriteBytes(kConfig, bytes);
        auto core = Loaded();
        EXPECT_EQ(core->FCalibration.Db(), 0);
        ASSERT_TRUE(core->SaveConfig());
        EXPECT_EQ(ReadBytes(kConfig), bytes);
        // The eight keys changed and saved: still no calibration line.
        core->FCatInterval = 40;
        ASSERT_TRUE(core->SaveConfig());
        EXPECT_EQ(ReadBytes(kConfig).find("CalibrationDb="),
                  bytes.find("CalibrationDb=")); // none added
    }
}

TEST_F(OptionalSettingsTest, TheKeyIsAddedAsTheLastLineOnceSet) {
    const std::string before = Fixture("example-crlf.txt");
    WriteBytes(kConfig, before);
    auto core = Loaded();

    // Set and set back before a save: nothing to add.
    core->FCalibration.SetDb(4.5);
    core->FCalibration.SetDb(0);
    ASSERT_TRUE(core->SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), before);

    core->FCalibration.SetDb(-33);
    ASSERT_TRUE(core->SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), before + "CalibrationDb=-33.0;\r\n");
    // Saved again: one line, not a second one.
    ASSERT_TRUE(core->SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), before + "CalibrationDb=-33.0;\r\n");
    EXPECT_EQ(Loaded()->FCalibration.Db(), -33);

    // Set back to none after it was written: the line says so.
    core->FCalibration.SetDb(0);
    ASSERT_TRUE(core->SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), before + "CalibrationDb=0.0;\r\n");
}

TEST_F(OptionalSettingsTest, AnExistingLineIsRewrittenInPlace) {
    Lines lines = ExampleLines();
    lines.insert(lines.begin() + 3, "  CalibrationDb=5.0; at the antenna");
    lines.push_back("# last line");
    WriteBytes(kConfig, Text(lines));
    auto core = Loaded();
    EXPECT_EQ(core->FCalibration.Db(), 5.0);

    core->FCalibration.SetDb(-6.5);
    ASSERT_TRUE(core->SaveConfig());
    lines[3] = "  CalibrationDb=-6.5; at the antenna";
    EXPECT_EQ(ReadBytes(kConfig), Text(lines));
    EXPECT_EQ(Loaded()->FCalibration.Db(), -6.5);
}

struct ValueCase {
    const char* text;
    std::optional<double> db; // nullopt: counts as absent
};

// What a value reads as; one that does not serve reads as no calibration, is
// left as it is by a save that does not change it, and is replaced in its
// line by one that does.
TEST_F(OptionalSettingsTest, ValuesThatDoNotServeCountAsAbsent) {
    const ValueCase cases[] = {
        {"-33.0", -33.0}, {"12", 12.0},   {"+12.5", 12.5},       {"-6.5", -6.5},
        {"0", 0.0},       {"-0.0", 0.0},  {" -6.5", -6.5},       {"-100.0", -100.0},
        {"100", 100.0},   {"-0.5", -0.5}, {"abc", std::nullopt}, {"", std::nullopt},
        {"-6.55", {}},    {"6.50", {}},   {"100.1", {}},         {"-100.1", {}},
        {"1000", {}},     {"-6,5", {}},   {"-6.5 ", {}},         {"1e2", {}},
        {"0x10", {}},     {"$10", {}},    {"- 6.5", {}},         {".5", {}},
        {"5.", {}},       {"+-5", {}},    {"6.5.0", {}},         {"nan", {}},
    };
    for (const ValueCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(CalibrationOf(c.text), c.db);

        const std::string line = std::string("CalibrationDb=") + c.text + ";";
        const std::string bytes = ExampleWith({line});
        WriteBytes(kConfig, bytes);
        auto core = Loaded();
        EXPECT_EQ(core->FCalibration.Db(), c.db.value_or(0.0));
        ASSERT_TRUE(core->SaveConfig());
        EXPECT_EQ(ReadBytes(kConfig), bytes);

        core->FCalibration.SetDb(42);
        ASSERT_TRUE(core->SaveConfig());
        EXPECT_EQ(ReadBytes(kConfig), ExampleWith({"CalibrationDb=42.0;"}));
    }
}

TEST(CalibrationText, OneDecimalAndNoNegativeZero) {
    const std::pair<double, const char*> cases[] = {
        {-33, "-33.0"},  {12.5, "12.5"},  {0, "0.0"},     {-0.0, "0.0"},    {-0.04, "0.0"},
        {12.25, "12.3"}, {-6.54, "-6.5"}, {100, "100.0"}, {-100, "-100.0"},
    };
    for (const auto& [db, text] : cases)
        EXPECT_EQ(CalibrationText(db), text) << db;
}

// Two copies, one per receiver, share the file: each keeps the calibration
// the other set, and the later setting wins.
class TwoCopiesCalibrate : public testing::Test {
protected:
    void Start() {
        rx1 = std::make_unique<ProbeCore>();
        rx2 = std::make_unique<ProbeCore>();
        for (ProbeCore* copy : {rx1.get(), rx2.get()}) {
            copy->FormCreate(slots.Path());
            copy->FormShow();
        }
        ASSERT_EQ(rx2->FRxNumber, 2);
    }
    void CloseBoth(bool rx2First) {
        (rx2First ? rx2 : rx1)->Close();
        (rx2First ? rx1 : rx2)->Close();
        rx1.reset();
        rx2.reset();
    }

    TempFolder folder;
    ScratchFolder slots;
    std::unique_ptr<ProbeCore> rx1;
    std::unique_ptr<ProbeCore> rx2;
};

TEST_F(TwoCopiesCalibrate, EachKeepsTheOthersChange) {
    for (const bool rx2Sets : {false, true}) {
        SCOPED_TRACE(rx2Sets ? "receiver 2 calibrates" : "receiver 1 calibrates");
        WriteBytes(kConfig, Text(ExampleLines()));
        Start();
        ProbeCore& setter = rx2Sets ? *rx2 : *rx1;
        ProbeCore& other = rx2Sets ? *rx1 : *rx2;
        setter.FCalibration.SetDb(-6.5);
        ASSERT_TRUE(setter.SaveConfig());
        // The other copy changes another setting and saves.
        other.FCatInterval = 40;
        ASSERT_TRUE(other.SaveConfig());
        CloseBoth(/*rx2First=*/!rx2Sets);
        Lines expected = ExampleLines();
        expected[4] = "TimerInterval=40;";
        expected.push_back("CalibrationDb=-6.5;");
        EXPECT_EQ(ReadBytes(kConfig), Text(expected));
    }
}

TEST_F(TwoCopiesCalibrate, TheLaterCalibrationWins) {
    WriteBytes(kConfig, Text(ExampleLines()));
    Start();
    rx1->FCalibration.SetDb(3);
    ASSERT_TRUE(rx1->SaveConfig());
    rx2->FCalibration.SetDb(-12.5);
    ASSERT_TRUE(rx2->SaveConfig());
    CloseBoth(/*rx2First=*/false);
    Lines expected = ExampleLines();
    expected.push_back("CalibrationDb=-12.5;");
    EXPECT_EQ(ReadBytes(kConfig), Text(expected));
}

} // namespace
