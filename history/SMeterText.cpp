#include "history/SMeterText.h"

#include <algorithm>
#include <cmath>

namespace {

// In tenths of a dB, so that every mark and every halfway point is exact.
constexpr long long kS9 = -730;
constexpr long long kUnit = 60;    // below S9
constexpr long long kOverS9 = 100; // above S9

long long FloorDiv(long long a, long long b) {
    return a / b - (a % b != 0 && (a < 0) != (b < 0));
}

} // namespace

std::string SMeterText(double dbm) {
    // Far beyond any scale; keeps the tenths in range.
    const double bounded = std::isnan(dbm) ? -1e6 : std::clamp(dbm, -1e6, 1e6);
    const long long tenths = std::llround(bounded * 10);
    const long long over = tenths - kS9;
    if (over >= kOverS9 / 2)
        return "S9+" + std::to_string(10 * FloorDiv(over + kOverS9 / 2, kOverS9));
    // Up to 5 dB over S9 the nearest mark is S9 itself.
    const long long unit = 9 + FloorDiv(over + kUnit / 2, kUnit);
    return "S" + std::to_string(std::clamp(unit, 0LL, 9LL));
}
