// The paint area over the dial: it has nothing of its own to show, so the
// face beneath is painted first in every repaint, and the meter window then
// draws the needle into it.
#pragma once

#include <QWidget>

#include <functional>

class TNeedlePaintBox : public QWidget {
    Q_OBJECT

public:
    using PaintHandler = std::function<void(QPainter&)>;

    TNeedlePaintBox(QWidget* parent, int left, int top, int width, int height);
    void SetOnPaint(PaintHandler handler) { FOnPaint = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintHandler FOnPaint;
};
