#pragma once

#include "link/CatLink.h"

#include <cstddef>
#include <deque>
#include <mutex>
#include <string>

// Input that a link's own thread receives, waiting for the meter's thread to
// read it: levels, check answers and errors, in the order they came. Adding
// wakes the descriptor, which the meter watches; taking quiets it. Levels are
// kept up to a bound: a reader that stops reading loses the oldest, and the
// memory stays the same.
class PushedInput {
public:
    PushedInput();
    ~PushedInput();
    PushedInput(const PushedInput&) = delete;
    PushedInput& operator=(const PushedInput&) = delete;

    // Readable while something waits (an eventfd).
    int Descriptor() const { return FWake; }

    // Any thread.
    void AddLevel(const LinkLevel& level);
    // about: what the other end says of itself (LinkInput::checkAbout).
    void AddCheckAnswer(std::string about = {});
    void AddCheckRefusal(std::string text);
    void AddError(LinkError code, std::string text);
    // Everything waiting, appended to input; the descriptor quiets.
    void TakeInto(LinkInput& input);
    // Drops whatever waits (a new open starts afresh).
    void Clear();

    static constexpr size_t kMaxLevels = 4096;

private:
    void Wake();
    void Quiet();

    int FWake = -1;
    std::mutex FMutex;
    std::deque<LinkLevel> FLevels;
    LinkInput FOther; // all but the levels
};
