// Those told of every reading (the recorder, the history window), and the
// antenna mark the readings carry.
#pragma once

#include "history/LevelListener.h"

#include <vector>

class TReadingFeed {
public:
    // Told of every reading from now on; the listener must outlive its
    // registration.
    void Add(LevelListener* listener);
    void Remove(LevelListener* listener);
    bool Empty() const { return FListeners.empty(); }

    // The antenna mark ('A', 'B') that readings carry from now on; 0: none.
    void SetMark(char tag) { FMark = tag; }
    char Mark() const { return FMark; }

    // Every listener told of reading, with the mark in force.
    void Tell(Reading reading) const;

private:
    std::vector<LevelListener*> FListeners;
    char FMark = 0;
};
