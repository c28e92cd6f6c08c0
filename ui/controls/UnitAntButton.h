// TAntButton: the image button of the meter window. It shows one of four
// pictures by state (up, pressed, mouse over, disabled); pixels of
// TransparentColor show what lies beneath and do not take the mouse; two
// optional captions are drawn over the picture.
#pragma once

#include "ui/controls/AntButtonMask.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

enum TAlignCaptionUp { cupLeft = 0, cupCenter = 1, cupRight = 2 };

class TAntButton : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QColor TransparentColor READ TransparentColor WRITE SetTransparentColor)
    Q_PROPERTY(QImage BitmapUp READ BitmapUp WRITE SetBitmapUp)
    Q_PROPERTY(QImage BitmapDown READ BitmapDown WRITE SetBitmapDown)
    Q_PROPERTY(QImage BitmapOver READ BitmapOver WRITE SetBitmapOver)
    Q_PROPERTY(QImage BitmapDisabled READ BitmapDisabled WRITE SetBitmapDisabled)
    Q_PROPERTY(QString Caption READ Caption WRITE SetCaption)
    Q_PROPERTY(QString CaptionUp READ CaptionUp WRITE SetCaptionUp)
    Q_PROPERTY(bool Enabled READ Enabled WRITE SetEnabled)
    Q_PROPERTY(QFont FontUp READ FontUp WRITE SetFontUp)
    Q_PROPERTY(QColor FontUpColor READ FontUpColor WRITE SetFontUpColor)
    Q_PROPERTY(int OffsetUpX READ OffsetUpX WRITE SetOffsetUpX)
    Q_PROPERTY(int OffsetUpY READ OffsetUpY WRITE SetOffsetUpY)
    Q_PROPERTY(int AlignUpCaption READ AlignUpCaptionOrdinal WRITE SetAlignUpCaptionOrdinal)
    Q_PROPERTY(bool OffsetClick READ OffsetClick WRITE SetOffsetClick)
    Q_PROPERTY(int OffsetClickX READ OffsetClickX WRITE SetOffsetClickX)
    Q_PROPERTY(int OffsetClickY READ OffsetClickY WRITE SetOffsetClickY)

public:
    // Look states.
    static constexpr int StateUp = 0;
    static constexpr int StateDisabled = 1;
    static constexpr int StatePressed = 2;

    // Captions are drawn up to this many characters.
    static constexpr int MaxCaptionLength = 255;

    explicit TAntButton(QWidget* parent = nullptr);
    ~TAntButton() override;

    QColor TransparentColor() const { return FTransparentColor; }
    void SetTransparentColor(const QColor& value);

    const QImage& BitmapUp() const { return FBitmapUp; }
    void SetBitmapUp(const QImage& value);
    const QImage& BitmapDown() const { return FBitmapDown; }
    void SetBitmapDown(const QImage& value);
    const QImage& BitmapOver() const { return FBitmapOver; }
    void SetBitmapOver(const QImage& value);
    const QImage& BitmapDisabled() const { return FBitmapDisabled; }
    void SetBitmapDisabled(const QImage& value);

    // Twins of the pictures above drawn at twice the pixels, shown in their
    // place where the button is painted at a device pixel ratio above 1. The
    // size and the hit mask still come from the 1x pictures, per logical
    // pixel. Setting a 1x picture drops its twin, so a twin is set after its
    // picture; a twin not exactly twice its picture's size is never shown.
    // The twins are kept with a device pixel ratio of 2.
    const QImage& BitmapUp2x() const { return FBitmapUp2x; }
    void SetBitmapUp2x(const QImage& value);
    const QImage& BitmapDown2x() const { return FBitmapDown2x; }
    void SetBitmapDown2x(const QImage& value);
    const QImage& BitmapOver2x() const { return FBitmapOver2x; }
    void SetBitmapOver2x(const QImage& value);
    const QImage& BitmapDisabled2x() const { return FBitmapDisabled2x; }
    void SetBitmapDisabled2x(const QImage& value);

    QString Caption() const { return FCaption; }
    void SetCaption(const QString& value);
    QString CaptionUp() const { return FCaptionUp; }
    void SetCaptionUp(const QString& value);

    // The enabled state is the widget's own: SetEnabled is QWidget::setEnabled
    // and Enabled is isEnabled, so a button in a disabled window is disabled
    // too, as every other control there, and enabled again with its window
    // unless it was switched off itself. Disabled, it shows BitmapDisabled and
    // neither presses nor clicks (by mouse or accelerator), but it still
    // reports the mouse through OnMouseDown, OnMouseMove and OnMouseUp.
    bool Enabled() const { return isEnabled(); }
    void SetEnabled(bool value) { setEnabled(value); }

    // Caption uses the widget's font() and foreground colour; CaptionUp these.
    QFont FontUp() const { return FFontUp; }
    void SetFontUp(const QFont& value);
    // An invalid colour (the default) draws in the palette's text colour.
    QColor FontUpColor() const { return FFontUpColor; }
    void SetFontUpColor(const QColor& value);

    int OffsetUpX() const { return FOffsetUpX; }
    void SetOffsetUpX(int value);
    int OffsetUpY() const { return FOffsetUpY; }
    void SetOffsetUpY(int value);
    TAlignCaptionUp AlignUpCaption() const { return FAlignUpCaption; }
    void SetAlignUpCaption(TAlignCaptionUp value);
    bool OffsetClick() const { return FOffsetClick; }
    void SetOffsetClick(bool value);
    int OffsetClickX() const { return FOffsetClickX; }
    void SetOffsetClickX(int value);
    int OffsetClickY() const { return FOffsetClickY; }
    void SetOffsetClickY(int value);

    // Moves the button to (left, top); the size is that of BitmapUp whenever it
    // holds a picture, except between BeginLoading and EndLoading.
    void SetBounds(int left, int top, int width, int height);

    // Bracket the set-up of a button by the window that builds it: in between,
    // asked-for bounds are kept as they are; EndLoading then builds the hit
    // mask and snaps the size to BitmapUp (or BitmapOver while BitmapUp is
    // empty).
    void BeginLoading();
    void EndLoading();
    bool IsLoading() const { return FReading; }

    // A character typed in the button's window. Fires OnClick and answers true
    // (consumed) when it is Caption's accelerator and the button is enabled.
    // Key presses that reach the window unhandled arrive here by themselves.
    bool DialogChar(QChar ch);

    // The accelerator of a caption: the character after a single '&'; a null
    // character when there is none ("&&" is a plain ampersand).
    static QChar AcceleratorOf(const QString& caption);

    // Read-only views of the look state, for the window and for tests.
    int State() const { return isEnabled() ? FState : StateDisabled; }
    bool MouseInside() const { return FMouseInside; }
    bool HasMask() const { return FMask.has_value(); }
    bool IsOpaqueAt(int x, int y) const;

