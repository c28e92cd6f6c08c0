/*
 * Builds the level from a floor at -91 dBm, two sine fades with periods and phases drawn once,
 * fresh random flutter on each query, and a sin² bump while a scheduled station is on. All draws
 * come from one seeded generator, so the same seed and the same query times give the same levels.
 */
#include "BandModel.h"

#include <cmath>

namespace sim {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kBandFloor = -91.0; // S6
constexpr double kSlowFadeDb = 4.0;
constexpr double kFastFadeDb = 2.0;
constexpr double kFlutterDb = 1.0;

} // namespace

BandModel::BandModel(std::uint32_t seed) : rng_(seed) {
    fadePeriod1_ = uniform(6.0, 10.0);
    fadePhase1_ = uniform(0.0, 2 * kPi);
    fadePeriod2_ = uniform(2.5, 4.0);
    fadePhase2_ = uniform(0.0, 2 * kPi);
    // The first strong station comes soon, so a watcher sees one early on.
    scheduleStation(0.0, 3.0, 8.0);
}

double BandModel::uniform(double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(rng_);
}

void BandModel::scheduleStation(double after, double minGap, double maxGap) {
    stationStart_ = after + uniform(minGap, maxGap);
    stationLength_ = uniform(3.0, 6.0);
    stationPeak_ = uniform(20.0, 40.0);
}

double BandModel::levelAt(double seconds) {
    // Steps past every station that has already ended, even several if a query jumps far ahead;
    // each new one starts 6 to 15 s after the last one ends.
    while (seconds >= stationStart_ + stationLength_)
        scheduleStation(stationStart_ + stationLength_, 6.0, 15.0);

    double level = kBandFloor +
                   kSlowFadeDb * std::sin(2 * kPi * seconds / fadePeriod1_ + fadePhase1_) +
                   kFastFadeDb * std::sin(2 * kPi * seconds / fadePeriod2_ + fadePhase2_) +
                   uniform(-kFlutterDb, kFlutterDb);

    if (seconds >= stationStart_) {
        // The bump rises from 0 at the start to the peak halfway and back to 0. For example, with
        // length 4 s and peak 30 dB, 1 s in gives sin(pi/4)² = 0.5, so +15 dB.
        const double s = std::sin(kPi * (seconds - stationStart_) / stationLength_);
        level += stationPeak_ * s * s;
    }
    return level;
}

} // namespace sim
