/*
 * Draws the application icon once, as a list of filled and stroked shapes in a 256-unit grid, and
 * turns that list into either SVG text or a bitmap of any size. IconShapes builds the shapes
 * afresh on each call. AppIconSvg writes one path element for each shape and a gradient definition
 * for each filled one, while AppIconBitmap paints the same paths with a QPainter scaled down from
 * the grid. Points on the dial are placed by Polar around one pivot, so the arcs, ticks and needle
 * share a centre. Both outputs read the same Shape fields, so a change to a shape shows in both.
 */
#include "AppIcon.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace art {

namespace {

// The bitmap's scale factor divides by this, while the SVG header writes 256 as literal text, so
// the two must change together.
constexpr double kGrid = 256; // the drawing's own units
constexpr double kDegree = 3.14159265358979323846 / 180;
// Polar measures angles from here: 0 degrees points left, 90 straight up and 180 right, so the
// dial runs from left to right over the top.
const QPointF kPivot(128, 186);

// A shape is either filled or stroked; both outputs test only fillTop to decide which.
struct Shape {
    QPainterPath path;
    QColor fillTop, fillBottom; // vertical gradient; invalid: no fill
    QColor stroke;              // invalid: no stroke
    double strokeWidth = 0;
};

// Screen y grows downward, hence the minus on the sine: Polar(90, 96) is (128, 90), 96 units above
// the pivot.
QPointF Polar(double degrees, double radius) {
    return kPivot +
           QPointF(-radius * std::cos(degrees * kDegree), -radius * std::sin(degrees * kDegree));
}

Shape Filled(QPainterPath path, QColor top, QColor bottom) {
    return Shape{std::move(path), top, bottom, QColor(), 0};
}

Shape Stroked(QPainterPath path, QColor colour, double width) {
    return Shape{std::move(path), QColor(), QColor(), colour, width};
}

QPainterPath Line(QPointF from, QPointF to) {
    QPainterPath path(from);
    path.lineTo(to);
    return path;
}

// Qt's arcTo counts degrees anticlockwise from three o'clock, so a Polar angle d is 180 - d there,
// and the negative sweep goes clockwise on screen, over the top. For example, Arc(40, 98, 96)
// starts at Qt angle 140 and sweeps -58.
QPainterPath Arc(double fromDegrees, double toDegrees, double radius) {
    QPainterPath path(Polar(fromDegrees, radius));
    const QRectF circle(kPivot.x() - radius, kPivot.y() - radius, 2 * radius, 2 * radius);
    path.arcTo(circle, 180 - fromDegrees, -(toDegrees - fromDegrees));
    return path;
}

std::vector<Shape> IconShapes() {
    const QColor cream(246, 237, 204), creamEdge(228, 212, 168);
    const QColor ink(24, 20, 16), red(206, 24, 20);
    std::vector<Shape> shapes;

    QPainterPath box;
    box.addRoundedRect(QRectF(12, 20, 232, 216), 40, 40);
    shapes.push_back(Filled(box, QColor(190, 124, 64), QColor(102, 52, 20)));
    QPainterPath dial;
    dial.addRoundedRect(QRectF(30, 38, 196, 180), 22, 22);
    shapes.push_back(Filled(dial, cream, creamEdge));

    // Angles in Polar degrees: black from 40 to 98, red from 98 to 140.
    constexpr double s0 = 40, s9 = 98, end = 140;
    shapes.push_back(Stroked(Arc(s0, s9, 96), ink, 5));
    shapes.push_back(Stroked(Arc(s9, end, 94), red, 10));
    // Six steps of 58/6 degrees give seven black ticks, from 40 to 98; the 0.1 of slack keeps the
    // last tick despite rounding in the repeated sum.
    for (double degrees = s0; degrees <= s9 + 0.1; degrees += 58.0 / 6)
        shapes.push_back(Stroked(Line(Polar(degrees, 96), Polar(degrees, 117)), ink, 7));
    // The red ticks start one step past 98, at 108.5, 119, 129.5 and 140, so no tick is drawn
    // twice at 98.
    for (double degrees = s9 + 10.5; degrees <= end + 0.1; degrees += 10.5)
        shapes.push_back(Stroked(Line(Polar(degrees, 96), Polar(degrees, 117)), red, 7));

    // The needle at 116 degrees lies in the red part and runs from 16 to 124 units out from the
    // pivot; the hub, pushed after it, covers its base.
    shapes.push_back(Stroked(Line(Polar(116, 16), Polar(116, 124)), ink, 8));
    QPainterPath hub;
    hub.addEllipse(kPivot, 24, 24);
    shapes.push_back(Filled(hub, QColor(84, 84, 88), QColor(12, 12, 14)));
    return shapes;
}

QString Number(double v) {
    return QString::number(v, 'f', 2);
}

// Turns a path into SVG path data with absolute coordinates at two decimals. QPainterPath keeps
// each cubic curve as a CurveTo element holding the first control point, followed by two data
// elements for the second control point and the end point; those two are read here and then
// skipped with i += 2.
QString SvgPathData(const QPainterPath& path) {
    QString d;
    for (int i = 0; i < path.elementCount(); ++i) {
        const QPainterPath::Element e = path.elementAt(i);
        if (e.isMoveTo()) {
            d += QStringLiteral("M%1 %2").arg(Number(e.x), Number(e.y));
        } else if (e.isLineTo()) {
            d += QStringLiteral("L%1 %2").arg(Number(e.x), Number(e.y));
        } else if (e.isCurveTo()) {
            const QPainterPath::Element c2 = path.elementAt(i + 1);
            const QPainterPath::Element to = path.elementAt(i + 2);
            d += QStringLiteral("C%1 %2 %3 %4 %5 %6")
                     .arg(Number(e.x), Number(e.y), Number(c2.x), Number(c2.y), Number(to.x),
                          Number(to.y));
            i += 2;
        }
    }
    return d;
}

// The gradient spans the shape's bounding box from top to bottom in drawing units, so the colours
// run over the shape itself; the SVG copies these two y values with userSpaceOnUse to match.
QLinearGradient VerticalGradient(const Shape& shape) {
    const QRectF bounds = shape.path.boundingRect();
    QLinearGradient gradient(QPointF(0, bounds.top()), QPointF(0, bounds.bottom()));
    gradient.setColorAt(0, shape.fillTop);
    gradient.setColorAt(1, shape.fillBottom);
    return gradient;
}

} // namespace

