// Where the meter window opens: the saved place with the receiver offset,
// whatever number the settings file holds, and a place on a screen.
#include "core/WindowPlace.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace {

constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin = std::numeric_limits<int32_t>::min();

TEST(WindowPlace, ShiftedPlaceStopsAtTheEndsOfTheRange) {
    struct {
        int32_t place;
        int64_t offset;
        int32_t shifted;
    } const rows[] = {
        {20, 32, 52},      {-100, 32, -68},       {kMax, 32, kMax},       {kMax - 10, 32, kMax},
        {kMin, -32, kMin}, {kMin, 32, kMin + 32}, {kMax, -32, kMax - 32}, {0, 0, 0},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ShiftedPlace(row.place, row.offset), row.shifted)
            << row.place << " + " << row.offset;
}

TEST(WindowPlace, KeepsTheWholeWindowOnTheNearestScreen) {
    const ScreenRect laptop{0, 0, 1280, 800};
    const ScreenRect right{1280, 0, 1920, 1080};
    const ScreenRect withPanel{0, 27, 1280, 773}; // a top panel takes 27 rows
    struct {
        const char* name;
        ScreenPoint place;
        std::vector<ScreenRect> areas;
        ScreenPoint kept;
    } const rows[] = {
        {"inside stays", {20, 20}, {laptop}, {20, 20}},
        {"touching the corner stays", {1280 - 353, 800 - 196}, {laptop}, {1280 - 353, 800 - 196}},
        {"far right and down", {3000, 2000}, {laptop}, {1280 - 353, 800 - 196}},
        {"left and above", {-400, -300}, {laptop}, {0, 0}},
        {"half over the right edge", {1100, 100}, {laptop}, {1280 - 353, 100}},
        {"under a panel", {100, 0}, {withPanel}, {100, 27}},
        {"the int32 edge", {kMax, kMax}, {laptop}, {1280 - 353, 800 - 196}},
        {"the other int32 edge", {kMin, kMin}, {laptop}, {0, 0}},
        {"on the second screen stays", {2000, 500}, {laptop, right}, {2000, 500}},
        {"across both screens goes to the one of its middle",
         {1200, 100},
         {laptop, right},
         {1280, 100}},
        {"beyond the second screen", {5000, 500}, {laptop, right}, {3200 - 353, 500}},
        {"no screens: as it is", {3000, 2000}, {}, {3000, 2000}},
        {"a screen smaller than the window", {50, 50}, {{0, 0, 300, 150}}, {0, 0}},
    };
    for (const auto& row : rows) {
        const ScreenPoint kept = KeepInsideScreens(row.place, 353, 196, row.areas);
        EXPECT_EQ(kept.left, row.kept.left) << row.name;
        EXPECT_EQ(kept.top, row.kept.top) << row.name;
    }
}

// Receiver 2 goes 32 pixels away from receiver 1's place (already on a
// screen) by the window's own rule for a place on a screen: right and down
// where there is room, else left or up, so that it never lies exactly over
// receiver 1.
TEST(WindowPlace, ReceiverTwoKeepsItsOffsetOnTheScreen) {
    const ScreenRect laptop{0, 0, 1280, 800};
    const ScreenRect right{1280, 0, 1920, 1080};
    const int w = 353, h = 196;
    struct {
        const char* name;
        ScreenPoint saved;
        std::vector<ScreenRect> areas;
        ScreenPoint second;
    } const rows[] = {
        {"room right and down", {100, 60}, {laptop}, {132, 92}},
        {"the bottom right corner", {1280 - w, 800 - h}, {laptop}, {1280 - w - 32, 800 - h - 32}},
        {"saved beyond the corner", {3000, 2000}, {laptop}, {1280 - w - 32, 800 - h - 32}},
        {"the right edge", {1100, 100}, {laptop}, {1280 - w - 32, 132}},
        {"the bottom edge", {100, 700}, {laptop}, {132, 800 - h - 32}},
        {"saved left and above", {-400, -300}, {laptop}, {32, 32}},
        {"part of the room", {1280 - w - 10, 100}, {laptop}, {1280 - w, 132}},
        {"the right edge of the left screen",
         {1280 - w, 100},
         {laptop, right},
         {1280 - w - 32, 132}},
        {"a screen smaller than the window", {0, 0}, {{0, 0, 300, 150}}, {0, 0}},
    };
    for (const auto& row : rows) {
        const auto keep = [&row](ScreenPoint p) { return KeepInsideScreens(p, w, h, row.areas); };
        const ScreenPoint first = keep(row.saved);
        const ScreenPoint second = OffsetPlace(first, 32, keep);
        EXPECT_EQ(second.left, row.second.left) << row.name;
        EXPECT_EQ(second.top, row.second.top) << row.name;
    }
    // Receiver 1 has no offset: its place as kept.
    const auto keep = [&](ScreenPoint p) { return KeepInsideScreens(p, w, h, {laptop}); };
    EXPECT_TRUE((OffsetPlace({927, 604}, 0, keep) == ScreenPoint{927, 604}));
}

} // namespace
