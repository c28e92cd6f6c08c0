/*
 * Builds the Calibrate dialog's texts and the new calibration from a raw reading and a typed
 * target level, and reads a typed calibration for the Setup field. Both work in tenths of a dB, so
 * values match what the settings file holds. SourceOfPort picks the wording that PlanCalibration
 * uses.
 */
#include "core/Calibration.h"

#include "base/DecimalText.h"
#include "base/NumberText.h"
#include "core/NeedleAngle.h"
#include "core/OptionalSettings.h"
#include "history/SMeterText.h"
#include "link/EndpointName.h"

#include <cmath>

namespace {

// The bound kCalibrationLimitDb in tenths: 100.0 dB.
constexpr long long kLimitTenths = 1000;

// One decimal, as the settings file writes a calibration.
std::string Tenths(double value) {
    return CalibrationText(value);
}

} // namespace

ReadingSource SourceOfPort(bool polling, const std::string& portName) {
    ReadingSource source;
    source.polling = polling;
    source.dbfs = ParseEndpointName(portName).kind == EndpointKind::Gqrx;
    return source;
}

CalibrationPlan PlanCalibration(double rawReading, double currentDb, const std::string& wantedText,
                                ReadingSource source) {
    CalibrationPlan plan;
    if (rawReading <= kNoLevel) {
        plan.reading = source.polling
                           ? "No level comes in: the receiver gives no reading while the "
                             "meter polls. Calibrate while the signal comes in."
                           : "No reading now: start the meter with Synch, and calibrate while "
                             "the signal comes in.";
        return plan;
    }
    // The reading text is built before the typed level is checked, so the dialog shows it whatever
    // the outcome.
    const double shown = rawReading + currentDb;
    // dBFS become dBm only through the calibration: the dial's number is
    // not called dBm then.
    if (source.dbfs)
        plan.reading = "Reads now: " + Tenths(rawReading) +
                       " dBFS from the receiver, calibration " + SignedDb(currentDb) +
                       ": the dial shows " + Tenths(shown) + ", " + SMeterText(shown) + ".";
    else
        plan.reading = "Reads now: " + Tenths(shown) + " dBm, " + SMeterText(shown) + " (" +
                       Tenths(rawReading) + " from the receiver, calibration " +
                       SignedDb(currentDb) + ").";

    long long wanted = 0;
    if (!ParseTenths(TrimControl(wantedText), wanted)) {
        plan.outcome = "Type the level it should read in dBm, such as -73 or -73.5.";
        return plan;
    }
    // In tenths throughout, so that the calibration is exactly what the file
    // will hold; the reading may have more decimals (a network receiver's).
    const long long raw = std::llround(rawReading * 10);
    // The new calibration comes from the raw reading alone and replaces currentDb: raw -85.34
    // rounds to -853, wanted "-73" is -730, needed is 123, newDb is +12.3.
    const long long needed = wanted - raw;
    if (needed < -kLimitTenths || needed > kLimitTenths) {
        plan.outcome = "That needs a calibration of " + SignedDb(needed / 10.0) + "; it can be " +
                       SignedDb(-kCalibrationLimitDb) + " to " + SignedDb(kCalibrationLimitDb) +
                       ".";
        return plan;
    }
    plan.ready = true;
    plan.newDb = needed / 10.0;
    plan.outcome = "The calibration becomes " + SignedDb(plan.newDb) + ".";
    return plan;
}

CalibrationEntry ReadCalibrationEntry(const std::string& text) {
    CalibrationEntry entry;
    const std::string typed = TrimControl(text);
    if (typed.empty()) {
        entry.kind = CalibrationEntry::Applied;
        // Empty or blank means no calibration: db stays 0 and shown stays empty.
        return entry;
    }
    long long tenths = 0;
    if (!ParseTenths(typed, tenths)) {
        // Not a number: kind stays NotANumber and the field keeps the text as typed.
        entry.shown = text;
        return entry;
    }
    entry.kind = CalibrationEntry::Applied;
    if (tenths < -kLimitTenths || tenths > kLimitTenths) {
        entry.kind = CalibrationEntry::BroughtIntoRange;
        // Beyond ±100.0 dB the bound is taken: "250" is 2500 tenths and becomes 1000, and the
        // field shows the bound formatted anew instead of the typed text.
        tenths = tenths < 0 ? -kLimitTenths : kLimitTenths;
    }
    entry.db = tenths / 10.0;
    entry.shown = entry.kind == CalibrationEntry::Applied ? text : Tenths(entry.db);
    return entry;
}
