// Level and check queries to gqrx's remote control, and its answers.
#include "link/GqrxLink.h"

#include "base/DecimalText.h"

GqrxLink::GqrxLink(std::string name, std::string host, unsigned port)
    : QueryLink(std::move(name), std::move(host), port) {}

void GqrxLink::Connected() {
    QueryLink::Connected();
    FAnswered = false;
}

void GqrxLink::RequestLevel(const std::u16string&) {
    Ask(Strength, "l STRENGTH\n");
}

void GqrxLink::RequestCheck() {
    Ask(Check, "f\n");
}

// gqrx closes a connection from an address it does not allow as soon as it
// has taken it: a connection that ends before any answer is most likely that.
void GqrxLink::Read(LinkInput& input) {
    QueryLink::Read(input);
    if (!FAnswered && Lost())
        input.lastRefusal = "gqrx closed the connection without an answer: add this computer to "
                            "the allowed hosts in gqrx, Tools > Remote control settings.";
}

void GqrxLink::Answer(int query, const std::string& line, LinkInput& input) {
    FAnswered = true;
    if (line.compare(0, 5, "RPRT ") == 0) {
        input.lastRefusal =
            "gqrx answered " + line + " to " + (query == Strength ? "l STRENGTH." : "f.");
        return;
    }
    // gqrx writes one decimal place; the frequency is in whole hertz.
    long long tenths = 0;
    if (!ParseTenths(line, tenths))
        return;
    if (query == Check) {
        ++input.checkAnswers;
        return;
    }
    const double dbfs = static_cast<double>(tenths) / 10;
    if (dbfs > kStoppedDbfs)
        input.levels.push_back(dbfs);
}

std::string GqrxLink::RefusedAdvice() const {
    return "gqrx's remote control is off until it is switched on in gqrx: Tools > Remote "
           "control (its port is set in Tools > Remote control settings).";
}
