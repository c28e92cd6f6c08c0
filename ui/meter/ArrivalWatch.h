#pragma once

#include <QObject>

#include <functional>

class QSocketNotifier;

// Watches the descriptor on which a link's pushed input arrives, and calls
// back when it is readable. A callback that does not take the input (polling
// has stopped meanwhile) pauses the watch until the next Follow, so that an
// untaken wake cannot keep the loop busy.
class ArrivalWatch : public QObject {
    Q_OBJECT

public:
    ArrivalWatch(std::function<bool()> arrived, QObject* parent);

    // Watches descriptor (-1: none) from now on; called at every tick.
    void Follow(int descriptor);

private:
    std::function<bool()> FArrived;
    QSocketNotifier* FNotifier = nullptr;
    int FDescriptor = -1;
};
