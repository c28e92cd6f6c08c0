// Every error box of the program goes through ShowErrorMessage: modal, with
// the critical icon and one OK button, above the always-on-top meter window.
#pragma once

#include <QString>

#include <functional>

class QWidget;

void ShowErrorMessage(QWidget* above, const QString& text);

// While a sink is set, ShowErrorMessage hands it the text instead of showing a
// box. For tests; an empty function restores the box.
void SetErrorBoxSink(std::function<void(const QString&)> sink);
