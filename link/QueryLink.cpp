// One-line queries and their answers, in order.
#include "link/QueryLink.h"

namespace {

// Answers to our queries are short lines; a longer one keeps its start.
constexpr size_t kLineLimit = 256;
constexpr size_t kReadSize = 4096;

} // namespace

QueryLink::QueryLink(std::string name, std::string host, unsigned port)
    : NetLink(std::move(name), std::move(host), port) {}

void QueryLink::Connected() {
    FPending.clear();
    FLine.clear();
}

void QueryLink::Ask(int query, std::string_view command) {
    if (FPending.size() >= kMaxPending)
        return;
    FPending.push_back(query);
    Send(command);
}

// Each line answers the oldest query; a line with no query waiting (left
// over from before) is dropped.
void QueryLink::Read(LinkInput& input) {
    char buffer[kReadSize];
    const size_t n = Receive(buffer, sizeof buffer);
    for (size_t i = 0; i < n; ++i) {
        const char c = buffer[i];
        if (c != '\n') {
            if (c != '\r' && FLine.size() < kLineLimit)
                FLine.push_back(c);
            continue;
        }
        if (!FPending.empty()) {
            const int query = FPending.front();
            FPending.pop_front();
            Answer(query, FLine, input);
        }
        FLine.clear();
    }
}
