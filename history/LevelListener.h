#pragma once

#include <cstdint>

// One reading as the meter took it, for those who record or chart it.
struct Reading {
    int64_t unixMs = 0;   // when it was taken, milliseconds since 1970 (UTC)
    int receiver = 1;     // 1 or 2
    double level = 0;     // dBm after calibration, before smoothing
    double smoothed = 0;  // dBm as the needle shows it
    char tag = 0;         // the antenna mark 'A' or 'B' in force, 0: none
    int64_t steadyMs = 0; // the same moment on a clock that no change of the
                          // system time moves (SteadyMs), for placing readings
};

// Told of every reading, in order, on the thread that polls.
class LevelListener {
public:
    virtual ~LevelListener() = default;
    virtual void LevelRead(const Reading& reading) = 0;
};
