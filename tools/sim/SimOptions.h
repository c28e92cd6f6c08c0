#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct SimOptions {
    std::string device;                // serve this device instead of a new pseudo-terminal
    std::string link;                  // symlink to the served path, removed at the end
    std::optional<int> tcpPort;        // listen on 127.0.0.1 instead of a pseudo-terminal
    std::optional<int> gqrxPort;       // the same, speaking gqrx's remote control
    std::optional<int> tciPort;        // the same, a console's TCI WebSocket server
    std::string tciStyle = "channel";  // TCI: how levels are pushed (TciStyle's names)
    bool tciNeverReady = false;        // TCI: the greeting never ends with "ready;"
    bool tciAudio = false;             // TCI: a binary frame before each push
    bool tciOversized = false;         // TCI: one oversized text frame before the pushes
    std::string greeting;              // sent to each TCP client as it connects
    int dropAfterSeconds = 0;          // drop a TCP client silent this long; 0 never
    std::optional<long> level1;        // fixed level of receiver 1 in dBm (dBFS for gqrx); band
                                       // signal if empty
    std::optional<long> level2;        // same for receiver 2
    std::optional<long> step;          // SIGUSR2 moves receiver 1 between its level and this
    std::optional<std::uint32_t> seed; // makes the band signal repeatable
    int delayMs = 0;                   // wait before each reply
    int flood = 0;                     // extra S-meter replies, 000 and 999 in turn, before each
    bool split = false;                // each reply in two writes
    bool noise = false;                // junk without ";" after each reply
    bool silent = false;               // read commands, answer nothing
    bool oneClient = false;            // gqrx: a new client drops the one before
    bool keepLevel = false;            // gqrx: a stopped receiver answers its last level
    bool log = false;                  // each command to standard error
    bool help = false;
};

struct ParseResult {
    SimOptions options;
    std::string error; // empty when the command line was understood
};

ParseResult parseOptions(const std::vector<std::string>& args);
std::string usageText(const std::string& programName);

} // namespace sim
