/*
 * Cuts the bytes of TCI text frames into commands and reads each command into a TciMessage.
 * TciSplitter::Feed keeps an unfinished command in FPending between calls, so one command may span
 * frames. ParseTciCommand trims the command, lowercases its name and picks the kind by name; the
 * four level forms go to LevelOf, which splits the arguments with Fields and reads them with
 * ReadIndex and ReadDbm. A command that does not read, or whose name is unknown, comes back as
 * Other.
 */
#include "link/TciText.h"

#include "base/DecimalText.h"

#include <cctype>
#include <charconv>
#include <cmath>

namespace {

std::string_view Trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Always gives at least one field: empty arguments give one empty field, and "0, 1,-80" gives "0",
// "1" and "-80".
std::vector<std::string_view> Fields(std::string_view args) {
    std::vector<std::string_view> fields;
    for (;;) {
        const size_t comma = args.find(',');
        fields.push_back(Trimmed(args.substr(0, comma)));
        if (comma == std::string_view::npos)
            return fields;
        args.remove_prefix(comma + 1);
    }
}

bool ReadIndex(std::string_view text, int& value) {
    long long number = 0;
    // Indices above 15 are refused, so a transceiver or channel outside 0..15 makes the whole
    // level Other.
    if (!ParseDigits(text, number) || number > 15)
        return false;
    value = static_cast<int>(number);
    return true;
}

// Consoles write the level with a "." and any number of decimals.
bool ReadDbm(std::string_view text, double& value) {
    // from_chars does not take a leading "+", so it is dropped first.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // Requiring stop == end refuses trailing text such as "-73dB", and isfinite refuses the inf
    // and nan that from_chars reads.
    return error == std::errc() && stop == end && !text.empty() && std::isfinite(value);
}

TciMessage LevelOf(const std::vector<std::string_view>& fields, bool hasChannel) {
    TciMessage message;
    // For rx_sensors:1,-90 the level is field 1; for rx_smeter:0,0,-73.5 it is field 2. Fields
    // after the level, as in rx_channel_sensors_ex, are ignored.
    const size_t dbmField = hasChannel ? 2 : 1;
    if (fields.size() <= dbmField || !ReadIndex(fields[0], message.trx) ||
        (hasChannel && !ReadIndex(fields[1], message.channel)) ||
        !ReadDbm(fields[dbmField], message.dbm))
        return {};
    message.kind = TciMessage::Level;
    return message;
}

} // namespace

std::vector<std::string> TciSplitter::Feed(std::string_view bytes) {
    std::vector<std::string> commands;
    while (!bytes.empty()) {
        const size_t end = bytes.find(';');
        const std::string_view part = bytes.substr(0, end);
        // Once a command passes kMaxCommand, the rest of it is skipped up to its ";".
        if (!FOverlong && FPending.size() + part.size() <= kMaxCommand)
            FPending.append(part);
        else
            FOverlong = true;
        if (end == std::string_view::npos)
            break;
        // Feeding "rx_smeter:0,0,-73.5;rea" gives one command and keeps "rea" until a later ";"
        // ends it.
        if (!FOverlong)
            commands.push_back(std::move(FPending));
        FPending.clear();
        FOverlong = false;
        bytes.remove_prefix(end + 1);
    }
    // FOverlong stays set, so the next Feed keeps dropping until the ";" of the long command.
    if (FOverlong)
        FPending.clear();
    return commands;
}

TciMessage ParseTciCommand(std::string_view command) {
    command = Trimmed(command);
    const size_t colon = command.find(':');
    std::string name(Trimmed(command.substr(0, colon)));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string_view args =
        colon == std::string_view::npos ? std::string_view() : command.substr(colon + 1);

    TciMessage message;
    // "ready" counts only without a colon; "ready:x" is Other.
    if (name == "ready" && colon == std::string_view::npos) {
        message.kind = TciMessage::Ready;
    } else if (name == "device" && colon != std::string_view::npos) {
        message.kind = TciMessage::Device;
        message.device = std::string(Trimmed(args));
    } else if (name == "rx_channel_sensors" || name == "rx_channel_sensors_ex" ||
               name == "rx_smeter") {
        message = LevelOf(Fields(args), true);
    } else if (name == "rx_sensors") {
        message = LevelOf(Fields(args), false);
    }
    return message;
}
