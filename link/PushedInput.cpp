/*
 * Hands input that one thread gathers to another thread, with an eventfd as the signal. Each Add
 * method changes the levels or FOther under FMutex and then, after unlocking, writes to the
 * eventfd so a poller sees it readable. TakeInto drains the counter under the same mutex and moves
 * everything waiting into the caller's LinkInput; Clear drains it and drops what waits.
 */
#include "link/PushedInput.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>

PushedInput::PushedInput() : FWake(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

PushedInput::~PushedInput() {
    if (FWake >= 0)
        close(FWake);
}

void PushedInput::Wake() {
    const uint64_t one = 1;
    // A full counter is still readable: nothing is lost by a failed write.
    [[maybe_unused]] const ssize_t n = write(FWake, &one, sizeof one);
}

void PushedInput::Quiet() {
    uint64_t count = 0;
    // One read returns and zeroes the whole count, so it quiets any number of Wakes; with
    // EFD_NONBLOCK it fails at once when nothing waits.
    [[maybe_unused]] const ssize_t n = read(FWake, &count, sizeof count);
}

void PushedInput::AddLevel(const LinkLevel& level) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        if (FLevels.size() >= kMaxLevels)
            FLevels.pop_front();
        FLevels.push_back(level);
    }
    Wake();
}

void PushedInput::AddCheckAnswer(std::string about) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        ++FOther.checkAnswers;
        if (!about.empty())
            FOther.checkAbout = std::move(about);
    }
    Wake();
}

void PushedInput::AddCheckRefusal(std::string text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FOther.checkRefusal = std::move(text);
    }
    Wake();
}

void PushedInput::AddError(LinkError code, std::string text) {
    {
        std::lock_guard<std::mutex> lock(FMutex);
        FOther.error = code;
        FOther.errorText = std::move(text);
    }
    Wake();
}

void PushedInput::TakeInto(LinkInput& input) {
    std::lock_guard<std::mutex> lock(FMutex);
    // Every Wake comes after its data is stored, so draining here loses nothing: a Wake landing
    // after the drain only gives the reader one empty pass.
    Quiet();
    input.levels.insert(input.levels.end(), FLevels.begin(), FLevels.end());
    input.checkAnswers += FOther.checkAnswers;
    if (!FOther.checkAbout.empty())
        input.checkAbout = std::move(FOther.checkAbout);
    if (!FOther.checkRefusal.empty())
        input.checkRefusal = std::move(FOther.checkRefusal);
    if (FOther.error != LinkError::None) {
        input.error = FOther.error;
        input.errorText = std::move(FOther.errorText);
    }
    FLevels.clear();
    FOther = LinkInput{};
}

void PushedInput::Clear() {
    std::lock_guard<std::mutex> lock(FMutex);
    Quiet();
    FLevels.clear();
    FOther = LinkInput{};
}
