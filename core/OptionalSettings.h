#pragma once

#include <optional>
#include <string>
#include <vector>

class TSmeterCore;

// Settings that a file may have or lack, for abilities beyond the eight keys.
// Absent, the program behaves as it always did; a save adds such a key (as a
// new last line) only once the user has set its value, and rewrites an
// existing line only when the value changed.
struct OptionalSetting {
    const char* key;
    // Sets the field from the text read; nullopt (absent) or a text that
    // does not serve gives the field its default.
    void (*read)(TSmeterCore& meter, const std::optional<std::string>& text);
    // The field's value as a save writes it.
    std::string (*written)(const TSmeterCore& meter);
};

const std::vector<OptionalSetting>& OptionalSettings();

// The value of the last line of lines that sets key (as the eight keys are
// read), or nullopt when no line does.
std::optional<std::string> OptionalValueIn(const std::vector<std::string>& lines,
                                           const std::string& key);
// Writes value into every line that sets key; when none does, adds the line
// "key=value;" at the end.
void WriteOptionalValue(std::vector<std::string>& lines, const std::string& key,
                        const std::string& value);

// CalibrationDb: a signed number of dB with at most one decimal place, from
// -100.0 to +100.0; anything else counts as absent.
std::optional<double> CalibrationOf(const std::string& text);
// "-33.0", "12.5", "0.0".
std::string CalibrationText(double db);
