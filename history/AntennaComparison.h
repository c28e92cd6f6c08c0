#pragma once

#include "history/LevelListener.h"

#include <cstdint>
#include <optional>

// The readings of one antenna mark taken together.
struct MarkStats {
    int64_t count = 0;
    double mean = 0;   // dBm
    double spread = 0; // standard deviation in dB; 0 below two readings
};

// Antenna A against antenna B: the readings marked 'A' and those marked 'B'
// (their levels after calibration, before smoothing), however often the mark
// went back and forth, until Reset.
class AntennaComparison {
public:
    void Add(const Reading& reading);
    // tag is 'A' or 'B'.
    MarkStats Of(char tag) const;
    // The mean of B less the mean of A, in dB, once both have readings.
    std::optional<double> Difference() const;
    void Reset();

private:
    // Welford's running mean and sum of squared deviations: no loss of
    // precision however many readings, levels all alike or not.
    struct Running {
        int64_t count = 0;
        double mean = 0;
        double squares = 0;
        void Add(double x);
        MarkStats Stats() const;
    };
    Running FA;
    Running FB;
};
