/*
 * Keeps the chart's history in four rings, all fed only by Add: every reading, one running summary
 * per steady-clock second, each change of antenna mark, and each step of the wall clock against
 * the steady one. Queries read the full readings when those reach back far enough (DetailCovers),
 * and otherwise the per-second summaries. Columns and Summary turn sums into means only after
 * every reading is merged.
 */
#include "history/LevelHistory.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Sums while columns are filled; means at the end.
void Merge(HistoryColumn& column, int64_t count, double min, double max, double levelSum,
           double smoothedSum) {
    // The first readings set min and max; a zeroed column would otherwise keep 0 as the maximum of
    // levels such as -85.
    if (column.count == 0) {
        column.min = min;
        column.max = max;
    } else {
        column.min = std::min(column.min, min);
        column.max = std::max(column.max, max);
    }
    column.count += count;
    column.level += levelSum;
    column.smoothed += smoothedSum;
}

} // namespace

LevelHistory::LevelHistory()
    : FDetail(kDetailReadings), FSeconds(kSecondsKept), FMarks(kMarksKept),
      FStretches(kStretchesKept) {}

void LevelHistory::Add(const Reading& reading) {
    // The rings stay in time order, which their searches rely on.
    const int64_t ms = std::max(reading.steadyMs, FLastMs);
    FLastMs = ms;
    const auto level = static_cast<float>(reading.level);
    const auto smoothed = static_cast<float>(reading.smoothed);
    FDetail.Push({ms, level, smoothed});

    const auto second = static_cast<uint32_t>(ms / 1000);
    if (!FSeconds.Empty() && FSeconds.Newest().second == second) {
        Second& s = FSeconds.Newest();
        ++s.count;
        s.min = std::min(s.min, level);
        s.max = std::max(s.max, level);
        // This running mean is kept in float: a mean of -80 over one reading and a new -84 give
        // -82.
        s.level += (level - s.level) / static_cast<float>(s.count);
        s.smoothed += (smoothed - s.smoothed) / static_cast<float>(s.count);
    } else {
        FSeconds.Push({second, 1, level, level, level, smoothed});
    }

    const char current = FMarks.Empty() ? 0 : FMarks.Newest().tag;
    // Only a change is kept. Readings with no mark before any change add nothing, since an empty
    // ring already means no mark.
    if (reading.tag != current)
        FMarks.Push({ms, reading.tag});

    const int64_t offset = reading.unixMs - ms;
    // An offset that moves by less than kClockStepMs, such as 300 ms of drift, stays in the
    // current stretch.
    if (FStretches.Empty() || std::abs(offset - FStretches.Newest().offsetMs) >= kClockStepMs)
        FStretches.Push({ms, offset});
}

bool LevelHistory::DetailCovers(int64_t fromMs) const {
    // Every reading overwritten was taken no later than the oldest one kept.
    return !FDetail.Overwritten() || FDetail[0].ms < fromMs;
}

std::vector<HistoryColumn> LevelHistory::Columns(int64_t fromMs, int64_t toMs, int columns) const {
    // A span that is empty or reversed gives the requested number of empty columns.
    std::vector<HistoryColumn> result(static_cast<size_t>(std::max(columns, 0)));
    if (columns <= 0 || toMs <= fromMs)
        return result;
    const int64_t span = toMs - fromMs;
    const auto columnOf = [&](int64_t ms) {
        // With fromMs 0, toMs 1000 and 4 columns, a reading at 600 ms goes to column 600 * 4 /
        // 1000 = 2.
        return static_cast<size_t>((ms - fromMs) * columns / span);
    };

    if (DetailCovers(fromMs)) {
        for (size_t i = FDetail.FirstNotBefore([&](const Detail& d) { return d.ms < fromMs; });
             i < FDetail.Size() && FDetail[i].ms < toMs; ++i) {
            const Detail& d = FDetail[i];
            Merge(result[columnOf(d.ms)], 1, d.level, d.level, d.level, d.smoothed);
        }
    } else {
        // A second goes into every column it overlaps, so that columns
        // narrower than a second show no false gaps.
        for (size_t i = FSeconds.FirstNotBefore(
                 [&](const Second& s) { return int64_t{s.second} * 1000 + 1000 <= fromMs; });
             i < FSeconds.Size() && int64_t{FSeconds[i].second} * 1000 < toMs; ++i) {
            const Second& s = FSeconds[i];
            const int64_t start = int64_t{s.second} * 1000;
            const size_t first = columnOf(std::max(fromMs, start));
            // This is the second's last millisecond, clipped to the span. With 100 ms columns from
            // 0, the second starting at 1000 fills columns 10 to 19, each with its full count.
            const size_t last = columnOf(std::min(toMs - 1, start + 999));
            // Each overlapped column gets the second's mean times its count, which is the sum
            // Merge expects.
            for (size_t c = first; c <= last; ++c)
                Merge(result[c], s.count, s.min, s.max, double{s.level} * s.count,
                      double{s.smoothed} * s.count);
        }
    }
    // Empty columns keep zeros; their count of 0 marks them.
    for (HistoryColumn& column : result) {
        if (column.count > 0) {
            column.level /= static_cast<double>(column.count);
            column.smoothed /= static_cast<double>(column.count);
        }
    }
    return result;
}

