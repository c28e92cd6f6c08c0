// Peak hold: the highest level the needle showed in the last few seconds.
//
// A level at or above the mark sets it there; the mark then stays for
// kHoldMs after the last time the needle reached it, and afterwards falls
// by kFallDbPerSecond until it meets the needle, which it then follows up
// again. Fed with the level the needle shows (after smoothing) and the time
// it was shown.
#pragma once

#include <cstdint>
#include <optional>

class TPeakHold {
public:
    static constexpr int64_t kHoldMs = 3000;
    static constexpr double kFallDbPerSecond = 20;

    // Peak hold on or off (the optional setting PeakHold; off when absent).
    // Either way the peak is forgotten.
    void Switch(bool on) {
        FOn = on;
        Clear();
    }
    bool On() const { return FOn; }

    // The needle shows level (dBm) at nowMs, a steady clock's milliseconds.
    // The meter feeds it only while peak hold is on.
    void Take(double level, int64_t nowMs);
    // Forgets the peak: none is shown until the next level.
    void Clear() { FPeak.reset(); }
    // The level the mark shows since the last Take; none before one.
    std::optional<double> Peak() const { return FPeak; }

private:
    // Where the mark stands at nowMs, falling from FHeld after the hold.
    double Falling(int64_t nowMs) const;

    bool FOn = false;
    std::optional<double> FPeak;
    double FHeld = 0;
    int64_t FHeldAtMs = 0;
};
