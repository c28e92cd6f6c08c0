// Level and check queries to rigctld, and its answers as levels.
#include "link/RigctldLink.h"

#include "base/DecimalText.h"

#include <algorithm>
#include <utility>

namespace {

// S9 stands at -73 dBm.
constexpr long long kS9Dbm = -73;

} // namespace

RigctldLink::RigctldLink(std::string name, std::string host, unsigned port)
    : QueryLink(std::move(name), std::move(host), port) {}

void RigctldLink::Connected() {
    QueryLink::Connected();
    FVfoMode = false;
    FLevelWanted = false;
    FCheckWanted = false;
    Ask(VfoMode, "\\chk_vfo\n");
}

bool RigctldLink::VfoUnknown() const {
    return NextAnswered() == VfoMode;
}

void RigctldLink::RequestLevel(const std::u16string&) {
    if (VfoUnknown()) {
        FLevelWanted = true;
        return;
    }
    Ask(Strength, FVfoMode ? "l currVFO STRENGTH\n" : "l STRENGTH\n");
}

void RigctldLink::RequestCheck() {
    if (VfoUnknown()) {
        FCheckWanted = true;
        return;
    }
    Ask(Check, FVfoMode ? "f currVFO\n" : "f\n");
}

void RigctldLink::Answer(int query, const std::string& line, LinkInput& input) {
    const bool refused = line.compare(0, 5, "RPRT ") == 0;
    long long value = 0;
    switch (query) {
    case VfoMode:
        // "CHKVFO 1" or "1": every query must name the VFO. A rigctld too old
        // to know the command refuses it and wants none.
        FVfoMode = !refused && ParseDecimal(line.substr(line.rfind(' ') + 1), value) && value == 1;
        if (std::exchange(FLevelWanted, false))
            RequestLevel({});
        if (std::exchange(FCheckWanted, false))
            RequestCheck();
        break;
    case Strength:
        if (refused)
            input.lastRefusal = "rigctld answered " + line + " to l STRENGTH.";
        else if (ParseDecimal(line, value))
            input.levels.push_back(LevelOf(value));
        break;
    case Check:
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
