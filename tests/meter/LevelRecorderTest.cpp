// The level recording: the s_meter text, the CSV rows, and the file they go
// to (appending, the header, the flush rule on an injected clock, a write
// that fails).
#include "history/LevelRecorder.h"
#include "history/LevelCsv.h"
#include "history/SMeterText.h"
#include "tests/meter/CoreProbe.h"
#include "tests/meter/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct SMeterCase {
    double dbm;
    const char* text;
};

TEST(SMeterText, NearestMarkOfTheIaruScale) {
    const SMeterCase cases[] = {
        {-73, "S9"},
        {-79, "S8"},
        {-121, "S1"},
        {-127, "S0"},
        {-76, "S9"}, // halfway between S8 and S9: the higher mark
        {-76.1, "S8"},
        {-124, "S1"},
        {-124.1, "S0"},
        {-140, "S0"},
        {-300, "S0"},
        {-70, "S9"},
        {-68.1, "S9"},  // under 5 dB over S9
        {-68, "S9+10"}, // halfway to S9+10
        {-63, "S9+10"},
        {-58.1, "S9+10"},
        {-58, "S9+20"},
        {-13, "S9+60"},
        {7, "S9+80"},
        {-97, "S5"},
        {-100, "S5"},
        {-100.1, "S4"},
        // Rounded to tenths first, as the row writes the level.
        {-76.04, "S9"},
        {-76.05, "S8"},
    };
    for (const SMeterCase& c : cases)
        EXPECT_EQ(SMeterText(c.dbm), c.text) << c.dbm;
}

