// A picture control: shows a picture at its own size and offers it for
// drawing into (the receiver lamps are painted into the meter faces). Where it
// is painted at a device pixel ratio above 1, it shows the picture's twin
// drawn at twice the pixels instead, in the same logical place.
#pragma once

#include <QImage>
#include <QWidget>

class QPainter;

class TFaceImage : public QWidget {
    Q_OBJECT

public:
    // The size is that of the 1x picture; the 2x twin comes from the same
    // resources when there is one (see art::LoadPicture2x).
    TFaceImage(QWidget* parent, const QString& resource, int left, int top);

    // The 1x picture, one pixel per logical pixel.
    const QImage& Picture() const { return FPicture; }
    // The 2x twin with its device pixel ratio of 2; null when there is none.
    const QImage& Picture2x() const { return FPicture2x; }

    // Copies the whole of source's pictures into these with its top left
    // corner at logical (left, top), and shows the changed pixels. A source
    // without a twin is copied into this twin doubled, so the two never
    // disagree about what the face shows.
    void CopyRect(int left, int top, const TFaceImage& source);

    // Draws area (in this control's logical pixels) of the picture at the same
    // place of the painter, from the twin where the painter's device has a
    // device pixel ratio above 1.
    void DrawArea(QPainter& painter, const QRect& area) const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QImage FPicture;
    QImage FPicture2x;
};
