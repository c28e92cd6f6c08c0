// The window's own controls in the core: dragging the window with the left
// button, and switching smoothing on and off while polling runs.
#include "tests/meter/CoreProbe.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The mouse on the screen; the core gets its position relative to the window
// where the window is at that moment, as the window's mouse events give it.
struct Mouse {
    enum Kind { Down, DoubleClick, RightDown, Move, MoveNoButton, Up } kind;
    int x, y; // screen pixels
};

void Apply(ProbeCore& core, const Mouse& m) {
    const int x = m.x - core.left, y = m.y - core.top;
    switch (m.kind) {
    case Mouse::Down:
        return core.ImageSfondoBiancoMouseDown(true, false, x, y);
    case Mouse::DoubleClick:
        return core.ImageSfondoBiancoMouseDown(true, true, x, y);
    case Mouse::RightDown:
        return core.ImageSfondoBiancoMouseDown(false, false, x, y);
    case Mouse::Move:
        return core.ImageSfondoBiancoMouseMove(true, x, y);
    case Mouse::MoveNoButton:
        return core.ImageSfondoBiancoMouseMove(false, x, y);
    case Mouse::Up:
        return core.ImageSfondoBiancoMouseUp();
    }
}

TEST(Drag, GrabbedPointStaysUnderTheMouse) {
    ProbeCore core;
    core.left = 200;
    core.top = 100;
    core.ImageSfondoBiancoMouseDown(true, false, 10, 20);
    core.ImageSfondoBiancoMouseMove(true, 15, 27);
    EXPECT_EQ(core.log, std::vector<std::string>{"move 205,107"});

    // Along a path that also leaves the screen: after every move the point
    // first grabbed, (10, 20) of the window, is where the mouse is.
    const int path[][2] = {{230, 140}, {-50, -80}, {-49, -80}, {4000, 3000}, {400, 120}};
    for (const auto& p : path) {
        Apply(core, {Mouse::Move, p[0], p[1]});
        EXPECT_EQ(core.left + 10, p[0]);
        EXPECT_EQ(core.top + 20, p[1]);
    }
    Apply(core, {Mouse::Up, 400, 120});
    EXPECT_EQ(core.FDragX, -1);
    EXPECT_EQ(core.FDragY, -1);
}

TEST(Drag, OnlyALeftPressOnTheWindowStartsADrag) {
    struct {
        const char* name;
        std::vector<Mouse> events;
        int left, top; // where the window ends, from 200, 100
    } const cases[] = {
        {"double click", {{Mouse::DoubleClick, 210, 120}, {Mouse::Move, 240, 150}}, 200, 100},
        {"right button", {{Mouse::RightDown, 210, 120}, {Mouse::Move, 240, 150}}, 200, 100},
        {"no press on the window", {{Mouse::Move, 240, 150}}, 200, 100},
        {"release ends the drag",
         {{Mouse::Down, 210, 120}, {Mouse::Up, 210, 120}, {Mouse::Move, 240, 150}},
         200,
         100},
        {"move without the left button held",
         {{Mouse::Down, 210, 120}, {Mouse::MoveNoButton, 240, 150}},
         200,
         100},
        {"the drag goes on once the button is held",
         {{Mouse::Down, 210, 120}, {Mouse::MoveNoButton, 240, 150}, {Mouse::Move, 215, 127}},
         205,
         107},
        {"a double click during a drag keeps the grabbed point",
         {{Mouse::Down, 210, 120}, {Mouse::DoubleClick, 230, 130}, {Mouse::Move, 215, 127}},
         205,
         107},
        {"a right press during a drag keeps the grabbed point",
         {{Mouse::Down, 210, 120}, {Mouse::RightDown, 230, 130}, {Mouse::Move, 215, 127}},
         205,
         107},
        {"a new drag after a release",
         {{Mouse::Down, 210, 120},
          {Mouse::Up, 210, 120},
          {Mouse::Down, 300, 150},
          {Mouse::Move, 310, 140}},
         210,
         90},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeCore core;
        core.left = 200;
        core.top = 100;
        for (const Mouse& m : c.events)
            Apply(core, m);
        EXPECT_EQ(core.left, c.left);
        EXPECT_EQ(core.top, c.top);
    }
}

// The first reading after smoothing is switched on moves the needle as it
// is; later ones are smoothed (up at most four steps, down one step of 2 dB).
// Switching off leaves the smoothing state as it was.
TEST(AvgSwitch, DuringPollingTheNextReadingIsTakenAsItIs) {
    struct Step {
        std::string what; // "avg on", "avg off", or the console program's reply
        int needle;       // level the needle shows afterwards
        int last;         // FLastLevel afterwards
    };
    const Step steps[] = {
        {"ZZSM0254;", -13, -13},   {"avg off", -13, -13},   {"ZZSM0134;", -73, -13},
        {"avg on", -73, kNoLevel}, {"ZZSM0134;", -73, -73}, {"ZZSM0254;", -65, -65},
        {"ZZSM0000;", -67, -67},   {"avg off", -67, -67},   {"ZZSM0060;", -110, -67},
    };

    MeterOnPty m;
    m.core.AntButtonAVGClick();
    m.core.AntButtonSynchClick();
    ASSERT_TRUE(m.core.FSynchOn);
    ASSERT_EQ(m.Wire(6), "ZZSM0;");
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const size_t mark = m.core.log.size();
        if (s.what == "avg on") {
            m.core.AntButtonAVGClick();
            EXPECT_EQ(m.core.LogSince(mark), std::vector<std::string>{"avg on"});
            EXPECT_TRUE(m.core.FAvgOn);
        } else if (s.what == "avg off") {
            m.core.AntButtonAVGOnClick();
            EXPECT_EQ(m.core.LogSince(mark), std::vector<std::string>{"avg off"});
            EXPECT_FALSE(m.core.FAvgOn);
        } else {
            m.core.Timer_CATTimer();
            ASSERT_EQ(m.Wire(6), "ZZSM0;");
            ASSERT_TRUE(m.Answer(s.what));
            m.core.Timer_CATTimer();
        }
        EXPECT_EQ(m.core.FNeedleAngle, AngleForLevel(s.needle));
        EXPECT_EQ(m.core.FLastLevel, s.last);
    }
    m.core.AntButtonSynchOnClick();
}

} // namespace
