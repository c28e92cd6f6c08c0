#pragma once

#include "BandModel.h"
#include "CatServer.h"
#include "ReplyQueue.h"
#include "SimOptions.h"
#include "SimPort.h"

#include <optional>
#include <random>
#include <string>

namespace sim {

// One receiver's signal: a fixed level, or the band.
class Receiver {
public:
    Receiver(std::optional<long> fixed, std::uint32_t seed) : fixed_(fixed), band_(seed) {}
    double levelAt(double seconds) {
        return fixed_ ? static_cast<double>(*fixed_) : band_.levelAt(seconds);
    }
    std::string describe() const { return fixed_ ? std::to_string(*fixed_) + " dBm" : "band"; }

private:
    std::optional<long> fixed_;
    BandModel band_;
};

// The serving loop: reads commands from the port, answers them as the options
// say, and ends when stopFd becomes readable.
class Simulator {
public:
    Simulator(const SimOptions& options, SimPort& port, std::uint32_t seed);

    std::string describe() const;

    // Serves until stopFd becomes readable (true) or the device fails (false).
    bool run(int stopFd);

private:
    bool readCommands();
    void handle(const std::vector<CatCommand>& commands);

    const SimOptions& options_;
    SimPort& port_;
    const ReplyQueue::Clock::time_point start_;
    Receiver rx1_, rx2_;
    std::mt19937 noiseRng_;
    CatServer cat_;
    ReplyQueue queue_;
};

} // namespace sim
