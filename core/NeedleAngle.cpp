#include "core/NeedleAngle.h"

#include <cmath>

double AngleForLevel(double level) {
    // Evaluated in exactly this order so that every level lands on the same
    // double as the scale marks.
    double angle = ((level + 130 - 3.5) * 0.55 / 114 + 0.22) * kPi;
    if (angle < kRestAngle)
        angle = kRestAngle;
    if (angle > kEndAngle)
        angle = kEndAngle;
    return angle;
}

NeedlePoint NeedlePointAt(double angle, double radius) {
    // nearbyint rounds halves to even in the default rounding mode.
    return NeedlePoint{kPivotX - static_cast<int>(std::nearbyint(radius * std::cos(angle))),
                       kPivotY - static_cast<int>(std::nearbyint(radius * std::sin(angle)))};
}
