// The history of the readings and the antenna comparison, kept from the
// meter's start, and the window that shows them, made on first use.
#pragma once

#include "history/AntennaComparison.h"
#include "history/LevelHistory.h"
#include "history/LevelListener.h"

#include <QObject>

#include <memory>

class TSmeterCore;
class THistoryWindow;

class THistory : public QObject, public LevelListener {
    Q_OBJECT

public:
    // Listens to meter's readings until destroyed, which must happen while
    // the meter's core is there.
    THistory(TSmeterCore& meter, QObject* parent);
    ~THistory() override;

    void LevelRead(const Reading& reading) override;

    // The window, made on the first call, shown and brought to the front.
    THistoryWindow* Show();
    // The window once made; nullptr before.
    THistoryWindow* Window() const { return FWindow.get(); }

private:
    TSmeterCore& FMeter;
    LevelHistory FLevels;
    AntennaComparison FComparison;
    std::unique_ptr<THistoryWindow> FWindow;
};
