// What consoles and brokers push, read the way the pushing links read it:
// TCI text frames cut into commands and parsed, and a reading's JSON
// payload searched for its level.
//
// Input: the stream, fed in pieces whose sizes come from its own bytes (a
// byte below 8 ends a piece), so that commands are split across frames
// anywhere.
//
// Checked: no command comes without its ";", none is over the limit or holds
// a ";"; a level comes with a transceiver and channel in the protocol's range
// and a finite dBm; the JSON reader finds a finite number or none, and never
// reads past its text.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/FlatJson.h"
#include "link/TciText.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "pushed text: %s\n", what);
    std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    TciSplitter splitter;
    std::vector<std::string> commands;
    size_t begin = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] >= 8)
            continue;
        const size_t end = i < size ? i + 1 : size;
        for (std::string& command : splitter.Feed(stream.substr(begin, end - begin)))
            commands.push_back(std::move(command));
        begin = end;
    }
    size_t ends = 0;
    for (const char c : stream)
        ends += c == ';';
    Check(commands.size() <= ends, "a command without its ;");

    for (const std::string& command : commands) {
        Check(command.size() <= TciSplitter::kMaxCommand, "a command over the limit");
        Check(command.find(';') == std::string::npos, "a ; within a command");
        const TciMessage message = ParseTciCommand(command);
        if (message.kind == TciMessage::Level) {
            Check(message.trx >= 0 && message.trx <= 15, "a transceiver out of range");
            Check(message.channel >= 0 && message.channel <= 15, "a channel out of range");
            Check(std::isfinite(message.dbm), "a level that is no number");
        }
    }

    // A copy of exactly the input's size, so that a read past it is seen.
    const std::string json(stream);
    for (const char* name : {"level_dbm", "unix_ms", "receiver"}) {
        const std::optional<double> value = JsonNumberField(json, name);
        Check(!value || std::isfinite(*value), "a JSON number that is not finite");
    }
    return 0;
}
