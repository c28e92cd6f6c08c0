/*
 * Paints the meter's face in layers on the box material: the box edges and button recesses, the
 * cream dial plate in its bezel, the S-meter scale with its marks and labels, the nameplate, the
 * lamp sockets and, last, the hub, each layer over what came before. Everything is drawn in face
 * units after ScaleTo, so one geometry serves every scale. Places on the dial come from DialPoint,
 * which turns an angle in radians and a radius into a point around the pivot, while AngleForLevel
 * turns a level in dBm into that angle; the marks, labels and arcs all go through these two.
 */
#include "MeterFace.h"

#include "ArtFonts.h"
#include "ImageOut.h"
#include "Layout.h"
#include "core/NeedleAngle.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace art {

namespace {

// Scale marks span these radii; the needle's tip reaches kNeedleReach.
constexpr double kArcRadius = 132;
// Major marks reach past the minor ones at 139 but stay inside the needle's reach of 145.
constexpr double kMajorOuter = 144.5;
constexpr double kMinorOuter = 139;
constexpr double kLabelRadius = 119;
constexpr double kLegendRadius = 99;

const QColor kCream(246, 237, 204);
const QColor kCreamEdge(234, 221, 181);
const QColor kInk(16, 14, 12);
const QColor kRed(206, 24, 20);

// DrawScale takes a mark's colour from overS9 and its length from major, and draws a label only
// when the label is non-empty.
struct Mark {
    int level;     // dBm
    bool overS9;   // red above S9, black up to it
    bool major;    // long mark; minor marks are short
    QString label; // empty: no label
};

// S0 to S9 every 6 dB, then +10 to +60 dB over S9 every 10 dB, with a minor
// mark halfway between each pair of neighbours.
std::vector<Mark> ScaleMarks() {
    std::vector<Mark> marks;
    const int s9 = -73;
    for (int unit = 0; unit <= 9; ++unit) {
        // Levels count down from S9 at -73 dBm: unit 0 gives -73 - 54 = -127, the S0 level at
        // which the black arc in DrawScale starts.
        const int level = s9 - 6 * (9 - unit);
        marks.push_back({level, false, true, QString::number(unit)});
        // No half mark follows S9; the red marks come after it instead.
        if (unit < 9)
            marks.push_back({level + 3, false, false, QString()});
    }
    // For +10, this adds a minor mark at -68 and a major one at -63, and only +20, +40 and +60 are
    // labelled. The last major mark, at -13, is where the red arc ends.
    for (int over = 10; over <= 60; over += 10) {
        marks.push_back({s9 + over - 5, true, false, QString()});
        marks.push_back(
            {s9 + over, true, true, over % 20 == 0 ? QStringLiteral("+%1").arg(over) : QString()});
    }
    return marks;
}

QPolygonF ArcPoints(double fromAngle, double toAngle, double radius) {
    QPolygonF points;
    // There is about one point for each 1/360 of a radian of the span, with at least two segments;
    // a span of 0.5 radians gives 180 segments and 181 points, the end point included.
    const int steps = std::max(2, static_cast<int>((toAngle - fromAngle) * 360));
    for (int i = 0; i <= steps; ++i)
        points << DialPoint(fromAngle + (toAngle - fromAngle) * i / steps, radius);
    return points;
}

// Text centred on a point of the dial, turned so that its top faces outward.
void DrawRadialText(QPainter& p, double angle, double radius, const QString& text) {
    p.save();
    p.translate(DialPoint(angle, radius));
    // Angle 0 points left of the pivot and pi/2 straight up, so the turn is 0 degrees at the top
    // and -90, anticlockwise, at the left end, where the top of the text faces left.
    p.rotate(angle * 180 / kPi - 90);
    p.drawText(QRectF(-40, -9, 80, 18), Qt::AlignCenter, text);
    p.restore();
}

void DrawBoxEdges(QPainter& p, BoxStyle style) {
    const bool wood = style == BoxStyle::Wood;
    const QColor light = wood ? QColor(222, 170, 112, 150) : QColor(96, 96, 100, 200);
    const QColor dark = wood ? QColor(40, 18, 4, 200) : QColor(0, 0, 0, 220);
    p.setBrush(Qt::NoBrush);
    // Outer edge of the box: lit from the top left.
    p.setPen(QPen(dark, 1));
    // The lines sit on half units, so a one-unit pen covers whole pixel rows and columns at scale
    // 1.
    p.drawRect(QRectF(0.5, 0.5, kFaceWidth - 1, kFaceHeight - 1));
    p.setPen(QPen(light, 1));
    p.drawLine(QPointF(1.5, 1.5), QPointF(kFaceWidth - 2.5, 1.5));
    p.drawLine(QPointF(1.5, 1.5), QPointF(1.5, kFaceHeight - 2.5));
    // The bottom and right edges use the dark colour at a lower alpha than the outer outline.
    p.setPen(QPen(QColor(dark.red(), dark.green(), dark.blue(), 120), 1));
    p.drawLine(QPointF(2.5, kFaceHeight - 1.5), QPointF(kFaceWidth - 1.5, kFaceHeight - 1.5));
    p.drawLine(QPointF(kFaceWidth - 1.5, 2.5), QPointF(kFaceWidth - 1.5, kFaceHeight - 1.5));

    // Each button sits in a shallow recess: shadow above and left, light below and right.
    for (const QPoint& place : kButtonPlaces) {
        // The recess lines lie just outside the button's rectangle, so the button pictures painted
        // over it later leave them showing.
        const QRectF recess(place.x() - 1.5, place.y() - 1.5, kButtonSize.width() + 2,
                            kButtonSize.height() + 2);
        p.setPen(QPen(dark, 1));
        p.drawLine(recess.topLeft(), recess.topRight());
        p.drawLine(recess.topLeft(), recess.bottomLeft());
        p.setPen(QPen(light, 1));
        p.drawLine(recess.bottomLeft(), recess.bottomRight());
        p.drawLine(recess.topRight(), recess.bottomRight());
    }
}

// The rounded rectangle always reaches 20 units below kDialBottom, whatever the inset (8 + inset +
// kDialBottom + 12 - inset), and the intersection cuts it off at kDialBottom, so the plate's
// bottom is straight and its lower rounded corners are cut away. A negative inset grows the shape
// on its other three sides and gives it a larger corner radius.
QPainterPath DialShape(double inset) {
    const QRectF area(10 + inset, 8 + inset, kFaceWidth - 20 - 2 * inset,
                      kDialBottom + 20 - 8 - inset);
    QPainterPath shape;
    shape.addRoundedRect(area, 12 - inset, 12 - inset);
    QPainterPath aboveStrip;
    aboveStrip.addRect(QRectF(0, 0, kFaceWidth, kDialBottom));
    return shape.intersected(aboveStrip);
}

void DrawDialPlate(QPainter& p) {
    // A dark bezel around the plate, then the plate itself.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(28, 24, 20));
    // At an inset of -2, the bezel shows as a two-unit dark band around the top and sides of the
    // plate painted next.
    p.drawPath(DialShape(-2));
    // The plate stays cream out to 70% of the 190-unit radius, then shades toward the edge colour.
    QRadialGradient light(QPointF(178, 96), 190);
    light.setColorAt(0, kCream);
    light.setColorAt(0.7, kCream);
    light.setColorAt(1, kCreamEdge);
    p.setBrush(light);
    p.drawPath(DialShape(0));

    // The bezel's lip casts a soft shadow onto the top of the plate.
    QLinearGradient shade(QPointF(0, 8), QPointF(0, 17));
    shade.setColorAt(0, QColor(60, 40, 10, 90));
    shade.setColorAt(1, QColor(60, 40, 10, 0));
    p.setBrush(shade);
    p.drawPath(DialShape(0).intersected([] {
        QPainterPath top;
        top.addRect(QRectF(0, 0, kFaceWidth, 17));
        return top;
    }()));

    // The lower lip of the bezel, on the strip, with its shadow.
    p.fillRect(QRectF(8, kDialBottom, kFaceWidth - 16, 2), QColor(28, 24, 20));
    QLinearGradient lip(QPointF(0, kDialBottom + 2), QPointF(0, kDialBottom + 5));
    lip.setColorAt(0, QColor(0, 0, 0, 110));
    lip.setColorAt(1, QColor(0, 0, 0, 0));
    p.fillRect(QRectF(8, kDialBottom + 2, kFaceWidth - 16, 3), lip);
}

void DrawScale(QPainter& p) {
    // These are the levels of S0, S9 and S9 + 60 dB, matching the first and last marks that
    // ScaleMarks makes.
    const double s0 = AngleForLevel(-127);
    const double s9 = AngleForLevel(-73);
    const double over60 = AngleForLevel(-13);

    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::FlatCap));
    p.drawPolyline(ArcPoints(s0, s9, kArcRadius));
    p.setPen(QPen(kRed, 3.2, Qt::SolidLine, Qt::FlatCap));
    // The red arc sits 0.8 units further in and is 3.2 wide, so it spans radii 129.6 to 132.8 and
    // shares its outer edge of 132.8 with the black arc, which spans 131.2 to 132.8.
    p.drawPolyline(ArcPoints(s9, over60, kArcRadius - 0.8));

    for (const Mark& mark : ScaleMarks()) {
        const double angle = AngleForLevel(mark.level);
        const QColor colour = mark.overS9 ? kRed : kInk;
        // Labelled marks start 4 units inside the arc, and the others start at the arc.
        const double inner = mark.label.isEmpty() ? kArcRadius : kArcRadius - 4;
        const double outer = mark.major ? kMajorOuter : kMinorOuter;
        p.setPen(QPen(colour, mark.major ? 2.2 : 1.4, Qt::SolidLine, Qt::FlatCap));
        p.drawLine(DialPoint(angle, inner), DialPoint(angle, outer));
        if (!mark.label.isEmpty()) {
            p.setPen(colour);
            p.setFont(SansFont(mark.overS9 ? 12 : 11, true)); // the S digits stand closer
            DrawRadialText(p, angle, kLabelRadius, mark.label);
        }
    }

    p.setFont(SansFont(10));
    p.setPen(kInk);
    // Each legend is centred at the angle halfway through its range.
    DrawRadialText(p, (s0 + s9) / 2, kLegendRadius, QStringLiteral("S-units"));
    p.setPen(kRed);
    DrawRadialText(p, (s9 + over60) / 2, kLegendRadius, QStringLiteral("dB over S9"));
}