SpanSummary LevelHistory::Summary(int64_t fromMs, int64_t toMs) const {
    SpanSummary summary;
    double sum = 0;
    const auto take = [&](int64_t count, double min, double max, double levelSum) {
        summary.min = summary.count == 0 ? min : std::min(summary.min, min);
        summary.max = summary.count == 0 ? max : std::max(summary.max, max);
        summary.count += count;
        sum += levelSum;
    };
    if (DetailCovers(fromMs)) {
        for (size_t i = FDetail.FirstNotBefore([&](const Detail& d) { return d.ms < fromMs; });
             i < FDetail.Size() && FDetail[i].ms < toMs; ++i)
            take(1, FDetail[i].level, FDetail[i].level, FDetail[i].level);
    } else {
        // To the second: the seconds whose middle lies in the span.
        const auto middle = [](const Second& s) { return int64_t{s.second} * 1000 + 500; };
        // A second from 1000 to 1999 has its middle at 1500, so a span from 1400 takes it and one
        // from 1600 does not; adjacent spans never share a second.
        for (size_t i =
                 FSeconds.FirstNotBefore([&](const Second& s) { return middle(s) < fromMs; });
             i < FSeconds.Size() && middle(FSeconds[i]) < toMs; ++i) {
            const Second& s = FSeconds[i];
            take(s.count, s.min, s.max, double{s.level} * s.count);
        }
    }
    if (summary.count > 0)
        summary.mean = sum / static_cast<double>(summary.count);
    return summary;
}

std::vector<MarkChange> LevelHistory::Marks(int64_t fromMs, int64_t toMs) const {
    // The first change after fromMs; the one before it is in force at fromMs.
    size_t i = FMarks.FirstNotBefore([&](const MarkChange& m) { return m.atMs <= fromMs; });
    // A fromMs before every kept change gets tag 0, meaning no mark.
    std::vector<MarkChange> marks{{fromMs, i > 0 ? FMarks[i - 1].tag : char{0}}};
    for (; i < FMarks.Size() && FMarks[i].atMs < toMs; ++i)
        marks.push_back(FMarks[i]);
    return marks;
}

std::vector<ClockStretch> LevelHistory::Stretches(int64_t fromMs, int64_t toMs) const {
    if (FStretches.Empty())
        return {};
    // The stretch in force at fromMs; before the oldest one kept (the first
    // reading), the oldest tells best.
    const size_t after =
        FStretches.FirstNotBefore([&](const ClockStretch& c) { return c.fromMs <= fromMs; });
    const size_t inForce = after > 0 ? after - 1 : 0;
    std::vector<ClockStretch> stretches{{fromMs, FStretches[inForce].offsetMs}};
    for (size_t i = inForce + 1; i < FStretches.Size() && FStretches[i].fromMs < toMs; ++i)
        stretches.push_back(FStretches[i]);
    return stretches;
}

size_t LevelHistory::BytesHeld() const {
    // This is the object itself plus what each ring reports holding.
    return sizeof(*this) + FDetail.BytesHeld() + FSeconds.BytesHeld() + FMarks.BytesHeld() +
           FStretches.BytesHeld();
}
