// Level and check queries to rigctld, and its answers as levels.
#include "link/RigctldLink.h"

#include "base/DecimalText.h"

#include <utility>

namespace {

// S9 stands at -73 dBm.
constexpr long long kS9Dbm = -73;

bool Refusal(const std::string& line) {
    return line.compare(0, 5, "RPRT ") == 0;
}

} // namespace

RigctldLink::RigctldLink(std::string name, std::string host, unsigned port)
    : QueryLink(std::move(name), std::move(host), port) {}

void RigctldLink::Connected() {
    QueryLink::Connected();
    FVfoMode = false;
    FCheckWanted = false;
    Ask(VfoMode, "\\chk_vfo\n");
}

bool RigctldLink::VfoUnknown() const {
    return NextAnswered() == VfoMode;
}

void RigctldLink::AskInStep() {
    Ask(InStep, FVfoMode ? "f currVFO\n" : "f\n");
}

void RigctldLink::RequestLevel(int) {
    if (!VfoUnknown())
        Ask(Strength, FVfoMode ? "l currVFO STRENGTH\n" : "l STRENGTH\n");
}

// The frequency answer that brings the answers in step answers a check too.
void RigctldLink::RequestCheck() {
    if (VfoUnknown() || NextAnswered() == InStep)
        FCheckWanted = true;
    else
        Ask(Check, FVfoMode ? "f currVFO\n" : "f\n");
}

bool RigctldLink::CanAnswer(int query, const std::optional<std::string>& line) const {
    if (query != InStep)
        return true;
    long long hertz = 0;
    return line && (Refusal(*line) || (ParseDecimal(*line, hertz) && hertz > 1));
}

void RigctldLink::Answer(int query, int64_t askedMs, const std::optional<std::string>& line,
                         LinkInput& input) {
    const bool refused = line && Refusal(*line);
    long long value = 0;
    switch (query) {
    case VfoMode:
        // "CHKVFO 1" or "1": every query must name the VFO. A rigctld too old
        // to know the command refuses it and wants none.
        FVfoMode = line && !refused && ParseDecimal(line->substr(line->rfind(' ') + 1), value) &&
                   value == 1;
        AskInStep();
        break;
    case InStep:
    case Check:
        if (query == InStep && !std::exchange(FCheckWanted, false))
            break;
        if (refused)
            input.checkRefusal = "rigctld answered " + *line + " to f.";
        else if (line && !line->empty())
            ++input.checkAnswers;
        break;
    case Strength:
        if (refused) {
            input.error = LinkError::LevelRefused;
            input.errorText = "rigctld answered " + *line + " to l STRENGTH.";
        } else if (const std::optional<double> level = line ? LevelAnswer(*line) : std::nullopt) {
            input.levels.push_back({*level, askedMs});
        }
        break;
    }
}

bool RigctldLink::GoOnUnanswered(int query) {
    if (query != VfoMode)
        return false;
    FVfoMode = false;
    AskInStep();
    return true;
}

// Levels no receiver reports are the meter's to refuse, as for every link.
double RigctldLink::LevelOf(long long dbOverS9) {
    return static_cast<double>(dbOverS9) + kS9Dbm;
}

std::optional<double> RigctldLink::LevelAnswer(const std::string& line) {
    long long value = 0;
    if (!ParseDecimal(line, value))
        return std::nullopt;
    return LevelOf(value);
}
