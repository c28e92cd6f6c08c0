// The history the chart draws from: its memory bound over a day, spans
// summed from every reading or from the seconds, the chart's columns, the
// antenna marks.
#include "history/LevelHistory.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdio>
#include <memory>

namespace {

constexpr int64_t kStart = 1'760'000'000'000; // a UTC time in ms, on a whole second
constexpr int64_t kMinute = 60'000;
constexpr int64_t kHour = 60 * kMinute;

Reading At(int64_t unixMs, double level, double smoothed = 0, char tag = 0) {
    Reading r;
    r.unixMs = unixMs;
    r.steadyMs = unixMs; // a wall clock that nobody sets
    r.level = level;
    r.smoothed = smoothed;
    r.tag = tag;
    return r;
}

// Readings every periodMs for durationMs from kStart; the level of each from
// its time.
template <typename Level>
void Feed(LevelHistory& history, int64_t durationMs, int64_t periodMs, Level level) {
    for (int64_t t = 0; t < durationMs; t += periodMs)
        history.Add(At(kStart + t, level(t), level(t)));
}

// Bytes allocated, also in blocks of their own (large ones are).
size_t HeapInUse() {
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
}

// A day at 25 readings a second (the default 20 ms interval), and at 100 a
// second (5 ms): the history holds at most 8 MB, counted by the history and
// measured on the heap.
TEST(LevelHistory, ADayOfReadingsStaysWithinEightMegabytes) {
    constexpr size_t kBound = 8u << 20;
    for (const int64_t periodMs : {40, 10}) {
        const size_t heapBefore = HeapInUse();
        auto history = std::make_unique<LevelHistory>();
        Feed(*history, 24 * kHour, periodMs, [](int64_t t) { return -100.0 + (t / 1000) % 60; });
        const size_t heapGrowth = HeapInUse() - heapBefore;
        std::printf("24 h at %lld readings/s: %zu bytes held, heap grew %zu bytes\n",
                    static_cast<long long>(1000 / periodMs), history->BytesHeld(), heapGrowth);
        EXPECT_LE(history->BytesHeld(), kBound);
        EXPECT_LE(heapGrowth, kBound);

        // The whole day is still there, to the second: the first hour ...
        const SpanSummary first = history->Summary(kStart, kStart + kHour);
        EXPECT_EQ(first.count, kHour / periodMs);
        EXPECT_EQ(first.min, -100);
        EXPECT_EQ(first.max, -41);
        // ... and the last minute, from every reading.
        const SpanSummary last =
            history->Summary(kStart + 24 * kHour - kMinute, kStart + 24 * kHour);
        EXPECT_EQ(last.count, kMinute / periodMs);
        EXPECT_DOUBLE_EQ(last.mean, -70.5);
    }
}

TEST(LevelHistory, KeepsNoMoreThanADayOfSeconds) {
    auto history = std::make_unique<LevelHistory>();
    Feed(*history, 25 * kHour, 100, [](int64_t) { return -80.0; });
    EXPECT_EQ(history->Summary(kStart, kStart + kHour).count, 0);
    EXPECT_EQ(history->Summary(kStart + kHour, kStart + 2 * kHour).count, kHour / 100);
}

struct SpanRow {
    const char* what;
    int64_t from; // ms after kStart
    int64_t to;
    int64_t count;
    double min;
    double mean;
    double max;
};

// Two minutes of one reading every 100 ms, the level rising 1 dB a second
// from -120 dBm to -1: every reading is kept.
TEST(LevelHistory, SpansFromEveryReading) {
    LevelHistory history;
    Feed(history, 2 * kMinute, 100, [](int64_t t) { return -120.0 + t / 1000; });
    const SpanRow rows[] = {
        {"all", 0, 2 * kMinute, 1200, -120, -60.5, -1},
        {"the first second", 0, 1000, 10, -120, -120, -120},
        {"within a second", 1200, 1500, 3, -119, -119, -119},
        {"across seconds", 1500, 2500, 10, -119, -118.5, -118},
        {"the end exclusive", 1000, 1100, 1, -119, -119, -119},
        {"before the first", -kMinute, 0, 0, 0, 0, 0},
        {"after the last", 2 * kMinute, 3 * kMinute, 0, 0, 0, 0},
        {"empty", 500, 500, 0, 0, 0, 0},
    };
    for (const SpanRow& row : rows) {
        SCOPED_TRACE(row.what);
        const SpanSummary s = history.Summary(kStart + row.from, kStart + row.to);
        EXPECT_EQ(s.count, row.count);
        if (row.count > 0) {
            EXPECT_DOUBLE_EQ(s.min, row.min);
            EXPECT_DOUBLE_EQ(s.mean, row.mean);
            EXPECT_DOUBLE_EQ(s.max, row.max);
        }
    }
}

// 100 readings a second for 20 minutes is more than the full readings kept:
// a span that reaches back past them comes from the seconds (to the second),
// a recent one still from every reading.
TEST(LevelHistory, SpansOlderThanTheFullReadingsFromTheSeconds) {
    LevelHistory history;
    const int64_t duration = 20 * kMinute;
    ASSERT_GT(duration / 10, static_cast<int64_t>(LevelHistory::kDetailReadings));
    // A saw tooth of 0.5 dB steps within each second: -100.0 ... -50.5.
    Feed(history, duration, 10,
         [](int64_t t) { return -100.0 + static_cast<double>(t % 1000) / 20; });
    const SpanRow rows[] = {
        {"all", 0, duration, duration / 10, -100, -75.25, -50.5},
        {"the first minute", 0, kMinute, kMinute / 10, -100, -75.25, -50.5},
        {"seconds whose middle is inside", 400, 1400, 100, -100, -75.25, -50.5},
        {"recent, part of a second", duration - 1000, duration - 500, 50, -100, -87.75, -75.5},
    };
    for (const SpanRow& row : rows) {
        SCOPED_TRACE(row.what);
        const SpanSummary s = history.Summary(kStart + row.from, kStart + row.to);
        EXPECT_EQ(s.count, row.count);
        EXPECT_NEAR(s.min, row.min, 1e-3);
        EXPECT_NEAR(s.mean, row.mean, 1e-3);
        EXPECT_NEAR(s.max, row.max, 1e-3);
    }
}

TEST(LevelHistory, ColumnsFromEveryReading) {
    LevelHistory history;
    // 10 s: readings at -90 with smoothed -95, then a gap of 10 s, then 10 s
    // of -60 and -50 in turn, smoothed -55.
    Feed(history, 10'000, 250, [](int64_t) { return -90.0; });
    for (int64_t t = 20'000; t < 30'000; t += 250)
        history.Add(At(kStart + t, t % 500 == 0 ? -60 : -50, -55));
    const std::vector<HistoryColumn> columns = history.Columns(kStart, kStart + 30'000, 3);
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0].count, 40);
    EXPECT_EQ(columns[0].min, -90);
    EXPECT_EQ(columns[0].max, -90);
    EXPECT_EQ(columns[1].count, 0);
    EXPECT_EQ(columns[2].count, 40);
    EXPECT_EQ(columns[2].min, -60);
    EXPECT_EQ(columns[2].max, -50);
    EXPECT_DOUBLE_EQ(columns[2].level, -55);
    EXPECT_DOUBLE_EQ(columns[2].smoothed, -55);
}

// Columns narrower than a second, for a span told from the seconds: every
// column a second overlaps shows it, so the chart shows no false gaps.
TEST(LevelHistory, ColumnsFromTheSecondsLeaveNoHoles) {
    LevelHistory history;
    Feed(history, 20 * kMinute, 10, [](int64_t t) { return -100.0 + (t / 1000) % 10; });
    const int64_t from = kStart + 10'000;
    const std::vector<HistoryColumn> columns = history.Columns(from, from + 60'000, 600);
    for (size_t c = 0; c < columns.size(); ++c) {
        SCOPED_TRACE(c);
        ASSERT_GT(columns[c].count, 0);
        // Column c lies in second c / 10 after from, whose level is that
        // second's.
        EXPECT_NEAR(columns[c].level, -100.0 + static_cast<double>((10 + c / 10) % 10), 1e-4);
    }
}

// A clock set back: the readings after it are kept as taken at the latest
// time, so that spans still find every one of them.
TEST(LevelHistory, ReadingsDatedBackKeptInOrder) {
    LevelHistory history;
    history.Add(At(kStart + 5000, -80));
    history.Add(At(kStart + 1000, -70));
    history.Add(At(kStart + 6000, -60));
    const SpanSummary s = history.Summary(kStart + 5000, kStart + 7000);
    EXPECT_EQ(s.count, 3);
    EXPECT_EQ(s.max, -60);
    EXPECT_EQ(history.Summary(kStart, kStart + 5000).count, 0);
}

TEST(LevelHistory, MarksInForceAndTheirChanges) {
    LevelHistory history;
    const char tags[] = {0, 0, 'A', 'A', 'B', 0, 'A'};
    for (int i = 0; i < 7; ++i)
        history.Add(At(kStart + i * 1000, -80, -80, tags[i]));
    struct Row {
        int64_t from, to;
        std::vector<std::pair<int64_t, char>> marks;
    } rows[] = {
        {0, 10'000, {{0, 0}, {2000, 'A'}, {4000, 'B'}, {5000, 0}, {6000, 'A'}}},
        {2500, 4500, {{2500, 'A'}, {4000, 'B'}}},
        {4000, 4001, {{4000, 'B'}}},
        {-5000, 1000, {{-5000, 0}}},
        {7000, 9000, {{7000, 'A'}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.from);
        std::vector<std::pair<int64_t, char>> got;
        for (const MarkChange& m : history.Marks(kStart + row.from, kStart + row.to))
            got.emplace_back(m.atMs - kStart, m.tag);
        EXPECT_EQ(got, row.marks);
    }
}

// The system time set back an hour, and later forward a day, while readings
// come every 40 ms: the last spans of the steady clock hold every reading,
// and the clock stretches tell where the wall clock stepped and by how much.
TEST(LevelHistory, PlacedByTheSteadyClockWhateverTheWallClockDid) {
    constexpr int64_t kSteady = 5'000'000; // the steady clock: since the boot
    LevelHistory history;
    int64_t offset = kStart - kSteady;
    const auto feed = [&](int64_t from, int64_t to, double level) {
        for (int64_t t = from; t < to; t += 40) {
            Reading r = At(kSteady + t + offset, level, level);
            r.steadyMs = kSteady + t;
            history.Add(r);
        }
    };
    feed(0, 10 * kMinute, -100);
    offset -= kHour; // set back an hour
    feed(10 * kMinute, 20 * kMinute, -80);
    offset += 24 * kHour; // and on a day
    feed(20 * kMinute, 30 * kMinute, -60);
    const int64_t now = kSteady + 30 * kMinute;

    const SpanSummary last = history.Summary(now - 5 * kMinute, now);
    EXPECT_EQ(last.count, 5 * kMinute / 40);
    EXPECT_EQ(last.mean, -60);
    const SpanSummary across = history.Summary(now - 15 * kMinute, now);
    EXPECT_EQ(across.count, 15 * kMinute / 40);
    EXPECT_EQ(across.min, -80);
    const std::vector<HistoryColumn> columns = history.Columns(now - 30 * kMinute, now, 3);
    ASSERT_EQ(columns.size(), 3u);
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(columns[c].count, 10 * kMinute / 40) << c;
        EXPECT_EQ(columns[c].level, -100 + 20 * c) << c;
    }

    const std::vector<ClockStretch> stretches = history.Stretches(now - 25 * kMinute, now);
    const int64_t first = kStart - kSteady;
    ASSERT_EQ(stretches.size(), 3u);
    EXPECT_EQ(stretches[0].fromMs, now - 25 * kMinute);
    EXPECT_EQ(stretches[0].offsetMs, first);
    EXPECT_EQ(stretches[1].fromMs, kSteady + 10 * kMinute);
    EXPECT_EQ(stretches[1].offsetMs, first - kHour);
    EXPECT_EQ(stretches[2].fromMs, kSteady + 20 * kMinute);
    EXPECT_EQ(stretches[2].offsetMs, first + 23 * kHour);
    // A span from before the first reading: the first stretch tells its
    // start, and is no step.
    const std::vector<ClockStretch> all = history.Stretches(kSteady - kHour, kSteady + kMinute);
    ASSERT_EQ(all.size(), 1u);
    EXPECT_EQ(all[0].fromMs, kSteady - kHour);
    EXPECT_EQ(all[0].offsetMs, first);
    // A drift under a second is no step.
    Reading drifted = At(now + 40 + offset + 900, -60, -60);
    drifted.steadyMs = now + 40;
    history.Add(drifted);
    EXPECT_EQ(history.Stretches(now - kMinute, now + 41).size(), 1u);
}

} // namespace
