#include "ui/controls/UnitAntButton.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

TAntButton::TAntButton(QWidget* parent) : QWidget(parent) {
    SetBounds(0, 0, 50, 50);
    // Hover looks need moves without a button held. The widget is never
    // marked opaque: Qt paints the parent and siblings beneath it first, which
    // is what transparent pixels show.
    setMouseTracking(true);
    WatchWindowKeys();
}

TAntButton::~TAntButton() {
    if (FKeyWindow)
        FKeyWindow->removeEventFilter(this);
}

void TAntButton::SetTransparentColor(const QColor& value) {
    // The hit mask keeps the colour it was built with until its next rebuild.
    FTransparentColor = value;
    Invalidate();
}

void TAntButton::SetBitmapUp(const QImage& value) {
    FBitmapUp = value;
    FBitmapUp2x = QImage();
    BitmapUpChanged();
}

void TAntButton::SetBitmapDown(const QImage& value) {
    FBitmapDown = value;
    FBitmapDown2x = QImage();
    BitmapDownChanged();
}

void TAntButton::SetBitmapOver(const QImage& value) {
    FBitmapOver = value;
    FBitmapOver2x = QImage();
    BitmapOverChanged();
}

void TAntButton::SetBitmapDisabled(const QImage& value) {
    FBitmapDisabled = value;
    FBitmapDisabled2x = QImage();
    BitmapDisabledChanged();
}

namespace {

QImage AsTwin(const QImage& value) {
    QImage twin = value;
    if (!twin.isNull())
        twin.setDevicePixelRatio(2);
    return twin;
}

} // namespace

void TAntButton::SetBitmapUp2x(const QImage& value) {
    FBitmapUp2x = AsTwin(value);
    Invalidate();
}

void TAntButton::SetBitmapDown2x(const QImage& value) {
    FBitmapDown2x = AsTwin(value);
    Invalidate();
}

void TAntButton::SetBitmapOver2x(const QImage& value) {
    FBitmapOver2x = AsTwin(value);
    Invalidate();
}

void TAntButton::SetBitmapDisabled2x(const QImage& value) {
    FBitmapDisabled2x = AsTwin(value);
    Invalidate();
}

void TAntButton::SetCaption(const QString& value) {
    FCaption = value;
    Invalidate();
}

void TAntButton::SetCaptionUp(const QString& value) {
    FCaptionUp = value;
    Invalidate();
}

void TAntButton::SetFontUp(const QFont& value) {
    FFontUp = value;
    Invalidate();
}

void TAntButton::SetFontUpColor(const QColor& value) {
    FFontUpColor = value;
    Invalidate();
}

void TAntButton::SetOffsetUpX(int value) {
    FOffsetUpX = value;
    Invalidate();
}

void TAntButton::SetOffsetUpY(int value) {
    FOffsetUpY = value;
    Invalidate();
}

void TAntButton::SetAlignUpCaption(TAlignCaptionUp value) {
    FAlignUpCaption = value;
    Invalidate();
}

void TAntButton::SetAlignUpCaptionOrdinal(int value) {
    if (value >= cupLeft && value <= cupRight)
        SetAlignUpCaption(static_cast<TAlignCaptionUp>(value));
}

void TAntButton::SetOffsetClick(bool value) {
    FOffsetClick = value;
    Invalidate();
}

void TAntButton::SetOffsetClickX(int value) {
    FOffsetClickX = value;
    Invalidate();
}

void TAntButton::SetOffsetClickY(int value) {
    FOffsetClickY = value;
    Invalidate();
}

void TAntButton::SetBounds(int left, int top, int width, int height) {
    if (!FReading && !FBitmapUp.isNull()) {
        width = FBitmapUp.width();
        height = FBitmapUp.height();
    }
    setGeometry(left, top, width, height);
}

void TAntButton::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Geometry set through QWidget directly (resize, setGeometry, a layout)
    // snaps back here.
    if (!FReading && !FBitmapUp.isNull() && size() != FBitmapUp.size())
        resize(FBitmapUp.size());
}

void TAntButton::UpdateBounds() {
    SetBounds(x(), y(), width(), height());
}

void TAntButton::BeginLoading() {
    FReading = true;
}

void TAntButton::EndLoading() {
    FReading = false;
    Loaded();
}

void TAntButton::Loaded() {
    if (FBitmapUp.width() > 0 && FBitmapUp.height() > 0)
        BitmapUpChanged();
    else if (FBitmapOver.width() > 0 && FBitmapOver.height() > 0)
        BitmapOverChanged();
}

void TAntButton::RebuildMask(const QImage& source) {
    FMask = CreateMask(source, FTransparentColor);
}

