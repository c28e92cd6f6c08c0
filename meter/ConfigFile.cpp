#include "meter/NumberText.h"
#include "meter/SmeterCore.h"
#include "meter/TextLines.h"

namespace {

const char* const kConfigFileName = "ConfigVorrim-Rozi.txt";
const char* const kBackupFileName = "ConfigVorrim-Rozi.bak";
const size_t kMinConfigLines = 8;

// The keys in the order in which lines are matched, read and written.
const char* const kKeys[] = {"ComCat1",       "ColorBackground", "SmeterTop", "SmeterLeft",
                             "TimerInterval", "AvgOn",           "AvgType",   "AutoSynch"};

// The key a trimmed line sets: the first key it begins with, or nullptr.
const char* SettingKeyOf(const std::string& trimmedLine) {
    for (const char* key : kKeys)
        if (TSmeterCore::LineStartsWith(key, trimmedLine))
            return key;
    return nullptr;
}

// Rewrites the value of a setting line in place: text before the key and from
// the value's ";" on stays, whatever stood between the key and the "=" goes.
// A line without a value is left alone.
bool RewriteSettingLine(std::string& line, const std::string& key, const std::string& value) {
    const size_t keyPos = line.find(key);
    const size_t equals = line.find('=', keyPos + key.size());
    if (equals == std::string::npos)
        return false;
    const size_t semicolon = line.find(';', equals + 1);
    if (semicolon == std::string::npos)
        return false;
    line = line.substr(0, keyPos) + key + "=" + value + line.substr(semicolon);
    return true;
}

} // namespace

bool TSmeterCore::LoadConfigLines() {
    return LoadTextLines(kConfigFileName, FConfigLines) == TextFileLoad::Loaded;
}

void TSmeterCore::LoadConfig() {
    if (FConfigLines.size() < kMinConfigLines)
        return;

    // A "ComCat1" line without a value repeats the last value found before it.
    std::string comPort;
    for (const std::string& line : FConfigLines) {
        const std::string t = TrimControl(line);
        const char* matched = SettingKeyOf(t);
        const std::string key = matched ? matched : "";
        if (key == "ComCat1") {
            ValueOf(t, comPort);
            FComPort = comPort;
        } else if (key == "ColorBackground") {
            FWoodBox = IntValueOf(t) == 0;
        } else if (key == "SmeterTop") {
            FSmeterTop = IntValueOf(t);
        } else if (key == "SmeterLeft") {
            FSmeterLeft = IntValueOf(t);
        } else if (key == "TimerInterval") {
            FCatInterval = IntValueOf(t);
        } else if (key == "AvgOn") {
            FAvgOn = IntValueOf(t) == 1;
        } else if (key == "AvgType") {
            FAvgType = IntValueOf(t);
        } else if (key == "AutoSynch") {
            FAutoSynch = IntValueOf(t);
        }
    }

    if (FCatInterval < FMinInterval)
        FCatInterval = FMinInterval;
    if (FCatInterval > FMaxInterval)
        FCatInterval = FMaxInterval;
    if (FAvgType < 0)
        FAvgType = 0;
    if (FAvgType > 5)
        FAvgType = 5;
    if (FAutoSynch < 0)
        FAutoSynch = 0;
    if (FAutoSynch > 1)
        FAutoSynch = 1;
}

bool TSmeterCore::SaveConfig() {
    // The position is taken even when the list is too short to be written.
    FSmeterTop = WindowTop();
    FSmeterLeft = WindowLeft();
    if (FConfigLines.size() < kMinConfigLines)
        return false;

    ReplaceValue("ComCat1", FComPort);
    ReplaceValue("ColorBackground", FWoodBox ? 0 : 1);
    ReplaceValue("SmeterTop", FSmeterTop);
    ReplaceValue("SmeterLeft", FSmeterLeft);
    ReplaceValue("TimerInterval", FCatInterval);
    ReplaceValue("AvgOn", FAvgOn ? 1 : 0);
    ReplaceValue("AvgType", FAvgType);
    ReplaceValue("AutoSynch", FAutoSynch);

    if (!SaveTextLinesWithBackup(kConfigFileName, kBackupFileName, FConfigLines)) {
        ShowErrorBox("File ConfigVorrim-Rozi.txt not saved.");
        return false;
    }
    return true;
}

bool TSmeterCore::LineStartsWith(const std::string& key, const std::string& line) {
    return line.size() >= key.size() && line.compare(0, key.size(), key) == 0;
}

void TSmeterCore::ValueOf(const std::string& line, std::string& value) {
    const size_t equals = line.find('=');
    if (equals == std::string::npos)
        return;
    const size_t semicolon = line.find(';', equals + 1);
    if (semicolon == std::string::npos)
        return;
    value = line.substr(equals + 1, semicolon - equals - 1);
}

int32_t TSmeterCore::IntValueOf(const std::string& line) {
    std::string value;
    ValueOf(line, value);
    return StrToIntDef(value, 0);
}

// Only the lines that LoadConfig reads for this key are rewritten, each within
// itself, so that every such line carries the saved value and nothing else in
// the file changes.
bool TSmeterCore::ReplaceValue(const std::string& key, const std::string& value) {
    bool replaced = false;
    for (std::string& line : FConfigLines) {
        const char* lineKey = SettingKeyOf(TrimControl(line));
        if (lineKey && key == lineKey && RewriteSettingLine(line, key, value))
            replaced = true;
    }
    return replaced;
}

bool TSmeterCore::ReplaceValue(const std::string& key, int32_t value) {
    return ReplaceValue(key, IntToStr(value));
}
