#include "ui/meter/FaceImage.h"

#include "resources/ArtResources.h"

#include <QPaintEvent>
#include <QPainter>

namespace {

// The backing store's own format: painting is then a plain copy.
QImage ForPainting(const QImage& picture, qreal ratio) {
    QImage converted = picture.convertToFormat(QImage::Format_RGB32);
    converted.setDevicePixelRatio(ratio);
    return converted;
}

// Puts source into target with its top left corner at logical point place,
// pixels replaced (not blended).
void Paste(QImage& target, QPoint place, const QImage& source) {
    QPainter painter(&target);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(place, source);
}

} // namespace

TFaceImage::TFaceImage(QWidget* parent, const QString& resource, int left, int top)
    : QWidget(parent), FPicture(ForPainting(QImage(resource), 1)) {
    const QImage twin = art::LoadPicture2x(resource);
    // A twin is only of use when it covers exactly the 1x picture's place.
    if (!twin.isNull() && twin.size() == FPicture.size() * 2)
        FPicture2x = ForPainting(twin, 2);
    setGeometry(left, top, FPicture.width(), FPicture.height());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFaceImage::CopyRect(int left, int top, const TFaceImage& source) {
    const QPoint place(left, top);
    Paste(FPicture, place, source.FPicture);
    if (!FPicture2x.isNull()) {
        QImage twin = source.FPicture2x;
        if (twin.isNull()) {
            twin = source.FPicture.scaled(source.FPicture.size() * 2);
            twin.setDevicePixelRatio(2);
        }
        // Both images have a ratio of 2: the painter works in logical pixels.
        Paste(FPicture2x, place, twin);
    }
    update(QRect(place, source.FPicture.size()));
}

void TFaceImage::DrawArea(QPainter& painter, const QRect& area) const {
    const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
    if (ratio <= 1 || FPicture2x.isNull()) {
        painter.drawImage(area, FPicture, area);
        return;
    }
    // At a ratio of 2 each twin pixel lands on one device pixel; in between
    // (1.25, 1.5, 1.75) the twin is scaled down, which smoothing keeps sharp
    // without blocks.
    if (ratio != 2)
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRect source(area.topLeft() * 2, area.size() * 2);
    painter.drawImage(QRectF(area), FPicture2x, QRectF(source));
}

void TFaceImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const QRect& r : event->region())
        DrawArea(painter, r);
}