void TAntButton::BitmapUpChanged() {
    UpdateBounds();
    // Without an up picture the mask comes from the hover picture, as when
    // loading; with neither there is none and every point takes the mouse.
    RebuildMask(FBitmapUp.isNull() ? FBitmapOver : FBitmapUp);
    Invalidate();
}

void TAntButton::BitmapDownChanged() {
    Invalidate();
}

void TAntButton::BitmapOverChanged() {
    if (FBitmapUp.isNull()) {
        // An empty hover picture leaves the size alone: a button without
        // pictures must not shrink to nothing on a palette change.
        if (!FBitmapOver.isNull())
            SetBounds(x(), y(), FBitmapOver.width(), FBitmapOver.height());
        RebuildMask(FBitmapOver);
    }
    Invalidate();
}

void TAntButton::BitmapDisabledChanged() {
    Invalidate();
}

void TAntButton::Invalidate() {
    // The area is drawn again from the parent's background up.
    update();
}

void TAntButton::Repaint() {
    repaint();
}

void TAntButton::Refresh() {
    if (FBitmapUp.isNull() && isEnabled())
        Invalidate();
    else
        Repaint();
}

bool TAntButton::IsOpaqueAt(int x, int y) const {
    return !FMask || FMask->IsOpaqueAt(x, y);
}

const QImage* TAntButton::ChosenPicture() const {
    const QImage* picture = &FBitmapUp;
    const int state = State();
    if (state == StateDisabled)
        picture = &FBitmapDisabled;
    else if (state == StatePressed)
        picture = &FBitmapDown;
    else if (FMouseInside)
        picture = &FBitmapOver;
    if (picture->isNull())
        picture = &FBitmapUp;
    return picture->isNull() ? nullptr : picture;
}

const QImage& TAntButton::TwinOf(const QImage* picture) const {
    if (picture == &FBitmapDown)
        return FBitmapDown2x;
    if (picture == &FBitmapOver)
        return FBitmapOver2x;
    if (picture == &FBitmapDisabled)
        return FBitmapDisabled2x;
    return FBitmapUp2x;
}

void TAntButton::DrawPicture(QPainter& painter, const QImage& picture, const QImage& twin) {
    // The twin where the painter's device has more than one pixel per logical
    // pixel; it covers the same logical area as the picture.
    const QPaintDevice* device = painter.device();
    const bool sharp = device && device->devicePixelRatio() > 1 && !twin.isNull() &&
                       twin.size() == picture.size() * 2;
    const QImage& shown = sharp ? twin : picture;
    const int scale = sharp ? 2 : 1;
    const QSize area = size() * scale;
    const bool cached = !FPaintedImage.isNull() && FPaintedImage.size() == area &&
                        FPaintedSource.cacheKey() == shown.cacheKey() &&
                        FPaintedColor == FTransparentColor;
    if (!cached) {
        FPaintedSource = shown;
        FPaintedColor = FTransparentColor;
        FPaintedImage = CreateTransparentPicture(shown, area, FTransparentColor);
        FPaintedImage.setDevicePixelRatio(scale);
    }
    if (sharp && device->devicePixelRatio() != 2)
        painter.setRenderHint(QPainter::SmoothPixmapTransform); // scaled down to 1.25, 1.5...
    if (FPaintedImage.isNull())
        painter.drawImage(0, 0, shown); // no memory for transparency: draw it plain
    else
        painter.drawImage(0, 0, FPaintedImage);
}

namespace {

QString CaptionText(const QString& text) {
    if (text.size() <= TAntButton::MaxCaptionLength)
        return text;
    int length = TAntButton::MaxCaptionLength;
    if (text.at(length - 1).isHighSurrogate())
        --length; // never split a character
    return text.left(length);
}

} // namespace

void TAntButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (const QImage* picture = ChosenPicture())
        DrawPicture(painter, *picture, TwinOf(picture));
    const QColor textColor = palette().color(foregroundRole());
    if (!FCaption.isEmpty()) {
        painter.setFont(font());
        painter.setPen(textColor);
        DrawCaption(painter, FCaption, rect(), State());
    }
    if (!FCaptionUp.isEmpty()) {
        painter.setFont(FFontUp);
        painter.setPen(FFontUpColor.isValid() ? FFontUpColor : textColor);
        DrawCaptionUp(painter, FCaptionUp, rect(), State());
    }
}

void TAntButton::DrawCaption(QPainter& painter, const QString& text, QRect rect, int state) const {
    if (state == StatePressed && FOffsetClick)
        rect.translate(FOffsetClickX, FOffsetClickY);
    painter.drawText(rect, Qt::AlignCenter | Qt::TextSingleLine | Qt::TextShowMnemonic,
                     CaptionText(text));
}

