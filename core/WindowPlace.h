// Where the meter window goes: the saved place with the receiver offset, and a
// place that keeps the whole window on a screen.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

struct ScreenRect {
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
};

struct ScreenPoint {
    int left = 0;
    int top = 0;
    bool operator==(const ScreenPoint& other) const {
        return left == other.left && top == other.top;
    }
};

// place + offset, computed without overflow: a sum beyond the range of int32
// stops at its end. A saved place is any number the settings file holds.
int32_t ShiftedPlace(int32_t place, int64_t offset);

// The window's top-left corner for a window of size width x height meant to
// be at place: place itself when the window lies wholly inside one of the
// areas, else the place that brings it wholly inside the nearest area (the
// one closest to the window's middle), or as far in as a window larger than
// the area can be. No areas: place unchanged.
ScreenPoint KeepInsideScreens(ScreenPoint place, int width, int height,
                              const std::vector<ScreenRect>& areas);

// Receiver 2's place, offset from first (receiver 1's place, already on a
// screen) right and down; keep is where the window goes when asked for a
// place. On an axis where keep takes the offset back onto first (a window at
// the screen's right or bottom edge), the offset goes left or up instead, so
// that the two windows never lie exactly one over the other.
ScreenPoint OffsetPlace(ScreenPoint first, int32_t offset,
                        const std::function<ScreenPoint(ScreenPoint)>& keep);
