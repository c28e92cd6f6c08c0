/*
 * Keeps one read notifier on the descriptor Follow names: it is replaced when the descriptor
 * changes and re-enabled when a paused one is followed again.
 */
#include "ui/meter/ArrivalWatch.h"

#include <QSocketNotifier>

ArrivalWatch::ArrivalWatch(std::function<bool()> arrived, QObject* parent)
    : QObject(parent), FArrived(std::move(arrived)) {}

void ArrivalWatch::Follow(int descriptor) {
    // Same descriptor: only resumes a watch that its callback paused.
    if (descriptor == FDescriptor) {
        if (FNotifier)
            FNotifier->setEnabled(true);
        return;
    }
    delete FNotifier;
    FNotifier = nullptr;
    FDescriptor = descriptor;
    if (descriptor < 0)
        return;
    FNotifier = new QSocketNotifier(descriptor, QSocketNotifier::Read, this);
    connect(FNotifier, &QSocketNotifier::activated, this, [this] {
        if (!FArrived())
            FNotifier->setEnabled(false);
    });
}
