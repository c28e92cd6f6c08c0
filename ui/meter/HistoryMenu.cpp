/*
 * Makes the meter's history, owned by the meter window, and a menu entry that shows it.
 */
#include "ui/meter/HistoryMenu.h"

#include "ui/history/History.h"
#include "ui/meter/FaceMenu.h"
#include "ui/meter/UnitSmeter.h"

THistory* AddHistory(TFormSmeter& meter) {
    auto* history = new THistory(meter, &meter);
    meter.FaceMenu->AddAction(QObject::tr("&History"), [history] { history->Show(); });
    return history;
}
