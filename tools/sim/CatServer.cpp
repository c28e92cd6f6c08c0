/*
 * Splits the byte stream at each ";" and answers by exact match. Any text that is still unfinished
 * is kept between feed calls, so a command may arrive in pieces.
 */
#include "CatServer.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace sim {
namespace {

constexpr const char* kModeReply = "ZZMD01;";

} // namespace

std::string smeterReply(int receiver, double dBm) {
    // -73 dBm gives (-73 + 140) x 2 = 134, so receiver 1 answers "ZZSM0134;". Anything at or below
    // -140 dBm gives 000.
    const double halfDb = std::round((dBm + 140.0) * 2.0);
    const int n = static_cast<int>(std::clamp(halfDb, 0.0, 999.0));
    char text[16];
    std::snprintf(text, sizeof text, "ZZSM%d%03d;", receiver == 2 ? 1 : 0, n);
    return text;
}

CatServer::CatServer(LevelSource levels) : levels_(std::move(levels)) {}

std::vector<Command> CatServer::feed(const std::string& bytes) {
    std::vector<Command> done;
    for (const char c : bytes) {
        if (c != ';') {
            // Bytes past kMaxCommand are dropped. The command is then logged with "...;" and gets
            // no reply, even if its start matches a query.
            if (pending_.size() < kMaxCommand)
                pending_ += c;
            else
                overlong_ = true;
            continue;
        }
        Command command;
        command.text = pending_ + (overlong_ ? "...;" : ";");
        if (!overlong_) {
            if (pending_ == "ZZSM0")
                command.reply = smeterReply(1, levels_(1));
            else if (pending_ == "ZZSM1")
                command.reply = smeterReply(2, levels_(2));
            else if (pending_ == "ZZMD")
                command.reply = kModeReply;
        }
        done.push_back(std::move(command));
        // Cleared at every ";", so junk before a query stops that query from matching, but it
        // never reaches the next command.
        pending_.clear();
        overlong_ = false;
    }
    return done;
}

} // namespace sim
