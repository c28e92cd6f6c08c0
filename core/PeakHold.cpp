/*
 * Moves the peak mark with each needle level and turns it into the meter's mark angle: Take raises
 * or lowers the mark, and PeakMarkAngle maps it through AngleForLevel.
 */
#include "core/PeakHold.h"

#include "core/SmeterCore.h"

void TPeakHold::Take(double level, int64_t nowMs) {
    if (!FPeak || level >= Falling(nowMs)) {
        FHeld = level;
        FHeldAtMs = nowMs;
        FPeak = level;
        return;
    }
    FPeak = Falling(nowMs);
}

double TPeakHold::Falling(int64_t nowMs) const {
    const int64_t falling = nowMs - FHeldAtMs - kHoldMs;
    if (falling <= 0)
        return FHeld;
    // Linear fall after the hold: a level of -50 held at 0 ms has falling = 1000 at 4000 ms, so
    // the mark stands at -70.
    return FHeld - kFallDbPerSecond * static_cast<double>(falling) / 1000;
}

// --- The meter's side ---

void TSmeterCore::SetPeakHold(bool on) {
    FPeakHold.Switch(on);
    RepaintMeter();
}

std::optional<double> TSmeterCore::PeakMarkAngle() const {
    if (!FPeakHold.On() || !FPeakHold.Peak())
        return std::nullopt;
    // A peak below the scale's first mark is the needle at rest: no mark.
    const double angle = AngleForLevel(*FPeakHold.Peak());
    if (angle <= kRestAngle)
        return std::nullopt;
    return angle;
}
