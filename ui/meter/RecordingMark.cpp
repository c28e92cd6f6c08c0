#include "ui/meter/RecordingMark.h"

#include <QPainter>

namespace {

// Under the RX1 lamp's label, clear of the scale.
constexpr int kLeft = 42;
constexpr int kTop = 50;
constexpr int kSize = 12;

} // namespace

TRecordingMark::TRecordingMark(QWidget& meter) : QWidget(&meter) {
    setObjectName(QStringLiteral("recordingMark"));
    setGeometry(Area());
    setAttribute(Qt::WA_TranslucentBackground);
    // Presses and moves go where they go on the rest of the face.
    installEventFilter(&meter);
    hide();
}

QRect TRecordingMark::Area() {
    return {kLeft, kTop, kSize, kSize};
}

void TRecordingMark::Show(const QString& file) {
    setToolTip(file.isEmpty() ? QString() : tr("Recording to %1").arg(file));
    setVisible(!file.isEmpty());
    if (!file.isEmpty())
        raise();
}

void TRecordingMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(90, 10, 8), 1));
    painter.setBrush(QColor(222, 26, 20));
    painter.drawEllipse(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5));
}
