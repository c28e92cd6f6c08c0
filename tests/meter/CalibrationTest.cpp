// The calibration: added to every reading before smoothing, the dial's clamp
// after it; the reading now kept unsmoothed for the Calibrate dialog, and the
// arithmetic that dialog and the Setup field apply.
#include "core/Calibration.h"
#include "base/NumberText.h"
#include "core/SmeterCore.h"
#include "tests/meter/CoreProbe.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Every reading the core tells of.
class ReadingLog : public LevelListener {
public:
    std::vector<Reading> readings;
    void LevelRead(const Reading& reading) override { readings.push_back(reading); }
};

// A serial console at -100 dBm ("ZZSM0080;"), read by the meter as polling
// reads it, with CalibrationDb=-6.5: the level -106.5 and its needle angle.
TEST(Calibration, AReplyReadsWithTheCalibrationAdded) {
    MeterOnPty link;
    ASSERT_TRUE(link.pty.ok());
    ASSERT_TRUE(link.core.LinkFor(link.pty.slavePath()).Begin());
    link.core.FCalibration.SetDb(-6.5);
    ReadingLog log;
    link.core.Readings().Add(&log);

    ASSERT_TRUE(link.Answer("ZZSM0080;"));
    link.core.ReadReply();

    ASSERT_EQ(log.readings.size(), 1u);
    EXPECT_EQ(log.readings[0].level, -106.5);
    EXPECT_EQ(link.core.FNeedleAngle, AngleForLevel(-106.5));
    EXPECT_NE(link.core.FNeedleAngle, AngleForLevel(-100));
    EXPECT_EQ(link.core.FCalibration.LastReading(), -100);
    ASSERT_EQ(link.core.repaints.size(), 1u);
    EXPECT_EQ(link.core.repaints[0], AngleForLevel(-106.5));
    link.core.Readings().Remove(&log);
}

struct ClampCase {
    double level; // as the link gives it
    double calibration;
    double angle;
};

// Levels in dBm from a link (rigctld's, say) with a calibration: the sum is
// what the needle shows, still held to the dial's arc.
TEST(Calibration, TheDialClampsAfterTheOffset) {
    const ClampCase cases[] = {
        {-85, 12.0, AngleForLevel(-73)},   // rigctld's dummy rig read as S9
        {-121, -6.5, kRestAngle},          // inside the arc alone, below it after
        {-140, 100.0, AngleForLevel(-40)}, // below the arc alone, inside after
        {10, 12.0, kEndAngle},             // beyond the end after
        {25, 5.0, kEndAngle},              // at the top of what a receiver reports
        {40, -100.0, AngleForLevel(-60)},
        {-30, -100.0, kRestAngle},
    };
    for (const ClampCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " dBm " + std::to_string(c.calibration) + " dB");
        QuietCore core;
        core.FCalibration.SetDb(c.calibration);
        LinkInput input;
        input.levels = {{c.level, 0}};
        core.TakeInput(input);
        EXPECT_EQ(core.FNeedleAngle, c.angle);
        EXPECT_GE(core.FNeedleAngle, kRestAngle);
        EXPECT_LE(core.FNeedleAngle, kEndAngle);
        EXPECT_EQ(core.FCalibration.LastReading(), c.level);
    }
}

// The reading now is the link's last level while levels come; a stop, and a
// console gone quiet (the needle resting), leave none to calibrate from.
TEST(Calibration, TheReadingNowIsGoneWhenPollingStopsOrRests) {
    MeterOnPty link;
    ProbeCore& core = link.core;
    EXPECT_EQ(core.FCalibration.LastReading(), kNoLevel);
    // One reading's two ticks: the request, then the reply read.
    const auto tick = [&](const std::string& reply) {
        core.Timer_CATTimer();
        link.Wire(6);
        if (!reply.empty()) {
            ASSERT_TRUE(link.Answer(reply));
        }
        core.Timer_CATTimer();
    };

    core.AntButtonSynchClick();
    ASSERT_TRUE(core.FSynchOn);
    link.Wire(6); // the start's own request, left unanswered
    tick("ZZSM0134;");
    EXPECT_EQ(core.FCalibration.LastReading(), -73);
    tick("ZZSM0080;");
    EXPECT_EQ(core.FCalibration.LastReading(), -100);

    // Quiet for longer than the limit: the needle rests, no reading now.
    for (int ms = 0; ms <= TSmeterCore::kQuietLimitMs; ms += 2 * core.FCatInterval)
        tick("");
    EXPECT_EQ(core.FNeedleAngle, kRestAngle);
    EXPECT_EQ(core.FCalibration.LastReading(), kNoLevel);

    tick("ZZSM0080;");
    EXPECT_EQ(core.FCalibration.LastReading(), -100);
    core.AntButtonSynchOnClick();
    EXPECT_EQ(core.FCalibration.LastReading(), kNoLevel);
}

