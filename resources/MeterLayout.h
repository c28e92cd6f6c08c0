#pragma once

// Places in the meter window, in pixels from its top left corner. The artwork
// generator draws the face around them (the dial's lower edge, the lamp
// sockets, the button recesses), the window puts its controls on them and the
// tests check both against them. Plain numbers, so that the generator, the
// window and the tests can all include this header. The needle's pivot is in
// meter/NeedleAngle.h, beside the functions that turn angles into points.
namespace layout {

struct Point {
    int x;
    int y;
};

struct Size {
    int width;
    int height;
};

struct Rect {
    int x;
    int y;
    int width;
    int height;
};

// The window, and the two face pictures that fill it.
inline constexpr Size kWindow{353, 196};

// The needle is painted in this area; the dial ends at its lower edge, and the
// strip of buttons below is never painted over.
inline constexpr Rect kPaintArea{0, 0, kWindow.width, 162};

// The receiver lamps.
inline constexpr Size kLampSize{15, 5};
inline constexpr Point kLampRx1{41, 24};
inline constexpr Point kLampRx2{294, 24};

// The row of buttons: their common top and each one's left edge.
inline constexpr Size kButtonSize{25, 23};
inline constexpr int kButtonTop = 167;
inline constexpr int kButtonSetupLeft = 30;
inline constexpr int kButtonSynchLeft = 61;
inline constexpr int kButtonAvgLeft = 92;
inline constexpr int kButtonMinimiseLeft = 266;
inline constexpr int kButtonCloseLeft = 297;

} // namespace layout
