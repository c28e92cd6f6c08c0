// Level and check queries to rigctld, and its answers as levels.
#include "serial/RigctldLink.h"

#include "serial/DecimalText.h"

#include <algorithm>
#include <utility>

namespace {

// rigctld's answers to our queries are short lines.
constexpr size_t kLineLimit = 256;
constexpr size_t kReadSize = 4096;

// S9 stands at -73 dBm.
constexpr long long kS9Dbm = -73;

} // namespace

RigctldLink::RigctldLink(std::string name, std::string host, unsigned port)
    : NetLink(std::move(name), std::move(host), port) {}

void RigctldLink::Connected() {
    FPending.clear();
    FLine.clear();
    FVfoMode = false;
    FLevelWanted = false;
    FCheckWanted = false;
    Ask(Query::VfoMode, "\\chk_vfo\n");
}

void RigctldLink::Ask(Query query, const char* command) {
    if (FPending.size() >= kMaxPending)
        return;
    FPending.push_back(query);
    Send(command);
}

bool RigctldLink::VfoUnknown() const {
    return !FPending.empty() && FPending.front() == Query::VfoMode;
}

void RigctldLink::RequestLevel(const std::u16string&) {
    if (VfoUnknown()) {
        FLevelWanted = true;
        return;
    }
    Ask(Query::Strength, FVfoMode ? "l currVFO STRENGTH\n" : "l STRENGTH\n");
}

void RigctldLink::RequestCheck() {
    if (VfoUnknown()) {
        FCheckWanted = true;
        return;
    }
    Ask(Query::Check, FVfoMode ? "f currVFO\n" : "f\n");
}

void RigctldLink::Read(LinkInput& input) {
    char buffer[kReadSize];
    const size_t n = Receive(buffer, sizeof buffer);
    for (size_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c != '\n') {
            if (c != '\r' && FLine.size() < kLineLimit)
                FLine.push_back(c);
            continue;
        }
        Answer(FLine, input);
        FLine.clear();
    }
}

// Each line answers the oldest query; a line with no query waiting (left over
// from before) is dropped.
void RigctldLink::Answer(const std::string& line, LinkInput& input) {
    if (FPending.empty())
        return;
    const Query query = FPending.front();
    FPending.pop_front();
    const bool refused = line.compare(0, 5, "RPRT ") == 0;
    long long value = 0;
    switch (query) {
    case Query::VfoMode:
        // "CHKVFO 1" or "1": every query must name the VFO. A rigctld too old
        // to know the command refuses it and wants none.
        FVfoMode = !refused && ParseDecimal(line.substr(line.rfind(' ') + 1), value) && value == 1;
        if (std::exchange(FLevelWanted, false))
            RequestLevel({});
        if (std::exchange(FCheckWanted, false))
            RequestCheck();
        break;
    case Query::Strength:
        if (refused)
            input.lastRefusal = "rigctld answered " + line + " to l STRENGTH.";
        else if (ParseDecimal(line, value))
            input.levels.push_back(LevelOf(value));
        break;
    case Query::Check:
        if (refused)
            input.lastRefusal = "rigctld answered " + line + " to f.";
        else if (!line.empty())
            ++input.checkAnswers;
        break;
    }
}

int RigctldLink::LevelOf(long long dbOverS9) {
    return static_cast<int>(
        std::clamp(kS9Dbm + std::clamp(dbOverS9, -1000LL, 1000LL), -140LL, 359LL));
}
