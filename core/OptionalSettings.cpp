#include "core/OptionalSettings.h"

#include "base/DecimalText.h"
#include "base/NumberText.h"
#include "core/SmeterCore.h"
#include "history/LevelCsv.h"

namespace {

// The text between the line's first "=" and the first ";" after it, if the
// trimmed line begins with key.
std::optional<std::string> ValueOfLine(const std::string& line, const std::string& key) {
    const std::string t = TrimControl(line);
    if (!TSmeterCore::LineStartsWith(key, t))
        return std::nullopt;
    const size_t equals = t.find('=');
    if (equals == std::string::npos)
        return std::nullopt;
    const size_t semicolon = t.find(';', equals + 1);
    if (semicolon == std::string::npos)
        return std::nullopt;
    return t.substr(equals + 1, semicolon - equals - 1);
}

void ReadCalibration(TSmeterCore& meter, const std::optional<std::string>& text) {
    meter.FCalibration.SetDb(text ? CalibrationOf(*text).value_or(0.0) : 0.0);
}

std::string WrittenCalibration(const TSmeterCore& meter) {
    return CalibrationText(meter.FCalibration.Db());
}

// PeakHold: 1 switches it on; 0, anything else or no line leave it off.
void ReadPeakHold(TSmeterCore& meter, const std::optional<std::string>& text) {
    long long value = 0;
    meter.FPeakHold.Switch(text && ParseDecimal(*text, value) && value == 1);
}

std::string WrittenPeakHold(const TSmeterCore& meter) {
    return meter.FPeakHold.On() ? "1" : "0";
}

} // namespace

const std::vector<OptionalSetting>& OptionalSettings() {
    static const std::vector<OptionalSetting> settings = {
        {"CalibrationDb", ReadCalibration, WrittenCalibration},
        {"PeakHold", ReadPeakHold, WrittenPeakHold},
    };
    return settings;
}

std::optional<std::string> OptionalValueIn(const std::vector<std::string>& lines,
                                           const std::string& key) {
    std::optional<std::string> value;
    for (const std::string& line : lines)
        if (auto v = ValueOfLine(line, key))
            value = std::move(v);
    return value;
}

void WriteOptionalValue(std::vector<std::string>& lines, const std::string& key,
                        const std::string& value) {
    bool written = false;
    for (std::string& line : lines) {
        if (!ValueOfLine(line, key))
            continue;
        // Text before the key and from the value's ";" on stays.
        const size_t keyPos = line.find(key);
        const size_t equals = line.find('=', keyPos + key.size());
        const size_t semicolon = line.find(';', equals + 1);
        line = line.substr(0, keyPos) + key + "=" + value + line.substr(semicolon);
        written = true;
    }
    if (!written)
        lines.push_back(key + "=" + value + ";");
}

std::optional<double> CalibrationOf(const std::string& text) {
    long long tenths = 0;
    if (!ParseTenths(text, tenths) || tenths < -1000 || tenths > 1000)
        return std::nullopt;
    return tenths / 10.0;
}

// Written without the C library's number formatting, which follows the
// locale (a decimal comma would make a value that no reader takes).
std::string CalibrationText(double db) {
    return TenthsText(db);
}
