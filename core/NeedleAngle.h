#pragma once

// Where the needle points for a level, and where a point of the needle lies on
// the face. The face artwork is drawn from these same functions, so the scale
// and the needle cannot disagree.

inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kRestAngle = 0.22 * kPi; // S0 and below; parked needle
inline constexpr double kEndAngle = 0.9 * kPi;   // end of the arc
inline constexpr int kPivotX = 178;
inline constexpr int kPivotY = 170;
inline constexpr int kNoLevel = -1000;

// Angle in radians (0 points left, pi/2 straight up) for a level in dBm,
// clamped to the arc.
double AngleForLevel(double level);

struct NeedlePoint {
    int x;
    int y;
};

// The point at distance radius from the pivot along angle, in window pixels;
// each coordinate rounded on its own, halves to even.
NeedlePoint NeedlePointAt(double angle, double radius);
