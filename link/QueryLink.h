#pragma once

#include "link/NetLink.h"

#include <deque>
#include <string>
#include <string_view>

// A network link whose other end answers every query with one line, in the
// order asked: rigctld and gqrx. Queries not yet answered are capped, so that
// polling faster than the other end answers drops requests instead of piling
// them up there.
class QueryLink : public NetLink {
public:
    void Read(LinkInput& input) override;
    bool SpeaksCat() const override { return false; }

    static constexpr size_t kMaxPending = 4;

protected:
    QueryLink(std::string name, std::string host, unsigned port);

    // Sends command (one line with its "\n"), whose answer comes to Answer
    // with query; sends nothing while kMaxPending queries wait.
    void Ask(int query, std::string_view command);
    // The query the next line answers; -1 when none waits.
    int NextAnswered() const { return FPending.empty() ? -1 : FPending.front(); }
    // One answer line, without its line end; query is the one it answers.
    virtual void Answer(int query, const std::string& line, LinkInput& input) = 0;
    // A new connection forgets the last one's unanswered queries and half
    // line. A kind that overrides this calls it first.
    void Connected() override;

private:
    std::deque<int> FPending;
    std::string FLine; // received text since the last newline
};
