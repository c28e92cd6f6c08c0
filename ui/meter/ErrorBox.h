// Every error box of the program goes through ShowErrorMessage: modal, with
// the critical icon and one OK button, above the always-on-top meter window.
// Its text also goes to stderr as one line, for a start from a terminal and
// for the session's log when the box is gone.
#pragma once

#include <QString>

#include <functional>

class QWidget;

void ShowErrorMessage(QWidget* above, const QString& text);

// The box's text as one stderr line: "vorrim-rozi: " and the lines parted by
// " / ".
QString ErrorLogLine(const QString& text);

// Writes that line to stderr, without a box: for an end that no box tells of.
void WriteErrorLine(const QString& text);

// While a sink is set, ShowErrorMessage hands it the text instead of showing a
// box (the stderr line is written all the same). For tests, and for a close
// by a signal, where nobody is there to click (SignalCloser sets one that
// drops the text); an empty function restores the box.
void SetErrorBoxSink(std::function<void(const QString&)> sink);
