/*
 * Writes recording rows and file names from a reading's UTC time; both go through UtcFields, so a
 * row and the name of its file agree on the date.
 */
#include "history/LevelCsv.h"

#include "history/SMeterText.h"
#include "base/NumberText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>

const char kLevelCsvHeader[] = "time_utc,unix_ms,receiver,level_dbm,smoothed_dbm,s_meter,tag\n";

namespace {

// The calendar fields of unixMs in UTC, and its milliseconds.
std::tm UtcFields(int64_t unixMs, int& millis) {
    // Whole seconds rounded down, also before 1970.
    int64_t seconds = unixMs / 1000;
    // Division truncates toward zero, so -1 ms gives 0 s and -1 ms; adding 1000 and taking away a
    // second gives 1969-12-31T23:59:59.999Z.
    millis = static_cast<int>(unixMs % 1000);
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm fields{};
    gmtime_r(&t, &fields);
    return fields;
}

} // namespace

std::string UtcTimeText(int64_t unixMs) {
    int millis = 0;
    const std::tm f = UtcFields(unixMs, millis);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", f.tm_year + 1900,
                  f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min, f.tm_sec, millis);
    return text;
}

std::string LevelCsvRow(const Reading& reading) {
    std::string row = UtcTimeText(reading.unixMs);
    row += ',';
    row += std::to_string(reading.unixMs);
    row += ',';
    // Any receiver other than 2 is written as 1.
    row += reading.receiver == 2 ? '2' : '1';
    row += ',';
    row += TenthsText(reading.level);
    row += ',';
    row += TenthsText(reading.smoothed);
    row += ',';
    row += SMeterText(reading.level);
    row += ',';
    // Any other tag leaves the field empty, so every row keeps seven fields.
    if (reading.tag == 'A' || reading.tag == 'B')
        row += reading.tag;
    row += '\n';
    return row;
}

std::string DatedRecordingName(int64_t unixMs) {
    int millis = 0;
    const std::tm f = UtcFields(unixMs, millis);
    char text[64];
    // The name has minutes but no seconds; the milliseconds go unused.
    std::snprintf(text, sizeof text, "levels-%04d-%02d-%02d-%02d%02d.csv", f.tm_year + 1900,
                  f.tm_mon + 1, f.tm_mday, f.tm_hour, f.tm_min);
    return text;
}
