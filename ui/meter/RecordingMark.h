// The face's sign that a recording runs: a small red dot under the RX1 lamp,
// the file's name in its tooltip. Shown and hidden by the recording
// (RecordingMenu.h); the mouse on it drags the window and opens the face's
// menu as anywhere on the face.
#pragma once

#include <QWidget>

class TRecordingMark : public QWidget {
    Q_OBJECT

public:
    // On the face of meter, whose event filter it shares; hidden at first.
    explicit TRecordingMark(QWidget& meter);

    // Shown with "Recording to FILE" as its tooltip, or hidden (an empty
    // file).
    void Show(const QString& file);

    // The dot's place on the face, in window pixels.
    static QRect Area();

protected:
    void paintEvent(QPaintEvent* event) override;
};
