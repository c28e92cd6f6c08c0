/*
 * Keeps the registered listeners and hands each reading, stamped with the current antenna mark, to
 * every one in registration order.
 */
#include "core/ReadingFeed.h"

#include <algorithm>

void TReadingFeed::Add(LevelListener* listener) {
    FListeners.push_back(listener);
}

void TReadingFeed::Remove(LevelListener* listener) {
    // Drops every registered copy of the listener.
    FListeners.erase(std::remove(FListeners.begin(), FListeners.end(), listener), FListeners.end());
}

void TReadingFeed::Tell(Reading reading) const {
    reading.tag = FMark;
    for (LevelListener* listener : FListeners)
        listener->LevelRead(reading);
}
