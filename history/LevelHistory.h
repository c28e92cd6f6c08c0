#pragma once

#include "base/RingBuffer.h"
#include "history/LevelListener.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// What the chart draws in one column of its width: the readings taken in
// that column's stretch of time.
struct HistoryColumn {
    int64_t count = 0; // 0: no reading there
    double min = 0;    // of the readings' levels
    double max = 0;
    double level = 0;    // their mean
    double smoothed = 0; // the mean of the smoothed levels
};

// The readings of a span of time, taken together.
struct SpanSummary {
    int64_t count = 0; // 0: none, and the rest means nothing
    double min = 0;
    double mean = 0;
    double max = 0;
};

// From atMs on (steady clock), readings carry tag ('A', 'B' or 0).
struct MarkChange {
    int64_t atMs = 0;
    char tag = 0;
};

// From fromMs on (steady clock), the wall clock read offsetMs more than the
// steady clock: UTC milliseconds = steady + offsetMs. A new stretch begins
// where the system time was set (a step of a second or more).
struct ClockStretch {
    int64_t fromMs = 0;
    int64_t offsetMs = 0;
};

// The readings of the last day, for the history chart, in bounded memory
// whatever the run time and the reading rate:
// - every reading of the last hour at 25 readings a second (fewer minutes
//   at a faster rate): kDetailReadings of 16 bytes, about 1.4 MB;
// - for each second with readings, their count, minimum, maximum and means:
//   kSecondsKept of 24 bytes, about 2 MB, 24 hours or more;
// - the changes of the antenna mark of the same time, at most kMarksKept.
// Storage grows with use up to these limits. A span that every reading kept
// in full covers is reported from those; an older one from the seconds,
// to the second.
//
// Readings are placed by their steady-clock time (Reading::steadyMs), which
// no setting of the system time moves: the last span of readings is there
// whatever the wall clock did. Times taken and given are of that clock; the
// clock stretches tell the wall time for them.
class LevelHistory {
public:
    static constexpr size_t kDetailReadings = 60 * 60 * 25;
    static constexpr size_t kSecondsKept = 24 * 60 * 60;
    static constexpr size_t kMarksKept = 4096;
    static constexpr size_t kStretchesKept = 256;
    // A change of the wall clock against the steady one this large is a
    // step (the time set), not the drift a time service corrects slowly.
    static constexpr int64_t kClockStepMs = 1000;
    // A stretch without readings longer than this is a gap in the chart (a
    // console gone away), not just the time between two readings.
    static constexpr int64_t kGapMs = 2000;

    LevelHistory();

    // Readings come in the order they were taken.
    void Add(const Reading& reading);

    // The readings of [fromMs, toMs) in `columns` equal stretches, the first
    // one from fromMs.
    std::vector<HistoryColumn> Columns(int64_t fromMs, int64_t toMs, int columns) const;
    // Minimum, mean and maximum of the readings of [fromMs, toMs).
    SpanSummary Summary(int64_t fromMs, int64_t toMs) const;
    // The mark in force at fromMs (dated fromMs), then each change before
    // toMs.
    std::vector<MarkChange> Marks(int64_t fromMs, int64_t toMs) const;
    // The clock stretch in force at fromMs (dated fromMs), then each that
    // begins before toMs; empty before the first reading.
    std::vector<ClockStretch> Stretches(int64_t fromMs, int64_t toMs) const;

    // The memory the history holds, in bytes.
    size_t BytesHeld() const;

private:
    struct Detail {
        int64_t ms;
        float level;
        float smoothed;
    };
    struct Second {
        uint32_t second; // of the steady clock
        uint32_t count;
        float min;
        float max;
        float level; // means
        float smoothed;
    };

    // True when every reading of [fromMs, ...) is kept in full.
    bool DetailCovers(int64_t fromMs) const;

    RingBuffer<Detail> FDetail;
    RingBuffer<Second> FSeconds;
    RingBuffer<MarkChange> FMarks; // before the oldest one kept: no mark
    RingBuffer<ClockStretch> FStretches;
    int64_t FLastMs = 0;
};
