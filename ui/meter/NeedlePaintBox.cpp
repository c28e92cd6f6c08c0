/*
 * A widget that hands all of its painting, with the region to renew, to the handler set by
 * SetOnPaint.
 */
#include "ui/meter/NeedlePaintBox.h"

#include <QPaintEvent>
#include <QPainter>

TNeedlePaintBox::TNeedlePaintBox(QWidget* parent, int left, int top, int width, int height)
    : QWidget(parent) {
    setGeometry(left, top, width, height);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void TNeedlePaintBox::paintEvent(QPaintEvent* event) {
    if (!FOnPaint)
        return;
    QPainter painter(this);
    FOnPaint(painter, event->region());
}
