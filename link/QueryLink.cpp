// One-line queries and their answers, in order.
#include "link/QueryLink.h"

#include <vector>

QueryLink::QueryLink(std::string name, std::string host, unsigned port)
    : NetLink(std::move(name), std::move(host), port) {}

void QueryLink::Connected() {
    FPending.clear();
    FLines.Reset();
    FStopped = false;
}

void QueryLink::Ask(int query, std::string_view command) {
    if (FPending.size() >= kMaxPending)
        return;
    // askedMs goes to Answer with the reply; the steady clock time serves only Overdue's age
    // check.
    FPending.push_back({query, LinkClockMs(), std::chrono::steady_clock::now()});
    Send(command);
}

// Each line answers the oldest query; a line with no query waiting (left
// over from before, or said twice) is dropped.
void QueryLink::Read(LinkInput& input) {
    std::vector<std::optional<std::string>> lines;
    std::string buffer(kReadSize, '\0');
    for (int reads = 0; reads < kReadsPerCall; ++reads) {
        const size_t n = Receive(buffer.data(), buffer.size());
        if (n == 0)
            break;
        FLines.Take(std::string_view(buffer.data(), n), lines);
        for (const std::optional<std::string>& line : lines) {
            // A line CanAnswer rejects is skipped without popping, so the oldest query keeps
            // waiting for a later line.
            if (FPending.empty() || !CanAnswer(FPending.front().query, line))
                continue;
            // Copied before the pop, which would leave a reference to the front dangling.
            const Pending query = FPending.front();
            FPending.pop_front();
            Answer(query.query, query.askedMs, line, input);
        }
        lines.clear();
    }
    // Ages are checked after the reads, so a query answered during this call is no longer pending.
    Overdue();
}

bool QueryLink::Overdue() {
    if (!IsConnected())
        return false;
    while (!FStopped && !FPending.empty() &&
           std::chrono::steady_clock::now() - FPending.front().askedAt >= kAnswerWait) {
        const int query = FPending.front().query;
        FPending.pop_front();
        // Once a kind will not go on, FStopped stays true and Overdue keeps returning it while
        // connected, until Connected clears it.
        FStopped = !GoOnUnanswered(query);
    }
    return FStopped;
}

bool QueryLink::Lost() {
    return NetLink::Lost() || Overdue();
}
