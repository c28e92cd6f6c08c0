// Level and check queries to gqrx's remote control, and its answers.
#include "link/GqrxLink.h"

#include "base/DecimalText.h"

#include <utility>

namespace {

const char* const kInUse = "Another program is using gqrx's remote control; gqrx before 2.17 "
                           "serves one program at a time.";

} // namespace

GqrxLink::GqrxLink(std::string name, std::string host, unsigned port)
    : QueryLink(std::move(name), std::move(host), port) {}

bool GqrxLink::Begin() {
    if (!FYielded)
        return QueryLink::Begin();
    Close();
    Fail(LinkError::InUse, kInUse);
    return false;
}

void GqrxLink::Renew() {
    FYielded = false;
    FDroppedByGqrx = false;
    FTakenBack.reset();
}

OpenState GqrxLink::Progress() {
    const OpenState state = QueryLink::Progress();
    if (state == OpenState::Failed && Error() == LinkError::Refused) {
        // gqrx has quit: no program took it from us.
        FDroppedByGqrx = false;
        FTakenBack.reset();
    }
    return state;
}

void GqrxLink::Connected() {
    QueryLink::Connected();
    FAnswered = false;
    FClosedSeen = false;
    FRunning = true;
    if (std::exchange(FDroppedByGqrx, false))
        FTakenBack = Clock::now();
    else
        FTakenBack.reset();
    AskRunning();
}

void GqrxLink::AskRunning() {
    FRunningAsked = Clock::now();
    Ask(Running, "u DSP\n");
}

void GqrxLink::RequestLevel(int) {
    if (Clock::now() - FRunningAsked >= kRunningEvery)
        AskRunning();
    Ask(Strength, "l STRENGTH\n");
}

void GqrxLink::RequestCheck() {
    Ask(Check, "f\n");
}

void GqrxLink::Read(LinkInput& input) {
    QueryLink::Read(input);
    if (!FClosedSeen && NetLink::Lost()) {
        FClosedSeen = true;
        Closed(input);
    }
}

// gqrx closes a connection from an address it does not allow as soon as it
// has taken it: a connection that ends before any answer is most likely that.
// One that ends after answers was dropped for another client, or gqrx quit.
void GqrxLink::Closed(LinkInput& input) {
    if (!FAnswered) {
        input.error = LinkError::NotAllowed;
        input.errorText = "gqrx closed the connection without an answer: add this computer to "
                          "the allowed hosts in gqrx, Tools > Remote control settings.";
        return;
    }
    if (FTakenBack && Clock::now() - *FTakenBack < kFightWindow) {
        FYielded = true;
        input.error = LinkError::InUse;
        input.errorText = kInUse;
        return;
    }
    FDroppedByGqrx = true;
}

void GqrxLink::Answer(int query, int64_t askedMs, const std::optional<std::string>& line,
                      LinkInput& input) {
    FAnswered = true;
    if (!line)
        return;
    if (line->compare(0, 5, "RPRT ") == 0) {
        if (query == Check) {
            input.checkRefusal = "gqrx answered " + *line + " to f.";
        } else if (query == Strength) {
            input.error = LinkError::LevelRefused;
            input.errorText = "gqrx answered " + *line + " to l STRENGTH.";
        }
        return;
    }
    switch (query) {
    case Running:
        FRunning = *line != "0";
        break;
    case Check: {
        // The frequency, in whole hertz.
        long long hertz = 0;
        if (ParseDecimal(*line, hertz))
            ++input.checkAnswers;
        break;
    }
    case Strength:
        if (const std::optional<double> dbfs = LevelAnswer(*line); dbfs && FRunning)
            input.levels.push_back({*dbfs, askedMs});
        break;
    }
}

// gqrx writes one decimal place.
std::optional<double> GqrxLink::LevelAnswer(const std::string& line) {
    long long tenths = 0;
    if (!ParseTenths(line, tenths))
        return std::nullopt;
    const double dbfs = static_cast<double>(tenths) / 10;
    if (dbfs <= kStoppedDbfs)
        return std::nullopt;
    return dbfs;
}

std::string GqrxLink::RefusedAdvice() const {
    return "gqrx's remote control is off until it is switched on in gqrx: Tools > Remote "
           "control (its port is set in Tools > Remote control settings).";
}
