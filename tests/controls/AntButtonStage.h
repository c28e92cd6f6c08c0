// A red window holding one image button, with helpers that drive the mouse
// through the window (so Qt's own grab, enter and leave handling takes part)
// and read back what the window shows.
#pragma once

#include "ui/controls/UnitAntButton.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStringList>
#include <QTest>
#include <QWidget>
#include <QWindow>

namespace colours {
inline const QColor Red(255, 0, 0);
inline const QColor White(255, 255, 255);
inline const QColor Up(0, 0, 200);
inline const QColor Down(0, 160, 0);
inline const QColor Over(220, 220, 0);
inline const QColor Disabled(128, 128, 128);
} // namespace colours

// A 24-bit picture filled with `fill`, with an optional white rectangle.
inline QImage Picture(QSize size, const QColor& fill, const QRect& white = QRect()) {
    QImage image(size, QImage::Format_RGB888);
    image.fill(fill);
    if (!white.isNull()) {
        QPainter painter(&image);
        painter.fillRect(white, colours::White);
    }
    return image;
}

// The window records the key presses that reach it, i.e. were not consumed.
class KeyRecordingWindow : public QWidget {
public:
    QStringList reachedKeys;

protected:
    void keyPressEvent(QKeyEvent* event) override { reachedKeys << event->text(); }
};

class AntButtonStage {
public:
    static constexpr QPoint ButtonPlace{20, 20};

    AntButtonStage() {
        window.resize(120, 90);
        QPalette palette = window.palette();
        palette.setColor(QPalette::Window, colours::Red);
        window.setPalette(palette);
        window.setAutoFillBackground(true);
        button = new TAntButton(&window);
        button->SetBounds(ButtonPlace.x(), ButtonPlace.y(), 50, 50);
        QObject::connect(button, &TAntButton::OnClick, [this] { log << "click"; });
        QObject::connect(
            button, &TAntButton::OnMouseDown,
            [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { log << "down"; });
        QObject::connect(button, &TAntButton::OnMouseMove,
                         [this](Qt::KeyboardModifiers, int, int) { log << "move"; });
        QObject::connect(button, &TAntButton::OnMouseUp,
                         [this](Qt::MouseButton, Qt::KeyboardModifiers, int, int) { log << "up"; });
    }

    bool Show() {
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            return false;
        // Qt drops moves to where the pointer already is; start every stage
        // from a corner of the window, off the button.
        QTest::mouseMove(window.windowHandle(), QPoint(1, 1));
        return true;
    }

    // Points are in button coordinates.
    QPoint ToWindow(QPoint inButton) const { return button->mapTo(&window, inButton); }
    void Press(QPoint at, Qt::MouseButton which = Qt::LeftButton) {
        QTest::mousePress(window.windowHandle(), which, {}, ToWindow(at));
    }
    void Release(QPoint at, Qt::MouseButton which = Qt::LeftButton) {
        QTest::mouseRelease(window.windowHandle(), which, {}, ToWindow(at));
    }
    void Move(QPoint at) { QTest::mouseMove(window.windowHandle(), ToWindow(at)); }

    // What the window shows at a point of the button.
    QColor PixelAt(QPoint inButton) {
        return window.grab(QRect(ToWindow(inButton), QSize(1, 1))).toImage().pixelColor(0, 0);
    }
    // What the window shows over the button's rectangle.
    QImage GrabButton() { return window.grab(button->geometry()).toImage(); }

    int Count(const QString& what) const { return log.count(what); }

    KeyRecordingWindow window;
    TAntButton* button = nullptr;
    QStringList log;
};