TEST(LevelCsv, HeaderAndRows) {
    EXPECT_STREQ(kLevelCsvHeader, "time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag\n");

    struct Case {
        Reading reading;
        const char* row;
    };
    const Case cases[] = {
        {{1797521405123, 1, -73, -73, 0},
         "2026-12-17T15:30:05.123Z,1797521405123,1,-73.0,-73.0,S9,\n"},
        {{1797521405007, 2, -72.5, -80, 'A'},
         "2026-12-17T15:30:05.007Z,1797521405007,2,-72.5,-80.0,S9,A\n"},
        {{0, 1, -0.04, 0.04, 'B'}, "1970-01-01T00:00:00.000Z,0,1,0.0,0.0,S9+70,B\n"},
        {{951782400999, 1, -0.5, -130.25, 0},
         "2000-02-29T00:00:00.999Z,951782400999,1,-0.5,-130.3,S9+70,\n"},
        // A mark no reading carries is left out.
        {{1000, 1, -127, -127, 'x'}, "1970-01-01T00:00:01.000Z,1000,1,-127.0,-127.0,S0,\n"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LevelCsvRow(c.reading), c.row);

    EXPECT_EQ(UtcTimeText(-1), "1969-12-31T23:59:59.999Z");
    EXPECT_EQ(DatedRecordingName(1797521405123), "levels-2026-12-17-1530.csv");
}

Reading At(double level) {
    return {1797521405123, 1, level, level, 0};
}

const std::string kRow = LevelCsvRow(At(-73));

// A recorder on a clock the test moves.
struct ClockedRecorder {
    int64_t now = 10000;
    LevelRecorder recorder{[this] { return now; }};
};

TEST(LevelRecorder, NewEmptyAndFilledFiles) {
    TempFolder folder;
    const std::string header = kLevelCsvHeader;
    struct Case {
        const char* name;
        std::optional<std::string> before;
        std::string after; // after two rows
    };
    const Case cases[] = {
        {"new file", std::nullopt, header + kRow + kRow},
        {"empty file", "", header + kRow + kRow},
        {"earlier recording", header + kRow, header + kRow + kRow + kRow},
        // The row a kill cut short stands alone; the new rows parse.
        {"cut row", header + "2026-12-17T15:", header + "2026-12-17T15:\n" + kRow + kRow},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path() + "/" + c.name + ".csv";
        if (c.before)
            WriteBytes(path, *c.before);
        LevelRecorder recorder;
        ASSERT_TRUE(recorder.Open(path)) << c.name << ": " << recorder.Error();
        EXPECT_TRUE(recorder.Recording());
        recorder.LevelRead(At(-73));
        recorder.LevelRead(At(-73));
        recorder.Stop();
        EXPECT_FALSE(recorder.Recording());
        EXPECT_EQ(ReadBytes(path), c.after) << c.name;
        EXPECT_EQ(recorder.Error(), "") << c.name;
    }
}

// Rows wait in memory until the oldest is kHoldMs old, when a row comes or
// at a tick; so with ticks every kHoldMs none waits a second.
TEST(LevelRecorder, FlushRule) {
    TempFolder folder;
    const std::string path = folder.Path() + "/levels.csv";
    ClockedRecorder r;
    ASSERT_TRUE(r.recorder.Open(path));
    const std::string header = kLevelCsvHeader;
    EXPECT_EQ(ReadBytes(path), header) << "the header goes at once";

    r.recorder.LevelRead(At(-73)); // oldest at 10000
    r.now += 499;
    r.recorder.LevelRead(At(-73));
    r.recorder.Tick();
    EXPECT_EQ(ReadBytes(path), header);
    r.now += 1;
    r.recorder.LevelRead(At(-73)); // the oldest is 500 ms old: all three
    EXPECT_EQ(ReadBytes(path), header + kRow + kRow + kRow);

    // A quiet link: the tick writes the row once it is due, not before.
    r.now += 100;
    r.recorder.LevelRead(At(-73));
    r.now += 499;
    r.recorder.Tick();
    EXPECT_EQ(ReadBytes(path), header + kRow + kRow + kRow);
    r.now += 1;
    r.recorder.Tick();
    EXPECT_EQ(ReadBytes(path), header + kRow + kRow + kRow + kRow);

    // Nothing held: a tick writes nothing, and the next row starts its own
    // wait.
    r.now += 5000;
    r.recorder.Tick();
    r.recorder.LevelRead(At(-73));
    EXPECT_EQ(ReadBytes(path), header + kRow + kRow + kRow + kRow);
    r.recorder.Stop();
    EXPECT_EQ(ReadBytes(path), header + kRow + kRow + kRow + kRow + kRow);
}

// The other end of a pipe goes away: the write fails, the recording stops
// once with one message, and later rows and ticks do nothing.
TEST(LevelRecorder, WriteFailureStopsOnce) {
    std::signal(SIGPIPE, SIG_IGN);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    ClockedRecorder r;
    std::vector<std::string> messages;
    r.recorder.SetOnFailure([&](const std::string& text) { messages.push_back(text); });
    ASSERT_TRUE(r.recorder.Attach(pipeEnds[1]));
    char header[128] = {};
    ASSERT_GT(::read(pipeEnds[0], header, sizeof header), 0);
    EXPECT_STREQ(header, kLevelCsvHeader) << "a pipe gets the header";
    ::close(pipeEnds[0]);

    for (int i = 0; i < 30; ++i) {
        r.recorder.LevelRead(At(-73));
        r.now += 40;
        r.recorder.Tick();
    }
    r.recorder.Stop();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Recording stopped: standard output cannot be written.\n\rBroken pipe.");
    EXPECT_EQ(r.recorder.Error(), messages[0]);
    EXPECT_FALSE(r.recorder.Recording());
    EXPECT_GE(::fcntl(pipeEnds[1], F_GETFD), 0) << "the caller's descriptor stays open";
    ::close(pipeEnds[1]);
}

// The file's name no longer leads to it: deleted, or renamed away as log
// rotation does. Within kNameCheckMs of ticks, or at once by Reopen, the
// rows go on in a new file of that name, with the header; the old file keeps
// what it had.
TEST(LevelRecorder, FollowsItsName) {
    TempFolder folder;
    const std::string header = kLevelCsvHeader;
    struct Case {
        const char* name;
        bool rename; // else deleted
        bool reopen; // told at once, else found by the ticks
    };
    const Case cases[] = {
        {"deleted", false, false},
        {"rotated", true, false},
        {"rotated and told", true, true},
    };
    for (const Case& c : cases) {
        const std::string path = folder.Path() + "/" + c.name + ".csv";
        const std::string rotated = path + ".1";
        ClockedRecorder r;
        std::vector<std::string> messages;
        r.recorder.SetOnFailure([&](const std::string& text) { messages.push_back(text); });
        ASSERT_TRUE(r.recorder.Open(path));
        r.recorder.LevelRead(At(-73));
        r.now += LevelRecorder::kHoldMs;
        r.recorder.Tick();
        ASSERT_EQ(ReadBytes(path), header + kRow);

        ASSERT_EQ(c.rename ? ::rename(path.c_str(), rotated.c_str()) : ::unlink(path.c_str()), 0);
        r.recorder.LevelRead(At(-80));
        if (c.reopen) {
            EXPECT_TRUE(r.recorder.Reopen()) << c.name;
        } else {
            for (int64_t waited = 0; waited < 1000; waited += 250) {
                r.now += 250;
                r.recorder.Tick();
            }
        }
        r.recorder.LevelRead(At(-90));
        r.recorder.Stop();
        EXPECT_TRUE(messages.empty()) << c.name;
        EXPECT_EQ(ReadBytes(path), header + LevelCsvRow(At(-80)) + LevelCsvRow(At(-90))) << c.name;
        if (c.rename) {
            EXPECT_EQ(ReadBytes(rotated), header + kRow) << c.name;
        }
    }
}

// A name that can no longer be made (its folder gone) stops the recording
// once, with the reason.
TEST(LevelRecorder, NameThatCannotBeMadeAgain) {
    TempFolder folder;
    const std::string sub = folder.Path() + "/logs";
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    const std::string path = sub + "/levels.csv";
    ClockedRecorder r;
    std::vector<std::string> messages;
    r.recorder.SetOnFailure([&](const std::string& text) { messages.push_back(text); });
    ASSERT_TRUE(r.recorder.Open(path));
    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::rmdir(sub.c_str()), 0);
    for (int i = 0; i < 8; ++i) {
        r.recorder.LevelRead(At(-73));
        r.now += 250;
        r.recorder.Tick();
    }
    EXPECT_FALSE(r.recorder.Recording());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0],
              "Recording stopped: " + path + " cannot be written.\n\rNo such file or directory.");
}

