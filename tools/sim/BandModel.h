#pragma once

#include <cstdint>
#include <random>

namespace sim {

// The signal of one receiver tuned to a live band: slow fading around S5 to S7
// with a little flutter, and now and then a strong station that comes up and
// fades away over a few seconds. Queries must come in non-decreasing time.
class BandModel {
public:
    explicit BandModel(std::uint32_t seed);

    // Level in dBm at the given number of seconds since the start.
    double levelAt(double seconds);

private:
    void scheduleStation(double after, double minGap, double maxGap);
    double uniform(double lo, double hi);

    std::mt19937 rng_;
    double fadePeriod1_, fadePhase1_;
    double fadePeriod2_, fadePhase2_;
    double stationStart_ = 0, stationLength_ = 0, stationPeak_ = 0;
};

} // namespace sim
