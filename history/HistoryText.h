#pragma once

#include "history/AntennaComparison.h"
#include "history/LevelHistory.h"

#include <optional>
#include <string>

// The history window's statistics as text, in tenths as recordings write
// levels (TenthsText).

// "min -85.0  mean -84.1  max -80.0 dBm", or "no readings".
std::string SummaryText(const SpanSummary& summary);
// "A: 250 readings, mean -85.0 dBm, spread 0.4 dB", or "A: no readings".
std::string MarkStatsText(char tag, const MarkStats& stats);
// "B - A: +12.0 dB", or what is missing for it.
std::string DifferenceText(const std::optional<double>& difference);