// A FIFO whose reader stops reading: no write ever waits (the alarm ends a
// test that hangs), rows go on while the reader catches up in time, and one
// that takes nothing for kStallMs stops the recording once, as a full disk
// does. What the reader got are whole rows.
TEST(LevelRecorder, StalledReader) {
    TempFolder folder;
    const std::string path = folder.Path() + "/levels.fifo";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    ASSERT_GT(::fcntl(reader, F_SETPIPE_SZ, 4096), 0);
    ::alarm(60);
    ClockedRecorder r;
    std::vector<std::string> messages;
    r.recorder.SetOnFailure([&](const std::string& text) { messages.push_back(text); });
    ASSERT_TRUE(r.recorder.Open(path));
    std::string got;
    const auto readAll = [&] {
        char buffer[65536];
        for (ssize_t n; (n = ::read(reader, buffer, sizeof buffer)) > 0;)
            got.append(buffer, static_cast<size_t>(n));
    };
    // 25 rows a second; the reader pauses 1.5 s (the pipe full after about
    // 2.5 s of rows) and catches up, twice, then stops for good.
    int rows = 0;
    for (int round = 0; round < 2; ++round) {
        for (int i = 0; i < 100; ++i, ++rows) {
            r.recorder.LevelRead(At(-73));
            r.now += 40;
            if (i % 6 == 0)
                r.recorder.Tick();
            if (i == 99 - 1500 / 40)
                readAll();
        }
        readAll();
    }
    EXPECT_TRUE(messages.empty());
    for (int i = 0; i < 200 && r.recorder.Recording(); ++i) {
        r.recorder.LevelRead(At(-73));
        r.now += 40;
        r.recorder.Tick();
    }
    ::alarm(0);
    EXPECT_FALSE(r.recorder.Recording());
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "Recording stopped: " + path +
                               " cannot be written.\n\rIt has taken no rows for 2 seconds: "
                               "nothing seems to read it.");
    readAll();
    ::close(reader);
    const std::string header = kLevelCsvHeader;
    ASSERT_EQ(got.compare(0, header.size(), header), 0);
    ASSERT_EQ((got.size() - header.size()) % kRow.size(), 0u) << "whole rows only";
    EXPECT_GT((got.size() - header.size()) / kRow.size(), static_cast<size_t>(rows));
    for (size_t at = header.size(); at < got.size(); at += kRow.size())
        ASSERT_EQ(got.compare(at, kRow.size(), kRow), 0) << at;
}

// Files that take nothing are refused at the start, with the reason.
TEST(LevelRecorder, OpenRefused) {
    TempFolder folder;
    ::mkdir((folder.Path() + "/folder.csv").c_str(), 0700);
    struct Case {
        std::string path;
        const char* reason;
    };
    const Case cases[] = {
        {"/dev/full", "There is no space left on the disk."},
        {folder.Path() + "/folder.csv", "Is a directory."},
        {folder.Path() + "/missing/levels.csv", "No such file or directory."},
    };
    for (const Case& c : cases) {
        LevelRecorder recorder;
        EXPECT_FALSE(recorder.Open(c.path)) << c.path;
        EXPECT_FALSE(recorder.Recording());
        EXPECT_EQ(recorder.Error(), "Levels cannot be recorded to " + c.path + "\n\r" + c.reason);
    }
}

// As the meter feeds it: the level after calibration, the smoothed level
// the needle shows, the receiver and the antenna mark.
TEST(LevelRecorder, ReadingsOfTheMeter) {
    TempFolder folder;
    const std::string path = folder.Path() + "/levels.csv";
    ProbeCore core;
    LevelRecorder recorder;
    ASSERT_TRUE(recorder.Open(path));
    core.Readings().Add(&recorder);
    core.FCalibration.SetDb(-2.5);
    core.FRxNumber = 2;
    core.FAvgOn = true;
    core.FAvgStep = 2;
    core.Readings().SetMark('B');
    core.TakeReading(-70);
    core.TakeReading(-90); // the needle falls one step of 2 dB
    core.Readings().Remove(&recorder);
    core.TakeReading(-50);
    recorder.Stop();

    std::istringstream lines(ReadBytes(path));
    std::string line;
    std::getline(lines, line);
    std::vector<std::string> rows;
    while (std::getline(lines, line))
        rows.push_back(line.substr(line.find(',', line.find(',') + 1) + 1));
    EXPECT_EQ(rows, (std::vector<std::string>{"2,-72.5,-72.5,S9,B", "2,-92.5,-74.5,S6,B"}));
}

} // namespace
