// The Setup dialog's rules that need no widget: its window's kind, where the
// dialog opens, what the interval field accepts and how its value is brought
// into range, and the short version text.
#pragma once

#include <QRect>
#include <QString>

#include <string>

class QKeyEvent;

// The window flags of the meter's dialogs (Setup, Calibrate): a fixed size, a
// title and a close button only. Under Wayland Qt draws the title bar itself,
// always with minimise and maximise buttons (no flag takes them off), and a
// minimised modal dialog takes the meter off the screen with it: there the
// dialogs have no title bar; OK, Cancel and Esc close them. (A title hint
// would bring the title bar back.)
Qt::WindowFlags MeterDialogFlags();

// The dialog's outer top-left corner: level with the meter window's top,
// centred on it horizontally (the division truncating toward zero), pushed
// back inside the screen's available area on every edge, so that no part of
// it opens off screen; where the dialog is larger than the area, its left and
// top edges stay inside. meter and the dialog's size are outer window sizes.
QPoint SetupDialogPlace(const QRect& meter, const QSize& dialog, const QRect& screen);

// The interval text after leaving the field: a number below min becomes min,
// one above max becomes max, anything that is no number (also an empty text)
// becomes min; a number within the bounds stays as typed.
QString IntervalInRange(const QString& text, int min, int max);

// The interval that OK applies from the field's text; 50 when it is no number.
int IntervalOf(const QString& text);

// Whether the interval field takes a key: digits are the only characters it
// types, and no paste key (Ctrl+V, Shift+Insert) goes through, so no letter
// or sign gets in. The usual editing keys pass: Backspace, Delete, the arrows,
// Home and End (with Shift they select), Ctrl+A, undo, copy and cut; so do
// the dialog's own keys (Tab, Enter, Escape).
bool IntervalKeyTaken(const QKeyEvent& key);

// The version label's usual text: the first 13 characters of the version.
QString ShortVersion(const std::string& version);