void DrawNameplate(QPainter& p) {
    p.setPen(QColor(60, 52, 40));
    p.setFont(SansFont(13, true));
    p.drawText(QRectF(98, 114, 160, 18), Qt::AlignCenter, QStringLiteral("Vorrim-Rozi"));
    p.setFont(SansFont(8));
    p.drawText(QRectF(98, 131, 160, 12), Qt::AlignCenter, QStringLiteral("SIGNAL STRENGTH"));
}

// A socket for each receiver lamp, with its name underneath; the lamps
// themselves are painted in by the program.
void DrawLampSockets(QPainter& p) {
    const struct {
        QPoint place;
        const char* name;
    } sockets[] = {{kLampRx1, "RX1"}, {kLampRx2, "RX2"}};
    for (const auto& socket : sockets) {
        // The sockets use the same kLampRx places and kLampSize at which DrawMeterWindow paints
        // the lamps.
        const QRectF lamp(socket.place, kLampSize);
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(120, 108, 88));
        p.drawRoundedRect(lamp.adjusted(-2, -2, 2, 2), 2.5, 2.5);
        // This dark colour is the one that DrawLamp fills its corners with, so the lamp picture
        // blends into its socket.
        p.setBrush(QColor(24, 22, 20));
        p.drawRect(lamp.adjusted(-1, -1, 1, 1));
        p.setPen(QColor(50, 44, 36));
        p.setFont(SansFont(9, true));
        // The name sits in a 40-unit box centred under the lamp, 3 units below it.
        p.drawText(QRectF(lamp.center().x() - 20, lamp.bottom() + 3, 40, 11), Qt::AlignCenter,
                   QString::fromLatin1(socket.name));
    }
}

