#pragma once

#include "Surround.h"

#include <QImage>
#include <QPointF>

namespace art {

// A 353 x 196 meter face (times scale in pixels): the cream dial with its
// scale, the hub, the texts and the lamp sockets (no lamps), set in the box of
// the given style, with a strip of the box below the dial where the buttons sit.
QImage DrawFace(BoxStyle style, int scale = 1);

// The point at the given radius along a needle angle (0 points left, pi/2
// straight up), unrounded, for antialiased drawing around the pivot.
QPointF DialPoint(double angle, double radius);

} // namespace art
