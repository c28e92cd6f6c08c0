#include "settings/FolderLock.h"
#include "base/NumberText.h"
#include "core/OptionalSettings.h"
#include "core/SmeterCore.h"
#include "settings/DurableReplace.h"
#include "settings/TextLines.h"
#include "core/WindowPlace.h"

#include <algorithm>
#include <iterator>

namespace {

const char* const kConfigFileName = "ConfigVorrim-Rozi.txt";
const char* const kBackupFileName = "ConfigVorrim-Rozi.bak";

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

// The settings as the file gives them, apart from the program's other state.
struct SettingFields {
    std::string comPort = "COM11";
    bool woodBox = false;
    int32_t top = 20;
    int32_t left = 20;
    int32_t interval = 20;
    bool avgOn = false;
    int32_t avgType = 1;
    int32_t autoSynch = 1;
};

SettingFields FieldsOf(const TSmeterCore& c) {
    return {c.FComPort,     c.FWoodBox, c.FSmeterTop, c.FSmeterLeft,
            c.FCatInterval, c.FAvgOn,   c.FAvgType,   c.FAutoSynch};
}

void SetFields(TSmeterCore& c, const SettingFields& f) {
    c.FComPort = f.comPort;
    c.FWoodBox = f.woodBox;
    c.FSmeterTop = f.top;
    c.FSmeterLeft = f.left;
    c.FCatInterval = f.interval;
    c.FAvgOn = f.avgOn;
    c.FAvgType = f.avgType;
    c.FAutoSynch = f.autoSynch;
}

// Reads the setting lines over the fields; a key the lines lack keeps its
// field. Then the bounds, which apply to kept fields as well.
void ParseSettings(const std::vector<std::string>& lines, SettingFields& f, int32_t minInterval,
                   int32_t maxInterval) {
    // A "ComCat1" line without a value repeats the last value found before it.
    std::string comPort;
    for (const std::string& line : lines) {
        const std::string t = TrimControl(line);
        const char* matched = SettingKeyOf(t);
        const std::string key = matched ? matched : "";
        if (key == "ComCat1") {
            TSmeterCore::ValueOf(t, comPort);
            f.comPort = comPort;
        } else if (key == "ColorBackground") {
            f.woodBox = TSmeterCore::IntValueOf(t) == 0;
        } else if (key == "SmeterTop") {
            f.top = TSmeterCore::IntValueOf(t);
        } else if (key == "SmeterLeft") {
            f.left = TSmeterCore::IntValueOf(t);
        } else if (key == "TimerInterval") {
            f.interval = TSmeterCore::IntValueOf(t);
        } else if (key == "AvgOn") {
            f.avgOn = TSmeterCore::IntValueOf(t) == 1;
        } else if (key == "AvgType") {
            f.avgType = TSmeterCore::IntValueOf(t);
        } else if (key == "AutoSynch") {
            f.autoSynch = TSmeterCore::IntValueOf(t);
        }
    }

    if (f.interval < minInterval)
        f.interval = minInterval;
    if (f.interval > maxInterval)
        f.interval = maxInterval;
    f.avgType = std::clamp(f.avgType, 0, 5);
    f.autoSynch = std::clamp(f.autoSynch, 0, 1);
}

// Each key's value as a save writes it, in the order of kKeys.
std::vector<std::string> WrittenValues(const SettingFields& f) {
    return {f.comPort,           IntToStr(f.woodBox ? 0 : 1), IntToStr(f.top),
            IntToStr(f.left),    IntToStr(f.interval),        IntToStr(f.avgOn ? 1 : 0),
            IntToStr(f.avgType), IntToStr(f.autoSynch)};
}

} // namespace

