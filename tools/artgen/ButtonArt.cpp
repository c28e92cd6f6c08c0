/*
 * Paints a button picture of one symbol on a black or green body, in its up, pressed or disabled
 * look. DrawButton takes its colours from ColoursFor, fills the rim, the body gradient and the
 * one-unit bevel edges in button units scaled by ScaleTo, then draws the symbol through
 * DrawSymbol, which passes the two-arrow symbol on to DrawSynchArrows and its arrow heads.
 * AvoidPureWhite runs last on the finished picture, so that no pixel of the button is treated as
 * transparent.
 */
#include "ButtonArt.h"

#include "ArtFonts.h"
#include "ImageOut.h"
#include "Layout.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace art {

namespace {

struct BodyColours {
    QColor top, bottom, highlight, shadow, symbol;
};

// Up keeps the base colours. For Down, the top is darkened by 150 and the bottom by 115, and the
// two are swapped, so the gradient runs darker at the top; green's top, for example, becomes about
// (19, 103, 33). Disabled greys only the symbol and dims the highlight, leaving the body as it is.
BodyColours ColoursFor(ButtonBody body, ButtonState state) {
    const bool green = body == ButtonBody::Green;
    BodyColours c;
    c.top = green ? QColor(104, 206, 100) : QColor(58, 58, 62);
    c.bottom = green ? QColor(22, 118, 38) : QColor(16, 16, 18);
    c.highlight = green ? QColor(178, 240, 170) : QColor(112, 112, 118);
    c.shadow = green ? QColor(8, 58, 16) : QColor(2, 2, 2);
    c.symbol = green ? QColor(238, 252, 236) : QColor(184, 184, 190);
    switch (state) {
    case ButtonState::Up:
        break;
    case ButtonState::Down:
        // Pressed in: light falls from below, everything a shade darker.
        c.top = c.top.darker(150);
        c.bottom = c.bottom.darker(115);
        std::swap(c.top, c.bottom);
        c.symbol = c.symbol.darker(118);
        break;
    case ButtonState::Disabled:
        c.symbol = QColor(74, 74, 78);
        c.highlight = c.highlight.darker(150);
        break;
    }
    return c;
}

// direction is expected to have unit length: the tip lies 3 units ahead of end, and the base
// corners lie 3 units to either side, set back 0.4. The pen is turned off, so the triangle takes
// the painter's current brush, which the caller sets.
void DrawArrowHead(QPainter& p, QPointF end, QPointF direction) {
    const QPointF across(-direction.y(), direction.x());
    QPolygonF head;
    head << end + direction * 3.0 << end + across * 3.0 - direction * 0.4
         << end - across * 3.0 - direction * 0.4;
    p.setPen(Qt::NoPen);
    p.drawPolygon(head);
}

// Two arrows chasing each other round a circle: polling goes round and round.
void DrawSynchArrows(QPainter& p, QPointF centre, const QColor& colour) {
    const double radius = 5.2;
    const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // The two arcs start 180 degrees apart, in Qt angles counted anticlockwise from three o'clock,
    // and each sweeps 120 degrees clockwise, which leaves two gaps of 60 degrees; the first arc
    // ends at 45 degrees and the second at -135.
    for (double start : {165.0, -15.0}) {
        const double sweep = -120.0;
        QPainterPath arc;
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, sweep);
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 1.9, Qt::SolidLine, Qt::FlatCap));
        p.drawPath(arc);
        const double end = (start + sweep) * 3.14159265358979323846 / 180;
        // Clockwise on screen along the arc, at its end.
        const QPointF direction(std::sin(end), std::cos(end));
        p.setBrush(colour);
        // After arcTo, currentPosition is the arc's end point.
        DrawArrowHead(p, arc.currentPosition(), direction);
    }
}

void DrawSymbol(QPainter& p, ButtonSymbol symbol, const QColor& colour) {
    // The centre of the 25 x 23 button, in button units.
    const QPointF c(12.5, 11.5);
    switch (symbol) {
    case ButtonSymbol::Close:
        p.setPen(QPen(colour, 2.3, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(c + QPointF(-4.3, -4.3), c + QPointF(4.3, 4.3));
        p.drawLine(c + QPointF(-4.3, 4.3), c + QPointF(4.3, -4.3));
        break;
    case ButtonSymbol::Minimise:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(7.5, 14, 10, 2.6));
        break;
    // Drawn as a small window: an outline with a solid title bar across its top.
    case ButtonSymbol::Setup:
        p.setBrush(Qt::NoBrush);
        p.setPen(QPen(colour, 1.3));
        p.drawRect(QRectF(6.5, 5.5, 12, 11));
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawRect(QRectF(6, 5, 13, 3.2));
        break;
    case ButtonSymbol::Synch:
        DrawSynchArrows(p, c, colour);
        break;
    case ButtonSymbol::Avg:
        p.setPen(colour);
        p.setFont(SansFont(8, true));
        // Unlike the other symbols, the lettering is centred on the whole button rectangle rather
        // than on c.
        p.drawText(QRectF(0, 0, kButtonSize.width(), kButtonSize.height()), Qt::AlignCenter,
                   QStringLiteral("AVG"));
        break;
    }
}

} // namespace

QImage DrawButton(ButtonSymbol symbol, ButtonBody body, ButtonState state, int scale) {
    const int w = kButtonSize.width();
    const int h = kButtonSize.height();
    const BodyColours colours = ColoursFor(body, state);
    QImage button = NewPicture(w * scale, h * scale);
    // The whole picture is first filled with the rim colour, and the body fill below leaves one
    // unit of it showing on every side.
    button.fill(QColor(6, 6, 6)); // the rim
    QPainter p(&button);
    ScaleTo(p, scale);

    QLinearGradient fill(QPointF(0, 1), QPointF(0, h - 1));
    fill.setColorAt(0, colours.top);
    fill.setColorAt(1, colours.bottom);
    p.fillRect(QRectF(1, 1, w - 2, h - 2), fill);

    const bool down = state == ButtonState::Down;
    // Raised: light top and left, dark bottom and right. Pressed: a shadow inside
    // the top and left edges instead. Each edge is a row or column one unit
    // wide, filled as a rectangle so that it covers whole pixels at any scale.
    const QColor topLeft = down ? colours.shadow : colours.highlight;
    p.fillRect(QRectF(1, 1, w - 2, 1), topLeft);
    p.fillRect(QRectF(1, 1, 1, h - 2), topLeft);
    const QColor bottomRight = down ? colours.bottom : colours.shadow;
    p.fillRect(QRectF(1, h - 2, w - 2, 1), bottomRight);
    p.fillRect(QRectF(w - 2, 1, 1, h - 2), bottomRight);

    // Antialiasing is switched on only after the bevel edges have been filled, so only the symbol
    // is smoothed.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    // When pressed, only the symbol moves one unit right and down; the body and the edges stay
    // where they are.
    if (down)
        p.translate(1, 1);
    DrawSymbol(p, symbol, colours.symbol);
    // Painting is ended before AvoidPureWhite edits the pixels directly.
    p.end();

    AvoidPureWhite(button);
    return button;
}

} // namespace art
