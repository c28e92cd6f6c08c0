#include "ui/meter/NeedlePaintBox.h"

#include <QPainter>

TNeedlePaintBox::TNeedlePaintBox(QWidget* parent, int left, int top, int width, int height)
    : QWidget(parent) {
    setGeometry(left, top, width, height);
}

void TNeedlePaintBox::paintEvent(QPaintEvent*) {
    if (!FOnPaint)
        return;
    QPainter painter(this);
    FOnPaint(painter);
}
