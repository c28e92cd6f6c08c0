/*
 * Composes the larger pictures from the other art: the full meter window, with lamps, buttons and
 * a needle, on a given face; a shrunken copy of that window for the Info page; and a banner with a
 * small dial and the product name. Needle points come from core's AngleForLevel and NeedlePointAt,
 * so the drawn needle stands at the angle those functions give for the level.
 */
#include "DialogArt.h"

#include "ArtFonts.h"
#include "ButtonArt.h"
#include "ImageOut.h"
#include "LampArt.h"
#include "Layout.h"
#include "MeterFace.h"
#include "core/NeedleAngle.h"

#include <QLinearGradient>
#include <QPainter>

namespace art {

namespace {

QPoint ToQPoint(NeedlePoint point) {
    return QPoint(point.x, point.y);
}

} // namespace

QImage DrawMeterWindow(const QImage& face, int level, int scale) {
    // Drawing goes onto an opaque copy, and the caller's face is left as it was.
    QImage window = face.convertToFormat(QImage::Format_RGB32);
    QPainter p(&window);
    // The lamp and button pictures are already scale times larger, so their places are multiplied
    // here while the painter is still unscaled. ScaleTo is called only later, for the needle;
    // calling it earlier would scale these places twice.
    p.drawImage(kLampRx1 * scale, DrawLamp(true, scale));
    p.drawImage(kLampRx2 * scale, DrawLamp(false, scale));
    const ButtonState up = ButtonState::Up;
    const struct {
        QPoint place;
        ButtonSymbol symbol;
        ButtonBody body;
        ButtonState state;
    } buttons[] = {
        {kButtonSetup, ButtonSymbol::Setup, ButtonBody::Black, ButtonState::Disabled},
        {kButtonSynch, ButtonSymbol::Synch, ButtonBody::Green, up},
        {kButtonAvg, ButtonSymbol::Avg, ButtonBody::Black, up},
        {kButtonMinimise, ButtonSymbol::Minimise, ButtonBody::Black, up},
        {kButtonClose, ButtonSymbol::Close, ButtonBody::Black, up},
    };
    for (const auto& b : buttons)
        p.drawImage(b.place * scale, DrawButton(b.symbol, b.body, b.state, scale));

    // The needle as the meter draws it: a grey outline under a dark core.
    const double angle = AngleForLevel(level);
    ScaleTo(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(128, 128, 128), 3));
    // The grey line starts at radius 25 and the dark one at the hub's radius of 20, so from 25
    // outward half a unit of grey shows on each side of the 2-wide core.
    p.drawLine(ToQPoint(NeedlePointAt(angle, 25)), ToQPoint(NeedlePointAt(angle, kNeedleReach)));
    p.setPen(QPen(QColor(32, 32, 32), 2));
    p.drawLine(ToQPoint(NeedlePointAt(angle, kHubRadius)),
               ToQPoint(NeedlePointAt(angle, kNeedleReach)));
    return window;
}

QImage DrawInfoPicture(const QImage& meterWindow, int scale) {
    // The picture is stretched to 177 x 98 units with the aspect ratio ignored, and the conversion
    // keeps the result in RGB32 like the other pictures.
    return meterWindow
        .scaled(177 * scale, 98 * scale, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB32);
}

QImage DrawBanner(int scale) {
    const int w = 412, h = 40;
    QImage banner = NewPicture(w * scale, h * scale);
    QPainter p(&banner);
    ScaleTo(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    QLinearGradient ground(QPointF(0, 0), QPointF(0, h));
    ground.setColorAt(0, QColor(44, 44, 48));
    ground.setColorAt(1, QColor(14, 14, 16));
    p.fillRect(QRect(0, 0, w, h), ground);
    p.setPen(QColor(206, 24, 20));
    // At y 38.5, the one-unit line covers exactly pixel row 38, just above the bottom row.
    p.drawLine(QPointF(0, h - 1.5), QPointF(w, h - 1.5));

    // A small dial at the left: cream arc, red end, needle at S9.
    const QPointF pivot(30, 34);
    const double r = 24;
    const QRectF circle(pivot.x() - r, pivot.y() - r, 2 * r, 2 * r);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(246, 237, 204), 3, Qt::SolidLine, Qt::FlatCap));
    // drawArc counts in sixteenths of a degree, anticlockwise from three o'clock: cream runs from
    // 35 to 140 degrees and red from 0 to 35, so the red end is on the right.
    p.drawArc(circle, 35 * 16, 105 * 16);
    p.setPen(QPen(QColor(220, 40, 30), 3, Qt::SolidLine, Qt::FlatCap));
    p.drawArc(circle, 0 * 16, 35 * 16);
    p.setPen(QPen(QColor(246, 237, 204), 1.6, Qt::SolidLine, Qt::RoundCap));
    // The needle tip lies 4 units right of the pivot and 21 units up, about 21.4 units away, just
    // inside the 24-unit arc.
    p.drawLine(pivot, pivot + QPointF(4, -21));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(120, 120, 126));
    p.drawEllipse(pivot, 3, 3);

    // The lettering stays left of x = 240: the dialog's OK and Cancel buttons
    // cover the right part of the banner.
    p.setPen(QColor(246, 237, 204));
    p.setFont(SansFont(24, true));
    p.drawText(QRectF(66, 0, 220, h - 3), Qt::AlignLeft | Qt::AlignVCenter,
               QStringLiteral("Vorrim-Rozi"));
    return banner;
}

} // namespace art
