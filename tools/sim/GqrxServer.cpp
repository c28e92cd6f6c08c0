/*
 * Cuts the stream into lines at "\n". It keeps an unfinished line between feed calls and answers
 * each finished line by exact match.
 */
#include "GqrxServer.h"

#include <cstdio>

namespace sim {

std::string strengthReply(double dbfs) {
    char text[32];
    // -40.26 becomes "-40.3\n".
    std::snprintf(text, sizeof text, "%.1f\n", dbfs);
    return text;
}

GqrxServer::GqrxServer(LevelSource level, RunningSource running)
    : level_(std::move(level)), running_(std::move(running)) {}

std::vector<Command> GqrxServer::feed(const std::string& bytes) {
    std::vector<Command> done;
    for (const char c : bytes) {
        if (c != '\n') {
            if (pending_.size() < kMaxCommand)
                pending_ += c;
            else
                overlong_ = true;
            continue;
        }
        // Drops a trailing "\r", so a client that ends lines with CRLF still matches.
        if (!pending_.empty() && pending_.back() == '\r')
            pending_.pop_back();
        Command command;
        command.text = pending_ + (overlong_ ? "..." : "");
        // An overlong line gets the error answer even if its kept start is a known command.
        if (overlong_)
            command.reply = "RPRT 1\n";
        else if (pending_ == "l STRENGTH")
            command.reply = strengthReply(level_());
        else if (pending_ == "f")
            command.reply = std::string(kFrequency) + "\n";
        else if (pending_ == "u DSP")
            command.reply = running_() ? "1\n" : "0\n";
        else if (!pending_.empty())
            command.reply = "RPRT 1\n";
        done.push_back(std::move(command));
        pending_.clear();
        overlong_ = false;
    }
    return done;
}

} // namespace sim