QByteArray AppIconSvg() {
    QString svg = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                 "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" "
                                 "height=\"256\" viewBox=\"0 0 256 256\">\n"
                                 "<title>Vorrim-Rozi</title>\n");
    QString defs, body;
    int gradientCount = 0;
    for (const Shape& shape : IconShapes()) {
        QString paint;
        if (shape.fillTop.isValid()) {
            const QLinearGradient g = VerticalGradient(shape);
            // Ids run g1, g2 and so on, in drawing order, one for each filled shape.
            const QString id = QStringLiteral("g%1").arg(++gradientCount);
            defs += QStringLiteral("<linearGradient id=\"%1\" gradientUnits=\"userSpaceOnUse\" "
                                   "x1=\"0\" y1=\"%2\" x2=\"0\" y2=\"%3\">"
                                   "<stop offset=\"0\" stop-color=\"%4\"/>"
                                   "<stop offset=\"1\" stop-color=\"%5\"/></linearGradient>\n")
                        .arg(id, Number(g.start().y()), Number(g.finalStop().y()),
                             shape.fillTop.name(), shape.fillBottom.name());
            paint = QStringLiteral("fill=\"url(#%1)\"").arg(id);
        } else {
            // SVG's default butt line cap matches the flat cap that the bitmap uses for strokes.
            paint = QStringLiteral("fill=\"none\" stroke=\"%1\" stroke-width=\"%2\"")
                        .arg(shape.stroke.name(), Number(shape.strokeWidth));
        }
        body += QStringLiteral("<path d=\"%1\" %2/>\n").arg(SvgPathData(shape.path), paint);
    }
    // The gradients are collected separately so that they all sit in one defs element ahead of the
    // paths.
    svg += QStringLiteral("<defs>\n") + defs + QStringLiteral("</defs>\n") + body +
           QStringLiteral("</svg>\n");
    return svg.toUtf8();
}

// An ARGB image with a transparent fill leaves the area outside the rounded box clear.
QImage AppIconBitmap(int size) {
    QImage icon(size, size, QImage::Format_ARGB32_Premultiplied);
    icon.fill(Qt::transparent);
    QPainter p(&icon);
    p.setRenderHint(QPainter::Antialiasing);
    // kGrid is a double, so a size of 48 gives a factor of 0.1875 rather than the 0 that integer
    // division would give.
    p.scale(size / kGrid, size / kGrid);
    for (const Shape& shape : IconShapes()) {
        if (shape.fillTop.isValid()) {
            p.setPen(Qt::NoPen);
            p.setBrush(VerticalGradient(shape));
        } else {
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(shape.stroke, shape.strokeWidth, Qt::SolidLine, Qt::FlatCap));
        }
        p.drawPath(shape.path);
    }
    return icon;
}

} // namespace art
