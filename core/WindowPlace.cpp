/*
 * Places the meter window on the screens. KeepInsideScreens leaves a place that already fits some
 * area, else picks the area nearest the window's middle and clamps each axis into it on its own.
 * OffsetPlace shifts receiver 1's place by the offset through ShiftedPlace, which stops at the
 * int32 ends, then passes it through the caller's keep. On an axis that keep brought back onto
 * first, it retries with the offset negated. Sums are taken in int64 so that a place plus a size
 * cannot overflow.
 */
#include "core/WindowPlace.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace {

bool Contains(const ScreenRect& area, int64_t left, int64_t top, int width, int height) {
    return left >= area.left && top >= area.top &&
           left + width <= int64_t(area.left) + area.width &&
           top + height <= int64_t(area.top) + area.height;
}

// Squared distance from a point to the area; 0 inside it.
int64_t DistanceSquared(const ScreenRect& area, int64_t x, int64_t y) {
    const int64_t right = int64_t(area.left) + area.width;
    const int64_t bottom = int64_t(area.top) + area.height;
    const int64_t dx = x < area.left ? area.left - x : (x > right ? x - right : 0);
    const int64_t dy = y < area.top ? area.top - y : (y > bottom ? y - bottom : 0);
    // Coordinates are int32 values, so neither square can overflow int64.
    return dx * dx + dy * dy;
}

// Lowest start at which a span of length size lies inside [from, from + room);
// from itself when it does not fit at all.
int64_t ClampSpan(int64_t start, int size, int from, int room) {
    // With from 0, room 1920 and size 300, last is 1620: start 1800 gives 1620 and start -50 gives
    // 0. A size of 2000 makes last -80, and max then yields from.
    const int64_t last = int64_t(from) + room - size;
    return std::max<int64_t>(from, std::min(start, last));
}

} // namespace

int32_t ShiftedPlace(int32_t place, int64_t offset) {
    const int64_t sum = int64_t(place) + offset;
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

ScreenPoint KeepInsideScreens(ScreenPoint place, int width, int height,
                              const std::vector<ScreenRect>& areas) {
    if (areas.empty())
        return place;
    for (const ScreenRect& area : areas)
        if (Contains(area, place.left, place.top, width, height))
            return place;

    const int64_t midX = int64_t(place.left) + width / 2;
    const int64_t midY = int64_t(place.top) + height / 2;
    // The comparison is strict, so on a tie the earlier area in the list stays nearest.
    const ScreenRect* nearest = &areas.front();
    for (const ScreenRect& area : areas)
        if (DistanceSquared(area, midX, midY) < DistanceSquared(*nearest, midX, midY))
            nearest = &area;
    return {static_cast<int>(ClampSpan(place.left, width, nearest->left, nearest->width)),
            static_cast<int>(ClampSpan(place.top, height, nearest->top, nearest->height))};
}

ScreenPoint OffsetPlace(ScreenPoint first, int32_t offset,
                        const std::function<ScreenPoint(ScreenPoint)>& keep) {
    const ScreenPoint kept =
        keep({ShiftedPlace(first.left, offset), ShiftedPlace(first.top, offset)});
    // Example: first {1700,100}, offset 30, a 220-wide window on a 1920-wide area. The left of
    // 1730 clamps back to 1700, so left retries at 1670 and top keeps 130.
    if (offset == 0 || (kept.left != first.left && kept.top != first.top))
        return kept;
    ScreenPoint back = kept;
    if (kept.left == first.left)
        back.left = ShiftedPlace(first.left, -int64_t(offset));
    if (kept.top == first.top)
        back.top = ShiftedPlace(first.top, -int64_t(offset));
    return keep(back);
}
