#pragma once

#include <chrono>
#include <cstdint>

// Milliseconds of the steady clock, which no change of the system time moves.
inline int64_t SteadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}
