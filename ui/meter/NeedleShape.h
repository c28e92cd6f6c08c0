// Where the needle's two strokes lie for an angle, and the window area they
// cover: the paint code draws these, the repaint renews only that area.
#pragma once

#include "core/NeedleAngle.h"

#include <QLine>
#include <QRect>

struct NeedleShape {
    QLine outline; // grey, 3 pixels wide, from radius 25 to 145
    QLine core;    // dark, 2 pixels wide, from radius 20 to 145

    bool operator==(const NeedleShape& o) const { return outline == o.outline && core == o.core; }
    bool operator!=(const NeedleShape& o) const { return !(*this == o); }
};

NeedleShape NeedleShapeAt(double angle);

// Every pixel the needle may touch, pen width and end caps included.
QRect NeedleBounds(const NeedleShape& shape);