signals:
    void OnClick();
    void OnMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void OnMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

    virtual void Click();
    virtual void MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseMove(Qt::KeyboardModifiers shift, int x, int y);
    virtual void MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

private:
    int AlignUpCaptionOrdinal() const { return FAlignUpCaption; }
    void SetAlignUpCaptionOrdinal(int value);

    void Loaded();
    void Invalidate();
    void Repaint();
    void Refresh();
    void UpdateBounds();
    void RebuildMask(const QImage& source);
    void WatchWindowKeys();

    void BitmapUpChanged();
    void BitmapDownChanged();
    void BitmapOverChanged();
    void BitmapDisabledChanged();

    const QImage* ChosenPicture() const;
    const QImage& TwinOf(const QImage* picture) const;
    void DrawPicture(QPainter& painter, const QImage& picture, const QImage& twin);
    void DrawCaption(QPainter& painter, const QString& text, QRect rect, int state) const;
    void DrawCaptionUp(QPainter& painter, const QString& text, QRect rect, int state) const;

    QImage FBitmapUp;
    QImage FBitmapDown;
    QImage FBitmapOver;
    QImage FBitmapDisabled;
    QImage FBitmapUp2x;
    QImage FBitmapDown2x;
    QImage FBitmapOver2x;
    QImage FBitmapDisabled2x;
    std::optional<TAntMask> FMask;
    bool FMouseInside = false;
    QColor FTransparentColor = QColor(255, 255, 255);
    QString FCaption;
    QString FCaptionUp;
    QFont FFontUp;
    QColor FFontUpColor;
    int FOffsetUpX = 0;
    int FOffsetUpY = 0;
    int FOffsetClickX = 1;
    int FOffsetClickY = 1;
    TAlignCaptionUp FAlignUpCaption = cupLeft;
    bool FOffsetClick = false;
    // Up or pressed; a disabled button shows StateDisabled over it.
    int FState = StateUp;
    bool FReading = false;

    // The last picture prepared for drawing, reused while nothing it depends
    // on has changed.
    QImage FPaintedSource;
    QColor FPaintedColor;
    QImage FPaintedImage;

    QPointer<QWidget> FKeyWindow;
};
