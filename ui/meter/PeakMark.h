// The peak mark: a small pointer just beyond the needle's tip, at the angle of
// the peak, drawn from the needle's geometry. The paint code draws it, the
// repaint renews only where it was and where it goes.
#pragma once

#include <QPolygon>
#include <QRect>

#include <optional>

class QColor;
class QPainter;

struct PeakMarkShape {
    QPolygon pointer; // empty: no mark

    bool operator==(const PeakMarkShape& o) const { return pointer == o.pointer; }
    bool operator!=(const PeakMarkShape& o) const { return !(*this == o); }
};

// The mark for an angle; none for none.
PeakMarkShape PeakMarkShapeAt(std::optional<double> angle);

// Every pixel the mark may touch; empty for no mark.
QRect PeakMarkBounds(const PeakMarkShape& shape);

// Filled as the needle's core, edged in the needle's colour.
void PaintPeakMark(QPainter& painter, const PeakMarkShape& shape, const QColor& edge);
