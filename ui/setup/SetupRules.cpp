#include "ui/setup/SetupRules.h"

#include "base/NumberText.h"

#include <QGuiApplication>
#include <QKeyEvent>

#include <algorithm>
#include <optional>

namespace {

// The field's text read as a whole number, as the settings file reads one.
std::optional<int32_t> NumberOf(const QString& text) {
    const std::string bytes = text.toStdString();
    const int32_t a = StrToIntDef(bytes, 0);
    if (a != StrToIntDef(bytes, 1))
        return std::nullopt;
    return a;
}

} // namespace

Qt::WindowFlags MeterDialogFlags() {
    if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return Qt::Dialog | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint;
    return Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
           Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint;
}

QPoint SetupDialogPlace(const QRect& meter, const QSize& dialog, const QRect& screen) {
    int left = meter.left() + (meter.width() - dialog.width()) / 2;
    int top = meter.top();
    const int screenRight = screen.x() + screen.width();
    const int screenBottom = screen.y() + screen.height();
    if (left + dialog.width() > screenRight)
        left = screenRight - dialog.width();
    if (top + dialog.height() > screenBottom)
        top = screenBottom - dialog.height();
    // The left and top edges last: a dialog larger than the area shows its
    // title and its tabs, and loses its right or bottom part instead.
    left = std::max(left, screen.x());
    top = std::max(top, screen.y());
    return {left, top};
}

QString IntervalInRange(const QString& text, int min, int max) {
    const std::optional<int32_t> n = NumberOf(text);
    if (!n || *n < min)
        return QString::number(min);
    if (*n > max)
        return QString::number(max);
    return text;
}

int IntervalOf(const QString& text) {
    return NumberOf(text).value_or(50);
}

bool IntervalKeyTaken(const QKeyEvent& key) {
    if (key.matches(QKeySequence::Paste))
        return false;
    // With Ctrl (and Shift) alone a key is a command of the field (Ctrl+A,
    // Ctrl+Z, ...), which types no character for it; with Ctrl and Alt it may
    // type one (AltGr on some keyboards).
    const Qt::KeyboardModifiers held = key.modifiers() & ~Qt::KeypadModifier;
    if (held == Qt::ControlModifier || held == (Qt::ControlModifier | Qt::ShiftModifier))
        return true;
    // So is a key that types no printable character (Home, Delete, ...), or
    // one of the dialog (Tab, Enter, Escape).
    const QString text = key.text();
    if (text.isEmpty() || !text[0].isPrint())
        return true;
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

QString ShortVersion(const std::string& version) {
    return QString::fromStdString(version).left(13);
}
