#include "ui/setup/SetupRules.h"

#include "meter/NumberText.h"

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

bool IntervalKeyTaken(int key, Qt::KeyboardModifiers modifiers, const QString& text) {
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Backspace:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    // With Ctrl a letter key types a control character.
    if (modifiers.testFlag(Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z)
        return false;
    // Keys that type nothing (arrows, Delete, function keys) are no characters.
    if (text.isEmpty() || !text[0].isPrint())
        return true;
    return text.size() == 1 && text[0] >= u'0' && text[0] <= u'9';
}

bool IsShiftInsert(int key, Qt::KeyboardModifiers modifiers, Qt::MouseButtons buttons) {
    return key == Qt::Key_Insert && (modifiers & ~Qt::KeypadModifier) == Qt::ShiftModifier &&
           buttons == Qt::NoButton;
}

QString ShortVersion(const std::string& version) {
    return QString::fromStdString(version).left(13);
}