void DrawHub(QPainter& p) {
    const QPointF pivot(kPivotX, kPivotY);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0, 0, 0, 60));
    // A faint shadow, one unit larger than the hub, offset down and to the right.
    p.drawEllipse(pivot + QPointF(1, 1.5), kHubRadius + 1, kHubRadius + 1);
    // The gradient's centre lies up and to the left of the pivot, so the hub looks lit from the
    // top left.
    QRadialGradient metal(pivot + QPointF(-6, -7), kHubRadius * 1.6);
    metal.setColorAt(0, QColor(92, 92, 96));
    metal.setColorAt(0.45, QColor(38, 38, 40));
    metal.setColorAt(1, QColor(10, 10, 12));
    p.setBrush(metal);
    p.drawEllipse(pivot, kHubRadius, kHubRadius);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(120, 120, 124, 140), 1));
    p.drawEllipse(pivot, kHubRadius - 3.5, kHubRadius - 3.5);
    p.setPen(QPen(QColor(0, 0, 0), 1));
    // At radius 19.5, the one-unit ring lies wholly inside the hub's 20-unit edge.
    p.drawEllipse(pivot, kHubRadius - 0.5, kHubRadius - 0.5);
}

} // namespace

QPointF DialPoint(double angle, double radius) {
    // With y growing downward, DialPoint(pi/2, r) lies r units straight above the pivot, and
    // DialPoint(0, r) lies r units to its left.
    return QPointF(kPivotX - radius * std::cos(angle), kPivotY - radius * std::sin(angle));
}

QImage DrawFace(BoxStyle style, int scale) {
    QImage face = BoxMaterial(style, kFaceWidth, kFaceHeight, scale);
    QPainter p(&face);
    ScaleTo(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    DrawBoxEdges(p, style);
    DrawDialPlate(p);
    DrawScale(p);
    DrawNameplate(p);
    DrawLampSockets(p);
    DrawHub(p);
    return face;
}

} // namespace art