void TAntButton::DrawCaptionUp(QPainter& painter, const QString& text, QRect rect,
                               int state) const {
    // The top caption sits 3 pixels higher than the top edge with no offset.
    rect.translate(FOffsetUpX, FOffsetUpY - 3);
    if (state == StatePressed && FOffsetClick)
        rect.translate(FOffsetClickX, FOffsetClickY);
    static constexpr Qt::Alignment horizontal[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight};
    painter.drawText(rect,
                     Qt::AlignTop | horizontal[FAlignUpCaption] | Qt::TextSingleLine |
                         Qt::TextShowMnemonic,
                     CaptionText(text));
}

bool TAntButton::event(QEvent* event) {
    // QWidget drops the mouse of a disabled widget and lets its parent have
    // it; this button takes it still, to report it and refuse the click itself.
    if (!isEnabled()) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            mousePressEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonDblClick:
            mouseDoubleClickEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseMove:
            mouseMoveEvent(static_cast<QMouseEvent*>(event));
            return true;
        case QEvent::MouseButtonRelease:
            mouseReleaseEvent(static_cast<QMouseEvent*>(event));
            return true;
        default:
            break;
        }
    }
    return QWidget::event(event);
}

void TAntButton::mousePressEvent(QMouseEvent* event) {
    // Accepted also over transparent pixels: the press belongs to this button
    // and never reaches the parent.
    const QPoint at = event->position().toPoint();
    MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TAntButton::mouseDoubleClickEvent(QMouseEvent* event) {
    // A second quick press is a press like any other: two clicks, two OnClick.
    mousePressEvent(event);
}

void TAntButton::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    MouseMove(event->modifiers(), at.x(), at.y());
}

void TAntButton::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    MouseUp(event->button(), event->modifiers(), at.x(), at.y());
}

void TAntButton::MouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    emit OnMouseDown(button, shift, x, y);
    if (button == Qt::LeftButton && isEnabled() && IsOpaqueAt(x, y)) {
        FState = StatePressed;
        Repaint();
    }
}

void TAntButton::MouseMove(Qt::KeyboardModifiers shift, int x, int y) {
    emit OnMouseMove(shift, x, y);
    const bool wasInside = FMouseInside;
    FMouseInside = IsOpaqueAt(x, y);
    // A pressed button keeps its look while the mouse wanders off and back.
    if (FMouseInside != wasInside && FState != StatePressed)
        Refresh();
}

void TAntButton::MouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    emit OnMouseUp(button, shift, x, y);
    const bool hit = IsOpaqueAt(x, y);
    if (FState == StatePressed) {
        FState = StateUp;
        Repaint();
        Refresh();
    }
    if (hit) {
        FMouseInside = true;
        if (button == Qt::LeftButton && isEnabled())
            Click();
    }
}

void TAntButton::Click() {
    if (isEnabled())
        emit OnClick();
}

void TAntButton::leaveEvent(QEvent* event) {
    QWidget::leaveEvent(event);
    FMouseInside = false;
    if (FState != StatePressed)
        Refresh();
}

void TAntButton::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
    case QEvent::PaletteChange:
        // Colours may have changed: masks, size and look are made again.
        BitmapUpChanged();
        BitmapDownChanged();
        BitmapOverChanged();
        BitmapDisabledChanged();
        break;
    case QEvent::FontChange:
        Invalidate();
        break;
    case QEvent::EnabledChange:
        // Whichever way the button was disabled, a press under way is over:
        // its release must find the button up and click nothing.
        if (!isEnabled())
            FState = StateUp;
        Invalidate();
        break;
    case QEvent::ParentChange:
        WatchWindowKeys();
        break;
    default:
        break;
    }
}

void TAntButton::WatchWindowKeys() {
    QWidget* keyWindow = window();
    if (keyWindow == FKeyWindow)
        return;
    if (FKeyWindow)
        FKeyWindow->removeEventFilter(this);
    FKeyWindow = keyWindow;
    FKeyWindow->installEventFilter(this);
}

bool TAntButton::eventFilter(QObject* watched, QEvent* event) {
    // Keys typed in the window and left unhandled by the widget with focus
    // travel up to the window, where the accelerator can take them.
    if (watched == FKeyWindow && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (!key->text().isEmpty() && DialogChar(key->text().at(0))) {
            key->accept();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

QChar TAntButton::AcceleratorOf(const QString& caption) {
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption.at(i) != QLatin1Char('&'))
            continue;
        if (caption.at(i + 1) == QLatin1Char('&')) {
            ++i; // "&&" stands for a plain ampersand
            continue;
        }
        return caption.at(i + 1);
    }
    return QChar();
}

bool TAntButton::DialogChar(QChar ch) {
    const QChar accelerator = AcceleratorOf(FCaption);
    if (accelerator.isNull() || !isEnabled())
        return false;
    if (QString(accelerator).compare(QString(ch), Qt::CaseInsensitive) != 0)
        return false;
    Click();
    return true;
}
