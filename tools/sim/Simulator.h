#pragma once

#include "BandModel.h"
#include "CommandServer.h"
#include "ReplyQueue.h"
#include "SimOptions.h"
#include "SimPort.h"
#include "TcpListener.h"

#include <atomic>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace sim {

// One receiver's signal: a fixed level, or the band. A fixed level may step
// to a second one and back (ToggleStep, from any thread).
class Receiver {
public:
    Receiver(std::optional<long> fixed, std::uint32_t seed, std::optional<long> step = {})
        : fixed_(fixed), step_(step), band_(seed) {}
    double levelAt(double seconds) {
        if (!fixed_)
            return band_.levelAt(seconds);
        return static_cast<double>(step_ && stepped_ ? *step_ : *fixed_);
    }
    // The level it now has, after the step: false when there is no step.
    bool ToggleStep(long& now) {
        if (!fixed_ || !step_)
            return false;
        stepped_ = !stepped_;
        now = stepped_ ? *step_ : *fixed_;
        return true;
    }
    std::string describe(const char* unit) const {
        if (!fixed_)
            return "band";
        std::string text = std::to_string(*fixed_) + " " + unit;
        if (step_)
            text += " (SIGUSR2 steps to " + std::to_string(*step_) + ")";
        return text;
    }

private:
    std::optional<long> fixed_;
    std::optional<long> step_;
    std::atomic<bool> stepped_{false};
    BandModel band_;
};

// The serving loop: reads commands from each link, answers them as the options
// say, and ends at a stop from signalFd. Every link cuts its own commands and
// has its own reply stream; the receivers' signals are shared. The console's
// commands are served, or with --gqrx gqrx's, whose one receiver is receiver
// 1's signal in dBFS.
//
// signalFd brings one byte for each signal: kToggleStopped stops gqrx's
// receiver or starts it again, kToggleStep steps receiver 1, any other ends
// the loop. With --one-client a
// gqrx client that connects drops the ones before it.
class Simulator {
public:
    Simulator(const SimOptions& options, std::uint32_t seed);
    ~Simulator();

    static constexpr char kToggleStopped = 'u';
    static constexpr char kToggleStep = 'v';

    std::string describe() const;
    // The level of receiver 1 or 2 now, in dBm.
    double levelOf(int receiver) { return levelNow(receiver == 2 ? rx2_ : rx1_); }
    // Moves receiver 1 to its step level or back (--step), and says so on
    // standard error; any thread.
    void toggleStep();

    // Serves the one line of port until a stop (true) or the device fails
    // (false).
    bool serve(SimPort& port, int signalFd);
    // Serves every client that connects to listener, each as its own link; a
    // client that leaves or is dropped ends only its link. True at a stop,
    // false on a failure of the loop itself.
    bool serve(TcpListener& listener, int signalFd);

private:
    struct Link;

    bool run(int signalFd, TcpListener* listener);
    // Takes the signals that came; true when one of them ends the loop.
    bool takeSignals(int signalFd);
    void acceptClients(TcpListener& listener);
    // The receiver's level now, in dBm (dBFS for gqrx).
    double levelNow(Receiver& receiver);
    bool readCommands(Link& link);
    void handle(Link& link, const std::vector<Command>& commands);
    std::unique_ptr<CommandServer> makeServer();

    const SimOptions& options_;
    const ReplyQueue::Clock::time_point start_;
    Receiver rx1_, rx2_;
    std::mt19937 noiseRng_;
    bool receiverStopped_ = false; // gqrx's
    double stoppedLevel_ = 0;      // its level when it stopped
    std::vector<std::unique_ptr<Link>> links_;
};

} // namespace sim
