/*
 * Turns the history window's statistics into the lines it shows, with levels in tenths from
 * TenthsText and the difference signed by SignedDb; each function gives a fixed text when it has
 * no readings.
 */
#include "history/HistoryText.h"

#include "base/NumberText.h"
#include "history/LevelCsv.h"

std::string SummaryText(const SpanSummary& summary) {
    if (summary.count == 0)
        return "no readings";
    return "min " + TenthsText(summary.min) + "  mean " + TenthsText(summary.mean) + "  max " +
           TenthsText(summary.max) + " dBm";
}

std::string MarkStatsText(char tag, const MarkStats& stats) {
    const std::string name = std::string(1, tag) + ": ";
    if (stats.count == 0)
        return name + "no readings";
    // One reading is singular; any other count is plural.
    return name + std::to_string(stats.count) + (stats.count == 1 ? " reading" : " readings") +
           ", mean " + TenthsText(stats.mean) + " dBm, spread " + TenthsText(stats.spread) + " dB";
}

std::string DifferenceText(const std::optional<double>& difference) {
    if (!difference)
        return "B - A: needs readings marked A and B";
    return "B - A: " + SignedDb(*difference);
}
