// The paint area over the dial. The meter window paints into it what lies
// beneath (the shown face) and the needle over that; the area is opaque to the
// widget system, which then need not paint the face widget first.
#pragma once

#include <QWidget>

#include <functional>

class TNeedlePaintBox : public QWidget {
    Q_OBJECT

public:
    // Paints the part of the area in region.
    using PaintHandler = std::function<void(QPainter&, const QRegion&)>;

    TNeedlePaintBox(QWidget* parent, int left, int top, int width, int height);
    void SetOnPaint(PaintHandler handler) { FOnPaint = std::move(handler); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    PaintHandler FOnPaint;
};