struct PlanCase {
    const char* name;
    double raw;
    double current;
    const char* wanted;
    bool ready;
    double newDb;
    const char* outcomeHas; // a part of the outcome's text
};

TEST(Calibration, PlanSetsTheReadingNowToTheWantedLevel) {
    const PlanCase cases[] = {
        {"S9 from -85", -85, 0, "-73", true, 12.0, "+12.0 dB"},
        {"the calibration in force does not count", -85, 30, "-73", true, 12.0, "+12.0 dB"},
        {"a level with a decimal", -100, 0, "-106.5", true, -6.5, "-6.5 dB"},
        {"a receiver in dBFS with two decimals", -40.04, 0, "-73", true, -33.0, "-33.0 dB"},
        {"blanks around the level", -85, 0, "  -73.0 ", true, 12.0, "+12.0"},
        {"no change", -73, 0, "-73", true, 0.0, "becomes 0.0 dB"},
        {"the upper bound", -173, 0, "-73", true, 100.0, "+100.0 dB"},
        {"the lower bound", 27, 0, "-73", true, -100.0, "-100.0 dB"},
        {"beyond the upper bound", -173.1, 0, "-73", false, 0, "+100.1 dB; it can be"},
        {"a stopped receiver's -200", -200, 0, "-73", false, 0, "+127.0 dB; it can be"},
        {"beyond the lower bound", 30, 0, "-73", false, 0, "-103.0 dB; it can be"},
        {"two decimals", -85, 0, "-73.25", false, 0, "Type the level"},
        {"not a number", -85, 0, "S9", false, 0, "Type the level"},
        {"nothing typed", -85, 0, "", false, 0, "Type the level"},
        {"no reading", kNoLevel, 0, "-73", false, 0, ""},
    };
    for (const PlanCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CalibrationPlan plan = PlanCalibration(c.raw, c.current, c.wanted);
        EXPECT_EQ(plan.ready, c.ready);
        if (c.ready) {
            EXPECT_EQ(plan.newDb, c.newDb);
        }
        EXPECT_NE(plan.outcome.find(c.outcomeHas), std::string::npos) << plan.outcome;
        if (c.raw == kNoLevel)
            EXPECT_EQ(plan.reading.rfind("No reading now", 0), 0u) << plan.reading;
        else
            EXPECT_EQ(plan.reading.find("No reading"), std::string::npos) << plan.reading;
    }
}

TEST(Calibration, PlanShowsTheReadingOnTheDial) {
    EXPECT_EQ(PlanCalibration(-85, 12, "-73").reading,
              "Reads now: -73.0 dBm, S9 (-85.0 from the receiver, calibration +12.0 dB).");
    EXPECT_EQ(PlanCalibration(-100, 0, "-73").reading,
              "Reads now: -100.0 dBm, S5 (-100.0 from the receiver, calibration 0.0 dB).");
}

struct EntryCase {
    const char* typed;
    CalibrationEntry::Kind kind;
    double db;
    const char* shown;
};

// The Setup field: empty or 0 is no calibration; a number beyond the bounds
// becomes the bound and is shown; anything else applies nothing.
TEST(Calibration, TypedEntries) {
    using K = CalibrationEntry::Kind;
    const EntryCase cases[] = {
        {"", K::Applied, 0, ""},
        {"  ", K::Applied, 0, ""},
        {"0", K::Applied, 0, "0"},
        {"-6.5", K::Applied, -6.5, "-6.5"},
        {"+12", K::Applied, 12, "+12"},
        {"100.0", K::Applied, 100, "100.0"},
        {"-100", K::Applied, -100, "-100"},
        {"100.1", K::BroughtIntoRange, 100, "100.0"},
        {"150", K::BroughtIntoRange, 100, "100.0"},
        {"-999.9", K::BroughtIntoRange, -100, "-100.0"},
        {"-", K::NotANumber, 0, "-"},
        {"12.", K::NotANumber, 0, "12."},
        {".5", K::NotANumber, 0, ".5"},
        {"1.25", K::NotANumber, 0, "1.25"},
        {"abc", K::NotANumber, 0, "abc"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.typed + "\"");
        const CalibrationEntry entry = ReadCalibrationEntry(c.typed);
        EXPECT_EQ(entry.kind, c.kind);
        if (c.kind != K::NotANumber) {
            EXPECT_EQ(entry.db, c.db);
        }
        EXPECT_EQ(entry.shown, c.shown);
    }
}

TEST(Calibration, SignedDb) {
    EXPECT_EQ(SignedDb(12), "+12.0 dB");
    EXPECT_EQ(SignedDb(-6.5), "-6.5 dB");
    EXPECT_EQ(SignedDb(0), "0.0 dB");
    EXPECT_EQ(SignedDb(-0.01), "0.0 dB");
}

} // namespace