bool TSmeterCore::LoadConfigLines(std::string* whyNot) {
    const TextFileLoad load = LoadTextLines(kConfigFileName, FConfigLines);
    if (whyNot) {
        switch (load) {
        case TextFileLoad::Loaded:
        case TextFileLoad::Missing:
            whyNot->clear();
            break;
        case TextFileLoad::NotAFile:
            *whyNot = "It is not a regular file.";
            break;
        case TextFileLoad::TooLarge:
            *whyNot = "It is too large for a settings file.";
            break;
        case TextFileLoad::Unreadable:
            *whyNot = "It cannot be read.";
            break;
        }
    }
    return load == TextFileLoad::Loaded;
}

void TSmeterCore::LoadConfig() {
    if (FConfigLines.size() < kMinConfigLines)
        return;
    SettingFields fields = FieldsOf(*this);
    ParseSettings(FConfigLines, fields, FMinInterval, FMaxInterval);
    SetFields(*this, fields);
    FFileValues = WrittenValues(fields);
    FOptionalValues.clear();
    for (const OptionalSetting& setting : OptionalSettings()) {
        setting.read(*this, OptionalValueIn(FConfigLines, setting.key));
        FOptionalValues.push_back(setting.written(*this));
    }
    FPlacedLeft = FSmeterLeft;
    FPlacedTop = FSmeterTop;
    FPlaceOffset = 0;
}

bool TSmeterCore::SaveConfig() {
    // The place is taken even when the list is too short to be written; a
    // window the user has not moved keeps the saved place as it was read,
    // without the receiver offset and however far off screen it was.
    if (WindowLeft() != FPlacedLeft || WindowTop() != FPlacedTop) {
        FSmeterLeft = ShiftedPlace(WindowLeft(), -int64_t(FPlaceOffset));
        FSmeterTop = ShiftedPlace(WindowTop(), -int64_t(FPlaceOffset));
    }
    if (FConfigLines.size() < kMinConfigLines)
        return false;

    // The other copy may have saved since this one read the file: its lines
    // and its settings are taken up again, under the lock that it saves with.
    // The lock is on the folder of the file that is replaced: copies started
    // in other folders, with links to one file, save one at a time too.
    FolderLock lock(SaveFolderOf(kConfigFileName));
    std::vector<std::string> current;
    if (LoadTextLines(kConfigFileName, current) == TextFileLoad::Loaded &&
        current.size() >= kMinConfigLines)
        FConfigLines = std::move(current);
    std::vector<std::string> inFile;
    if (!FFileValues.empty()) {
        SettingFields fields;
        ParseSettings(FConfigLines, fields, FMinInterval, FMaxInterval);
        inFile = WrittenValues(fields);
    }

    // A setting is written when this copy changed it, or when the file still
    // holds what this copy read (it then comes back in the form it is
    // written in); one that only the other copy changed stays as it is.
    const std::vector<std::string> mine = WrittenValues(FieldsOf(*this));
    for (size_t k = 0; k < std::size(kKeys); ++k) {
        if (!FFileValues.empty() && mine[k] == FFileValues[k] && inFile[k] != FFileValues[k])
            continue;
        ReplaceValue(kKeys[k], mine[k]);
    }
    // An optional setting is written only when this copy changed it: a file
    // without the key keeps lacking it until the user sets a value.
    std::vector<std::string> optionalValues;
    for (size_t k = 0; k < OptionalSettings().size(); ++k) {
        const OptionalSetting& setting = OptionalSettings()[k];
        optionalValues.push_back(setting.written(*this));
        if (optionalValues[k] != FOptionalValues[k])
            WriteOptionalValue(FConfigLines, setting.key, optionalValues[k]);
    }

    std::string whyNot;
    if (!SaveTextLinesWithBackup(kConfigFileName, kBackupFileName, FConfigLines, &whyNot)) {
        ShowErrorBox("File ConfigVorrim-Rozi.txt not saved.\n\r" + whyNot);
        return false;
    }
    // What this copy holds now counts as read: a setting that it left to the
    // other copy above is still not its own change at the next save.
    FFileValues = mine;
    FOptionalValues = optionalValues;
    FPlacedLeft = WindowLeft();
    FPlacedTop = WindowTop();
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
