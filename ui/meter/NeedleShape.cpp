#include "ui/meter/NeedleShape.h"

namespace {

QLine Stroke(double angle, double from, double to) {
    const NeedlePoint a = NeedlePointAt(angle, from);
    const NeedlePoint b = NeedlePointAt(angle, to);
    return QLine(a.x, a.y, b.x, b.y);
}

QRect Around(const QLine& line) {
    return QRect(line.p1(), line.p2()).normalized();
}

} // namespace

NeedleShape NeedleShapeAt(double angle) {
    return NeedleShape{Stroke(angle, 25, 145), Stroke(angle, 20, 145)};
}

QRect NeedleBounds(const NeedleShape& shape) {
    // Half the widest pen plus a pixel for the rounding of the caps.
    const int margin = 3;
    return Around(shape.outline)
        .united(Around(shape.core))
        .adjusted(-margin, -margin, margin, margin);
}
