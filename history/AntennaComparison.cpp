#include "history/AntennaComparison.h"

#include <cmath>

void AntennaComparison::Running::Add(double x) {
    ++count;
    const double delta = x - mean;
    mean += delta / static_cast<double>(count);
    squares += delta * (x - mean);
}

MarkStats AntennaComparison::Running::Stats() const {
    MarkStats stats;
    stats.count = count;
    stats.mean = mean;
    // The sample's standard deviation (n - 1): a few readings are a sample of
    // a fading signal, not the whole of it.
    if (count > 1)
        stats.spread = std::sqrt(squares / static_cast<double>(count - 1));
    return stats;
}

void AntennaComparison::Add(const Reading& reading) {
    if (reading.tag == 'A')
        FA.Add(reading.level);
    else if (reading.tag == 'B')
        FB.Add(reading.level);
}

MarkStats AntennaComparison::Of(char tag) const {
    return (tag == 'B' ? FB : FA).Stats();
}

std::optional<double> AntennaComparison::Difference() const {
    if (FA.count == 0 || FB.count == 0)
        return std::nullopt;
    return FB.mean - FA.mean;
}

void AntennaComparison::Reset() {
    FA = {};
    FB = {};
}
