#pragma once

#include "CommandServer.h"

#include <functional>
#include <string>
#include <vector>

namespace sim {

// The CAT side of the console program: cuts the received byte stream into
// commands at each ";" and answers the S-meter and mode queries. Anything else
// between two ";" is ignored, including junk in front of a known command.
// A command's text runs up to and including its ";".
class CatServer : public CommandServer {
public:
    // Gives the level in dBm of receiver 1 or 2 at the moment of the query.
    using LevelSource = std::function<double(int receiver)>;

    explicit CatServer(LevelSource levels);

    std::vector<Command> feed(const std::string& bytes) override;

    // Longest command kept; longer texts are dropped whole at their ";".
    static constexpr size_t kMaxCommand = 64;

private:
    LevelSource levels_;
    std::string pending_;
    bool overlong_ = false;
};

// "ZZSM0NNN;" for receiver 1, "ZZSM1NNN;" for 2: NNN = (dBm + 140) x 2 rounded
// and clamped to 000..999, so that NNN div 2 - 140 gives the level back.
std::string smeterReply(int receiver, double dBm);

} // namespace sim
