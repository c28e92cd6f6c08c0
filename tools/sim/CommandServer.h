#pragma once

#include <optional>
#include <string>
#include <vector>

namespace sim {

// One command as received (for the log) and the answer to it.
struct Command {
    std::string text;
    std::optional<std::string> reply; // empty for commands that are ignored
};

// One client's side of a protocol: cuts the received bytes into commands and
// answers them.
class CommandServer {
public:
    virtual ~CommandServer() = default;
    // Takes received bytes in any pieces; gives the commands they complete.
    virtual std::vector<Command> feed(const std::string& bytes) = 0;
};

} // namespace sim
