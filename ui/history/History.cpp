/*
 * Each reading from the meter is added to both the level history and the antenna comparison, from
 * construction until destruction, when this object unregisters. Show makes the window once; it is
 * placed under the parent only on that first call and is left where it is on later calls.
 */
#include "ui/history/History.h"

#include "core/SmeterCore.h"
#include "ui/history/HistoryWindow.h"

#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace {

// Under the meter window, kept inside the meter's screen; the window
// manager may place it otherwise.
void PlaceUnder(QWidget& window, const QWidget& meter) {
    const QScreen* screen = meter.screen();
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    const QRect frame = meter.frameGeometry();
    const QSize size = window.frameGeometry().size();
    const int left = std::clamp(frame.left(), area.left(), area.right() + 1 - size.width());
    // The window's top sits 9 pixels below the meter's frame (frame bottom 400 gives 409), pulled
    // back up if it would run past the screen's bottom.
    const int top = std::clamp(frame.bottom() + 9, area.top(), area.bottom() + 1 - size.height());
    window.move(std::max(left, area.left()), std::max(top, area.top()));
}

} // namespace

THistory::THistory(TSmeterCore& meter, QObject* parent) : QObject(parent), FMeter(meter) {
    FMeter.Readings().Add(this);
}

THistory::~THistory() {
    FMeter.Readings().Remove(this);
}

void THistory::LevelRead(const Reading& reading) {
    FLevels.Add(reading);
    FComparison.Add(reading);
}

THistoryWindow* THistory::Show() {
    if (!FWindow) {
        FWindow = std::make_unique<THistoryWindow>(FMeter, FLevels, FComparison);
        // Placement is done only when the parent is a widget; otherwise the window manager
        // decides.
        if (const auto* meterWindow = qobject_cast<const QWidget*>(parent()))
            PlaceUnder(*FWindow, *meterWindow);
    }
    FWindow->show();
    FWindow->raise();
    FWindow->activateWindow();
    return FWindow.get();
}
