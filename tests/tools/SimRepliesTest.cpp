// What the simulator answers, seen from the meter's end of the pseudo-terminal.

#include "SimHarness.h"
#include "tests/support/PtyPair.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <set>
#include <thread>

namespace {

// sim_ is declared before meter_, so members are destroyed in reverse and the meter's end closes
// before the simulator is killed.
class SimReplies : public ::testing::Test {
protected:
    // Starts the simulator and opens the path it prints, as the meter would.
    void start(const std::vector<std::string>& args) {
        sim_ = std::make_unique<SimProcess>(args);
        ASSERT_TRUE(sim_->started());
        path_ = sim_->firstLine();
        ASSERT_FALSE(path_.empty()) << "no path printed; stderr: " << sim_->errorText();
        meter_ = std::make_unique<MeterEnd>(path_);
        ASSERT_TRUE(meter_->ok()) << "cannot open " << path_;
    }

    // Returns at the replies-th semicolon or after kPatience. A failed write is recorded, but the
    // read still runs.
    std::string ask(const std::string& commands, size_t replies = 1) {
        EXPECT_TRUE(meter_->write(commands));
        return meter_->readReplies(replies);
    }

    std::unique_ptr<SimProcess> sim_;
    std::string path_;
    std::unique_ptr<MeterEnd> meter_;
};

// The reading is twice the level above -140 dBm: 2 × (-73 + 140) = 134.
TEST_F(SimReplies, FixedLevelMinus73AnswersS9) {
    start({"--level", "-73"});
    EXPECT_EQ(ask("ZZSM0;"), "ZZSM0134;");
}

struct LevelCase {
    const char* dBm;
    const char* reply;
};

void PrintTo(const LevelCase& c, std::ostream* os) {
    *os << c.dBm << " dBm";
}

class SimLevels : public SimReplies, public ::testing::WithParamInterface<LevelCase> {};

// For example, -13 gives 2 × 127 = 254 and -139 gives 2. Levels of -140 and below clamp to 0; 359
// gives 998, and 360 gives 1000, which clamps to 999.
TEST_P(SimLevels, ReplyCarriesTwiceTheLevelAboveMinus140Clamped) {
    start({"--level", GetParam().dBm});
    EXPECT_EQ(ask("ZZSM0;"), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Levels, SimLevels,
    ::testing::Values(LevelCase{"-73", "ZZSM0134;"}, LevelCase{"-13", "ZZSM0254;"},
                      LevelCase{"-139", "ZZSM0002;"}, LevelCase{"-140", "ZZSM0000;"},
                      LevelCase{"-141", "ZZSM0000;"}, LevelCase{"-1000", "ZZSM0000;"},
                      LevelCase{"359", "ZZSM0998;"}, LevelCase{"360", "ZZSM0999;"},
                      LevelCase{"1000", "ZZSM0999;"}),
    [](const auto& info) {
        // Test names may not hold '-', so the sign becomes a word: "-73" names minus73.
        const std::string dBm = info.param.dBm;
        return dBm[0] == '-' ? "minus" + dBm.substr(1) : "plus" + dBm;
    });

struct FloodCase {
    const char* flood;
    const char* command;
    size_t replies;
    const char* shape; // see hasShape()
};

void PrintTo(const FloodCase& c, std::ostream* os) {
    *os << "--flood " << c.flood << " " << c.command;
}

class SimFlood : public SimReplies, public ::testing::WithParamInterface<FloodCase> {};

// Each ZZSM reply is preceded by flood replies for the same receiver, alternating 000 and 999.
// With --flood 3, ZZSM1 gets 1000, 1999, 1000 and then its real 1080 (2 × 40 for -100 dBm). ZZMD
// gets none, and drain checks that nothing follows.
TEST_P(SimFlood, GoesBeforeEachSmeterReplyOnly) {
    start({"--level", "-73", "--level2", "-100", "--flood", GetParam().flood});
    const std::string replies = ask(GetParam().command, GetParam().replies);
    EXPECT_TRUE(hasShape(replies, GetParam().shape)) << replies;
    EXPECT_EQ(meter_->drain(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Floods, SimFlood,
    ::testing::Values(FloodCase{"0", "ZZSM0;", 1, "ZZSM0134;"},
                      FloodCase{"1", "ZZSM0;", 2, "ZZSM0000;ZZSM0134;"},
                      FloodCase{"4", "ZZSM0;", 5, "ZZSM0000;ZZSM0999;ZZSM0000;ZZSM0999;ZZSM0134;"},
                      FloodCase{"3", "ZZSM1;", 4, "ZZSM1000;ZZSM1999;ZZSM1000;ZZSM1080;"},
                      FloodCase{"3", "ZZMD;", 1, "ZZMD##;"},
                      FloodCase{"2", "ZZMD;ZZSM1;ZZSM0;", 7,
                                "ZZMD##;ZZSM1000;ZZSM1999;ZZSM1080;ZZSM0000;ZZSM0999;ZZSM0134;"}),
    [](const auto& info) {
        // Semicolons are left out of the name: flood 2 with "ZZMD;ZZSM1;ZZSM0;" is named
        // flood2_ZZMDZZSM1ZZSM0.
        std::string name = std::string("flood") + info.param.flood + "_";
        for (const char* c = info.param.command; *c != '\0'; ++c)
            if (*c != ';')
                name += *c;
        return name;
    });

TEST_F(SimReplies, EachReceiverHasItsOwnLevel) {
    start({"--level", "-100", "--level2", "-53"});
    // --level2 -53 gives 2 × 87 = 174 on receiver 1 and --level -100 gives 2 × 40 = 80 on receiver
    // 0, so levels swapped between receivers would show.
    EXPECT_EQ(ask("ZZSM1;"), "ZZSM1174;");
    EXPECT_EQ(ask("ZZSM0;"), "ZZSM0080;");
}

TEST_F(SimReplies, ModeQueryGetsTwoDigitMode) {
    start({"--level", "-73"});
    EXPECT_TRUE(hasShape(ask("ZZMD;"), "ZZMD##;"));
}

TEST_F(SimReplies, OtherCommandsAndJunkAreIgnored) {
    start({"--level", "-73"});
    // Unknown commands, wrong case, junk in front of a known command, empty
    // commands and control bytes: none of them gets an answer.
    const std::string ignored = std::string("ZZFA;zzsm0;ZZSM2;ZZSM0 ;xZZSM0;ZZSM;;ZZMD0;") +
                                std::string("\x00\x7f\xff;", 4);
    // Only the final ZZSM0; is answered, so one reply is read and drain then finds nothing more.
    EXPECT_EQ(ask(ignored + "ZZSM0;"), "ZZSM0134;");
    EXPECT_EQ(meter_->drain(), "");
}

TEST_F(SimReplies, CommandsInPiecesAndSeveralInOneWrite) {
    start({"--level", "-73", "--level2", "-100"});
    for (const char* piece : {"Z", "ZS", "M", "0"}) {
        ASSERT_TRUE(meter_->write(piece));
        std::this_thread::sleep_for(30ms); // lets the simulator read each piece alone
    }
    // The semicolon completes "ZZSM0", which came in four separate writes.
    EXPECT_EQ(ask(";"), "ZZSM0134;");

    const std::string replies = ask("ZZSM0;ZZSM1;ZZMD;ZZSM0;", 4);
    EXPECT_TRUE(hasShape(replies, "ZZSM0134;ZZSM1080;ZZMD##;ZZSM0134;")) << replies;
}

TEST_F(SimReplies, OverlongTextIsDroppedWholeAtItsSemicolon) {
    start({"--level", "-73"});
    // Had the simulator kept only the tail of the long text, the first
    // "ZZSM0;" would be answered too.
    EXPECT_EQ(ask(std::string(5000, 'A') + "ZZSM0;ZZSM0;"), "ZZSM0134;");
    EXPECT_EQ(meter_->drain(), "");
}

TEST_F(SimReplies, SplitRepliesArriveWhole) {
    start({"--level", "-73", "--split"});
    EXPECT_EQ(ask("ZZSM0;"), "ZZSM0134;");
    // With --split a reply may come in pieces; readReplies waits for its semicolon, so the pieces
    // join into whole replies.
    EXPECT_EQ(ask("ZZSM0;ZZSM0;", 2), "ZZSM0134;ZZSM0134;");
}

TEST_F(SimReplies, NoiseGoesBetweenRepliesWithoutSemicolon) {
    start({"--level", "-73", "--noise"});
    ASSERT_TRUE(meter_->write("ZZSM0;"));
    // The reply, then at least one byte of noise after it.
    std::string stream = meter_->readUntil([](const std::string& s) {
        const auto end = s.find(';');
        return end != std::string::npos && s.size() > end + 1;
    });
    stream += ask("ZZSM0;");

    const auto first = stream.find(';');
    ASSERT_NE(first, std::string::npos) << stream;
    EXPECT_EQ(stream.substr(0, first + 1), "ZZSM0134;");
    const std::string rest = stream.substr(first + 1);
    // The second reply is found by its text, as the noise before it has no semicolon to count.
    const auto second = rest.find("ZZSM0134;");
    ASSERT_NE(second, std::string::npos) << stream;
    const std::string noise = rest.substr(0, second);
    EXPECT_FALSE(noise.empty());
    EXPECT_EQ(noise.find(';'), std::string::npos) << noise;
    // smeterValues skips the noise bytes and finds exactly the two readings.
    EXPECT_EQ(smeterValues(stream, "ZZSM0"), (std::vector<int>{134, 134}));
}

TEST_F(SimReplies, SilentReadsCommandsAndAnswersNothing) {
    start({"--level", "-73", "--silent", "--log"});
    ASSERT_TRUE(meter_->write("ZZSM0;ZZMD;"));
    // Once the log shows ZZMD;, both commands have been read; drain then shows that neither was
    // answered.
    ASSERT_TRUE(sim_->waitForError("ZZMD;")) << sim_->errorText();
    EXPECT_EQ(meter_->drain(), "");
}

TEST_F(SimReplies, LogShowsEachCommandWithTimestamp) {
    start({"--level", "-73", "--log"});
    EXPECT_EQ(ask("ZZSM0;"), "ZZSM0134;");
    ASSERT_TRUE(meter_->write("ZZXY;"));
    ASSERT_TRUE(sim_->waitForError("ZZXY;")) << sim_->errorText();
    const std::string log = sim_->errorText();
    // The line has to be exact: a timestamp of hours, minutes, seconds and milliseconds, a space,
    // then the command; an unknown one ends in " (ignored)".
    EXPECT_TRUE(hasShape(lineWith(log, "ZZSM0;"), "##:##:##.### ZZSM0;")) << log;
    EXPECT_TRUE(hasShape(lineWith(log, "ZZXY;"), "##:##:##.### ZZXY; (ignored)")) << log;
}

TEST_F(SimReplies, DelayedRepliesKeepTheirOrder) {
    start({"--level", "-73", "--level2", "-100", "--delay", "150"});
    // Three separate writes, each reply held back 150 ms; they still have to come back in the
    // order asked.
    ASSERT_TRUE(meter_->write("ZZSM0;"));
    ASSERT_TRUE(meter_->write("ZZMD;"));
    ASSERT_TRUE(meter_->write("ZZSM1;"));
    const std::string replies = meter_->readReplies(3);
    EXPECT_TRUE(hasShape(replies, "ZZSM0134;ZZMD##;ZZSM1080;")) << replies;
}

// Seed 7 fixes the random band. The bounds 38 and 214 are the readings for -121 and -33 dBm: 2 ×
// 19 and 2 × 107.
TEST_F(SimReplies, BandSignalStaysPlausibleAndMoves) {
    start({"--seed", "7"});
    std::vector<int> rx1, rx2;
    for (int i = 0; i < 25; ++i) {
        const std::string replies = ask("ZZSM0;ZZSM1;", 2);
        const auto a = smeterValues(replies, "ZZSM0");
        const auto b = smeterValues(replies, "ZZSM1");
        ASSERT_EQ(a.size(), 1u) << replies;
        ASSERT_EQ(b.size(), 1u) << replies;
        rx1.push_back(a[0]);
        rx2.push_back(b[0]);
        // Spreads the 25 rounds over at least a second, so the values are taken at different
        // times.
        std::this_thread::sleep_for(40ms);
    }
    // Between S1 (-121 dBm) and S9 + 40 dB (-33 dBm).
    for (const auto* values : {&rx1, &rx2}) {
        for (const int n : *values) {
            EXPECT_GE(n, 38);
            EXPECT_LE(n, 214);
        }
        EXPECT_GE(std::set<int>(values->begin(), values->end()).size(), 2u)
            << "the band signal does not move";
    }
}

TEST_F(SimReplies, MeterMayCloseAndOpenAgain) {
    start({"--level", "-73"});
    EXPECT_EQ(ask("ZZSM0;"), "ZZSM0134;");
    for (int session = 0; session < 3; ++session) {
        // make_unique opens the path again before the assignment closes the old end, so the pty
        // always has a meter end open.
        meter_ = std::make_unique<MeterEnd>(path_);
        ASSERT_TRUE(meter_->ok());
        EXPECT_EQ(ask("ZZSM0;"), "ZZSM0134;") << "session " << session;
    }
}

TEST(SimDevice, ServesAnExistingDevice) {
    PtyPair line; // the test holds the master and plays the meter
    ASSERT_TRUE(line.ok());
    SimProcess sim({"--device", line.slavePath(), "--level", "-73"});
    // With --device the simulator prints the device's own path and makes no new pty.
    ASSERT_EQ(sim.firstLine(), line.slavePath()) << sim.errorText();
    ASSERT_TRUE(line.write("ZZSM0;"));
    // Reads exactly nine bytes, the length of "ZZSM0134;".
    EXPECT_EQ(line.read(9, kPatience), "ZZSM0134;");
}

TEST(SimDevice, EndsWhenTheDeviceHangsUp) {
    PtyPair line;
    ASSERT_TRUE(line.ok());
    SimProcess sim({"--device", line.slavePath(), "--level", "-73"});
    ASSERT_EQ(sim.firstLine(), line.slavePath()) << sim.errorText();
    // Closing the master hangs up the slave the simulator serves; it has to end with status 1 and
    // log "hung up".
    line.closeMaster();
    EXPECT_EQ(sim.waitExit(), 1);
    EXPECT_NE(sim.errorText().find("hung up"), std::string::npos) << sim.errorText();
}

} // namespace
