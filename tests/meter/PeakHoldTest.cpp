// Peak hold: the mark's level for sequences of levels and times, the meter
// feeding it (only while on, cleared when the needle rests or stops), and the
// optional setting PeakHold in real settings files.
#include "core/PeakHold.h"
#include "core/OptionalSettings.h"
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// --- The model ---

struct Step {
    double level;
    int64_t ms;
    double peak; // the mark after the step
};

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

// Hold 3 s from the last time the needle reached the mark, then 20 dB/s down
// until the needle is met.
const Sequence kSequences[] = {
    {"the first level is the peak", {{-90, 0, -90}}},
    {"rising follows the needle", {{-100, 0, -100}, {-80, 20, -80}, {-60, 40, -60}}},
    {"held for the hold time",
     {{-50, 0, -50}, {-100, 20, -50}, {-110, 1500, -50}, {-100, 3000, -50}}},
    {"falls at 20 dB/s after it",
     {{-50, 0, -50}, {-100, 20, -50}, {-100, 3500, -60}, {-100, 4000, -70}}},
    {"stops falling at the needle and follows it",
     {{-50, 0, -50}, {-100, 20, -50}, {-100, 6000, -100}, {-110, 6020, -100}}},
    {"the needle meeting the falling mark holds it anew",
     {{-50, 0, -50},
      {-100, 20, -50},
      {-75, 4000, -70},
      {-70, 4250, -70},
      {-90, 5000, -70},
      {-90, 7240, -70},
      {-90, 8250, -90}}},
    {"a lower peak within the hold changes nothing",
     {{-50, 0, -50}, {-100, 20, -50}, {-60, 1000, -50}, {-100, 3000, -50}, {-100, 3500, -60}}},
    {"the hold counts from the last time the needle stood there",
     {{-50, 0, -50}, {-50, 2000, -50}, {-100, 2020, -50}, {-100, 5000, -50}, {-100, 5500, -60}}},
    {"past the end of the scale too", {{40, 0, 40}, {-73, 20, 40}, {-73, 5000, 0}}},
    {"a clock that went back holds", {{-50, 10000, -50}, {-100, 9000, -50}}},
};

TEST(PeakHold, MarkForSequencesOfLevels) {
    for (const Sequence& sequence : kSequences) {
        SCOPED_TRACE(sequence.name);
        TPeakHold hold;
        EXPECT_FALSE(hold.Peak());
        for (const Step& step : sequence.steps) {
            SCOPED_TRACE(step.ms);
            hold.Take(step.level, step.ms);
            ASSERT_TRUE(hold.Peak());
            EXPECT_DOUBLE_EQ(*hold.Peak(), step.peak);
        }
    }
}

TEST(PeakHold, ClearForgetsThePeak) {
    TPeakHold hold;
    hold.Take(-50, 0);
    hold.Clear();
    EXPECT_FALSE(hold.Peak());
    hold.Take(-100, 20);
    EXPECT_EQ(hold.Peak(), -100);
}

// --- The meter feeding it ---

int64_t gNow = 0;
int64_t TestClock() {
    return gNow;
}

class PeakCore : public QuietCore {
public:
    PeakCore() { FClockMs = TestClock; }
    int repaints = 0;

protected:
    void RepaintMeter() override { ++repaints; }
};

TEST(PeakHoldMeter, MarkFollowsTheSmoothedLevelOnlyWhileOn) {
    gNow = 0;
    PeakCore meter;
    meter.SetLevel(-50);
    EXPECT_FALSE(meter.PeakMarkAngle());

    meter.SetPeakHold(true);
    EXPECT_FALSE(meter.PeakMarkAngle());
    meter.SetLevel(-53);
    meter.SetLevel(-100);
    ASSERT_TRUE(meter.PeakMarkAngle());
    EXPECT_EQ(*meter.PeakMarkAngle(), AngleForLevel(-53));

    gNow = 3500;
    meter.SetLevel(-100);
    EXPECT_EQ(*meter.PeakMarkAngle(), AngleForLevel(-63));

    // The level shown, not the reading: with AVG on a fall is one step.
    meter.FAvgOn = true;
    meter.FLastLevel = kNoLevel;
    meter.SetPeakHold(true);
    meter.SetLevel(-40);
    meter.SetLevel(-120);
    EXPECT_EQ(meter.FLastLevel, -42);
    EXPECT_EQ(*meter.PeakMarkAngle(), AngleForLevel(-40));

    // Off: no mark, and switching on again starts afresh.
    const int before = meter.repaints;
    meter.SetPeakHold(false);
    EXPECT_EQ(meter.repaints, before + 1);
    EXPECT_FALSE(meter.PeakMarkAngle());
    meter.SetLevel(-90);
    EXPECT_FALSE(meter.PeakMarkAngle());
    meter.SetPeakHold(true);
    EXPECT_FALSE(meter.PeakMarkAngle());
}

TEST(PeakHoldMeter, NoMarkAtTheNeedlesRest) {
    gNow = 0;
    PeakCore meter;
    meter.SetPeakHold(true);
    meter.SetLevel(-130);
    EXPECT_FALSE(meter.PeakMarkAngle());
    meter.SetLevel(-126);
    EXPECT_TRUE(meter.PeakMarkAngle());
}

