#include "ui/meter/PeakMark.h"

#include "core/NeedleAngle.h"

#include <QPainter>

namespace {

// The tip points at the scale from just outside the needle's reach (radius
// 145 and its round cap), so the needle never covers it.
constexpr double kTipRadius = 148;
constexpr double kBaseRadius = 158;
// Half the base's width, in pixels.
constexpr double kHalfBase = 4;

QPoint At(double angle, double radius) {
    const NeedlePoint p = NeedlePointAt(angle, radius);
    return {p.x, p.y};
}

} // namespace

PeakMarkShape PeakMarkShapeAt(std::optional<double> angle) {
    if (!angle)
        return {};
    const double spread = kHalfBase / kBaseRadius;
    return PeakMarkShape{QPolygon({At(*angle, kTipRadius), At(*angle - spread, kBaseRadius),
                                   At(*angle + spread, kBaseRadius)})};
}

QRect PeakMarkBounds(const PeakMarkShape& shape) {
    if (shape.pointer.isEmpty())
        return {};
    // The edge's pen reaches half a pixel out; one more for its rounding.
    const int margin = 2;
    return shape.pointer.boundingRect().adjusted(-margin, -margin, margin, margin);
}

void PaintPeakMark(QPainter& painter, const PeakMarkShape& shape, const QColor& edge) {
    if (shape.pointer.isEmpty())
        return;
    painter.setPen(QPen(edge, 1));
    painter.setBrush(QColor(32, 32, 32));
    painter.drawPolygon(shape.pointer);
    painter.setBrush(Qt::NoBrush);
}
