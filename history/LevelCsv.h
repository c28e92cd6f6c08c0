// The text of a level recording: a CSV file of one row per reading.
#pragma once

#include "history/LevelListener.h"

#include <cstdint>
#include <string>

// The first line of a recording, with its line end.
extern const char kLevelCsvHeader[];

// One reading as a row, with its line end:
// time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag
// The levels have one decimal place ("-73.0", "-72.5"), rounded half away
// from zero; s_meter follows from level_dbm as written (SMeterText).
std::string LevelCsvRow(const Reading& reading);

// ISO 8601 in UTC with milliseconds: "2026-12-17T15:30:05.123Z".
std::string UtcTimeText(int64_t unixMs);

// The name the menu offers for a new recording made at unixMs, dated in
// UTC as its rows are: "levels-2026-12-17-1530.csv".
std::string DatedRecordingName(int64_t unixMs);
