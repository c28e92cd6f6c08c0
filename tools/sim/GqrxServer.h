#pragma once

#include "CommandServer.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {

// gqrx's remote control as a client sees it: commands are lines. "l STRENGTH"
// is answered with the signal level in dBFS with one decimal place
// ("-40.3"), "f" with the frequency in hertz, "u DSP" with 1 while the
// receiver runs and 0 while it is stopped; anything else with gqrx's error
// answer, "RPRT 1". Empty lines are ignored. A command's text is its line
// without the line end.
class GqrxServer : public CommandServer {
public:
    // Gives the level in dBFS at the moment of the query.
    using LevelSource = std::function<double()>;
    // Whether the receiver runs at the moment of the query.
    using RunningSource = std::function<bool()>;

    GqrxServer(LevelSource level, RunningSource running);

    std::vector<Command> feed(const std::string& bytes) override;

    // Longest line kept; longer ones are answered as unknown at their end.
    static constexpr size_t kMaxCommand = 64;
    // The frequency the receiver is tuned to.
    static constexpr const char* kFrequency = "145500000";
    // What gqrx answers for the level while its receiver is stopped.
    static constexpr double kStoppedDbfs = -200.0;

private:
    LevelSource level_;
    RunningSource running_;
    std::string pending_;
    bool overlong_ = false;
};

// "-40.3\n": the level rounded to one decimal place.
std::string strengthReply(double dbfs);

} // namespace sim
