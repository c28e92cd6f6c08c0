/*
 * Paints one receiver lamp as a rounded rectangle with a vertical three-stop gradient, green when
 * lit and grey when not, sized in lamp units times scale.
 */
#include "LampArt.h"

#include "ImageOut.h"
#include "Layout.h"

#include <QLinearGradient>
#include <QPainter>

namespace art {

QImage DrawLamp(bool lit, int scale) {
    QImage lamp = NewPicture(kLampSize.width() * scale, kLampSize.height() * scale);
    lamp.fill(QColor(24, 22, 20)); // the socket shows at the rounded corners
    QPainter p(&lamp);
    ScaleTo(p, scale);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-unit inset places the one-unit outline on whole pixels at scale 1 and keeps it
    // inside the picture.
    const QRectF body(0.5, 0.5, kLampSize.width() - 1, kLampSize.height() - 1);
    QLinearGradient glow(body.topLeft(), body.bottomLeft());
    // Both looks use stops at 0, 0.45 and 1; only the colours differ.
    if (lit) {
        glow.setColorAt(0, QColor(196, 255, 170));
        glow.setColorAt(0.45, QColor(70, 230, 70));
        glow.setColorAt(1, QColor(16, 128, 30));
        p.setPen(QPen(QColor(12, 96, 24), 1));
    } else {
        glow.setColorAt(0, QColor(168, 168, 164));
        glow.setColorAt(0.45, QColor(120, 120, 118));
        glow.setColorAt(1, QColor(72, 72, 70));
        p.setPen(QPen(QColor(58, 58, 56), 1));
    }
    p.setBrush(glow);
    p.drawRoundedRect(body, 1.6, 1.6);
    return lamp;
}

} // namespace art
