#include "history/SMeterText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

// In tenths of a dB, so that every mark and every halfway point is exact.
constexpr double kS9 = -730;
constexpr double kUnit = 60;    // below S9
constexpr double kOverS9 = 100; // above S9

} // namespace

// The marks above S9 go on every 10 dB without end: no level is too high to
// be written as it is.
std::string SMeterText(double dbm) {
    if (std::isnan(dbm))
        return "S0";
    const double over = std::round(dbm * 10) - kS9;
    if (over >= kOverS9 / 2) {
        char marks[400];
        std::snprintf(marks, sizeof marks, "%.0f", 10 * std::floor((over + kOverS9 / 2) / kOverS9));
        return std::string("S9+") + marks;
    }
    // Up to 5 dB over S9 the nearest mark is S9 itself.
    const double unit = 9 + std::floor((over + kUnit / 2) / kUnit);
    return "S" + std::to_string(static_cast<int>(std::clamp(unit, 0.0, 9.0)));
}
