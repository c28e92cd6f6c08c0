// A picture control: shows a picture at its own size and offers it for
// drawing into (the receiver lamps are painted into the meter faces).
#pragma once

#include <QImage>
#include <QWidget>

class TFaceImage : public QWidget {
    Q_OBJECT

public:
    TFaceImage(QWidget* parent, const QString& resource, int left, int top);

    const QImage& Picture() const { return FPicture; }
    // Copies the whole of source into the picture with its top left corner at
    // (left, top), and shows the changed pixels.
    void CopyRect(int left, int top, const QImage& source);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
};
