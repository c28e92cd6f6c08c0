// Calibrating the meter: the calibration that makes the reading now show the
// level the user gives, and what a typed calibration applies. Texts here are
// the ones the Calibrate dialog and the Setup field show.
#pragma once

#include "core/NeedleAngle.h"

#include <string>

// The calibration goes from -kCalibrationLimitDb to +kCalibrationLimitDb dB,
// in tenths.
inline constexpr double kCalibrationLimitDb = 100.0;
// The level offered first: S9.
inline constexpr double kS9Dbm = -73.0;

struct CalibrationPlan {
    bool ready = false;  // newDb can be applied
    double newDb = 0;    // in whole tenths of a dB
    std::string reading; // what the meter reads now, or that it reads nothing
    std::string outcome; // what applying does, or why nothing can be applied
};

// Where the reading comes from, for the words around it.
struct ReadingSource {
    bool polling = false; // the meter polls: no reading means none comes in
    bool dbfs = false;    // the receiver gives dBFS (gqrx), not dBm
};

// The source of a meter that polls (or not) the port of that name.
ReadingSource SourceOfPort(bool polling, const std::string& portName);

// rawReading is the last level the link gave, before calibration (kNoLevel
// when there is none now); currentDb the calibration in force; wantedText
// the level in dBm the reading should show, as typed (one decimal at most).
CalibrationPlan PlanCalibration(double rawReading, double currentDb, const std::string& wantedText,
                                ReadingSource source = {});

// A typed calibration, as a Setup field holds it.
struct CalibrationEntry {
    enum Kind {
        Applied,          // db as typed; empty means none (0)
        BroughtIntoRange, // a number beyond the bounds: db is the bound, shown
        NotANumber,       // nothing can be applied
    };
    Kind kind = NotANumber;
    double db = 0;
    std::string shown; // the text the field shows for db
};
CalibrationEntry ReadCalibrationEntry(const std::string& text);

// The calibration in force: dB added to every reading before smoothing (the
// optional setting CalibrationDb; 0 when absent), and the reading it was
// last added to.
class TCalibration {
public:
    double Db() const { return FDb; }
    void SetDb(double db) { FDb = db; }
    // The level of a link as the meter shows it.
    double Of(double level) const { return level + FDb; }

    // The last level a link gave, before the calibration: what the reading
    // is now, unsmoothed. kNoLevel while there is none (not polling, or the
    // needle resting for want of levels).
    double LastReading() const { return FReading; }
    void Took(double level) { FReading = level; }
    void Forget() { FReading = kNoLevel; }

private:
    double FDb = 0;
    double FReading = kNoLevel;
};