// The mark goes with the needle when polling stops or the console falls
// silent, however high the peak was a moment before.
TEST(PeakHoldMeter, RestAndStopTakeTheMark) {
    for (const bool stop : {true, false}) {
        SCOPED_TRACE(stop ? "stop" : "silent console");
        gNow = 0;
        PtyPair pty;
        ASSERT_TRUE(pty.ok());
        ProbeCore meter;
        meter.FClockMs = TestClock;
        meter.FPort = std::make_unique<TPortaSeriale>();
        meter.FComPort = pty.slavePath();
        meter.SetPeakHold(true);
        meter.AntButtonSynchClick();
        ASSERT_TRUE(meter.FSynchOn);
        ASSERT_EQ(pty.read(6, 5s), "ZZSM0;");
        ASSERT_TRUE(pty.write("ZZSM0174;"));
        ASSERT_TRUE(waitForBytes(pty.slave(), 9, 5s));
        // A request on one tick, the reply read on the next.
        meter.Timer_CATTimer();
        meter.Timer_CATTimer();
        ASSERT_EQ(meter.FNeedleAngle, AngleForLevel(-53));
        meter.SetLevel(-100);
        ASSERT_EQ(meter.PeakMarkAngle(), AngleForLevel(-53));

        if (stop) {
            meter.AntButtonSynchOnClick();
        } else {
            for (int tick = 0; tick * meter.FCatInterval <= TSmeterCore::kQuietLimitMs; ++tick)
                meter.Timer_CATTimer();
        }
        EXPECT_EQ(meter.FNeedleAngle, kRestAngle);
        EXPECT_FALSE(meter.PeakMarkAngle());
        if (meter.FSynchOn)
            meter.AntButtonSynchOnClick();
    }
}

// --- The setting ---

const char* const kConfig = "ConfigVorrim-Rozi.txt";

std::string ExampleText() {
    return "ComCat1=COM11;\r\nColorBackground=0;\r\nSmeterTop=20;\r\nSmeterLeft=20;\r\n"
           "TimerInterval=20;\r\nAvgOn=0;\r\nAvgType=1;\r\nAutoSynch=1;\r\n";
}

// The meter after reading the file with text.
void Load(QuietCore& meter, const std::string& text) {
    WriteBytes(kConfig, text);
    ASSERT_TRUE(meter.LoadConfigLines());
    meter.LoadConfig();
}

TEST(PeakHoldSetting, ReadFromTheFile) {
    const struct {
        const char* line;
        bool on;
    } rows[] = {
        {"", false},
        {"PeakHold=1;\r\n", true},
        {"PeakHold=0;\r\n", false},
        {"  PeakHold= 1;\r\n", true},
        {"PeakHold=2;\r\n", false},
        {"PeakHold=yes;\r\n", false},
        {"PeakHold=;\r\n", false},
        {"PeakHold=1\r\n", false},
        {"PeakHold=0;\r\nPeakHold=1;\r\n", true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.line);
        TempFolder folder;
        QuietCore meter;
        Load(meter, ExampleText() + row.line);
        EXPECT_EQ(meter.FPeakHold.On(), row.on);
    }
}

// A file without the key, or with a value the meter cannot use, is saved
// byte for byte while the choice is left alone.
TEST(PeakHoldSetting, UnchangedChoiceKeepsTheFile) {
    for (const std::string extra : {"", "PeakHold=1;\r\n", "PeakHold=yes;\r\n"}) {
        SCOPED_TRACE(extra);
        TempFolder folder;
        QuietCore meter;
        Load(meter, ExampleText() + extra);
        ASSERT_TRUE(meter.SaveConfig());
        EXPECT_EQ(ReadBytes(kConfig), ExampleText() + extra);
    }
}

TEST(PeakHoldSetting, SwitchingAddsOrRewritesTheKey) {
    TempFolder folder;
    QuietCore meter;
    Load(meter, ExampleText());
    meter.SetPeakHold(true);
    ASSERT_TRUE(meter.SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), ExampleText() + "PeakHold=1;\r\n");

    meter.SetPeakHold(false);
    ASSERT_TRUE(meter.SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), ExampleText() + "PeakHold=0;\r\n");

    // Another copy reads the choice back.
    QuietCore next;
    Load(next, ExampleText() + " PeakHold=1; kept\r\n");
    EXPECT_TRUE(next.FPeakHold.On());
    next.SetPeakHold(false);
    ASSERT_TRUE(next.SaveConfig());
    EXPECT_EQ(ReadBytes(kConfig), ExampleText() + " PeakHold=0; kept\r\n");
}

// No key of the table is the start of another: lines are matched by prefix.
TEST(PeakHoldSetting, NoKeyIsThePrefixOfAnother) {
    std::vector<std::string> keys = {"ComCat1",       "ColorBackground", "SmeterTop", "SmeterLeft",
                                     "TimerInterval", "AvgOn",           "AvgType",   "AutoSynch"};
    for (const OptionalSetting& setting : OptionalSettings())
        keys.push_back(setting.key);
    for (const std::string& a : keys)
        for (const std::string& b : keys)
            if (a != b) {
                EXPECT_NE(b.compare(0, a.size(), a), 0) << a << " starts " << b;
            }
}

} // namespace
