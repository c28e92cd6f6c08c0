#include "ui/meter/FaceImage.h"

#include <QPaintEvent>
#include <QPainter>

TFaceImage::TFaceImage(QWidget* parent, const QString& resource, int left, int top)
    : QWidget(parent),
      // The backing store's own format: painting is then a plain copy.
      FPicture(QImage(resource).convertToFormat(QImage::Format_RGB32)) {
    setGeometry(left, top, FPicture.width(), FPicture.height());
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TFaceImage::CopyRect(int left, int top, const QImage& source) {
    QPainter painter(&FPicture);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(left, top, source);
    painter.end();
    update(left, top, source.width(), source.height());
}

void TFaceImage::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    for (const QRect& r : event->region())
        painter.drawImage(r, FPicture, r);
}
