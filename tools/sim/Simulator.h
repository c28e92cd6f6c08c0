#pragma once

#include "BandModel.h"
#include "CatServer.h"
#include "ReplyQueue.h"
#include "SimOptions.h"
#include "SimPort.h"
#include "TcpListener.h"

#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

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

// The serving loop: reads commands from each link, answers them as the options
// say, and ends when stopFd becomes readable. Every link cuts its own commands
// and has its own reply stream; the receivers' signals are shared.
class Simulator {
public:
    Simulator(const SimOptions& options, std::uint32_t seed);
    ~Simulator();

    std::string describe() const;

    // Serves the one line of port until stopFd becomes readable (true) or the
    // device fails (false).
    bool serve(SimPort& port, int stopFd);
    // Serves every client that connects to listener, each as its own link; a
    // client that leaves or is dropped ends only its link. True when stopFd
    // became readable, false on a failure of the loop itself.
    bool serve(TcpListener& listener, int stopFd);

private:
    struct Link;

    bool run(int stopFd, TcpListener* listener);
    void acceptClients(TcpListener& listener);
    bool readCommands(Link& link);
    void handle(Link& link, const std::vector<CatCommand>& commands);
    CatServer::LevelSource levels();

    const SimOptions& options_;
    const ReplyQueue::Clock::time_point start_;
    Receiver rx1_, rx2_;
    std::mt19937 noiseRng_;
    std::vector<std::unique_ptr<Link>> links_;
};

} // namespace sim
