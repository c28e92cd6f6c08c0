#pragma once

#include "link/AnswerLines.h"
#include "link/NetLink.h"

#include <chrono>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

// A network link whose other end answers every query with one line, in the
// order asked: rigctld and gqrx. Queries not yet answered are capped, so that
// polling faster than the other end answers drops requests instead of piling
// them up there. A query left unanswered for kAnswerWait is no reply, as a
// silent console's: unless its kind goes on without the answer, the link is
// then lost, and the next connection starts afresh.
class QueryLink : public NetLink {
public:
    void Read(LinkInput& input) override;
    bool Lost() override;

    static constexpr size_t kMaxPending = 4;
    static constexpr std::chrono::milliseconds kAnswerWait{1000};
    // Reads of what is waiting per Read, each of kReadSize bytes: a flood of
    // text (a line of megabytes) is drained within a few ticks.
    static constexpr size_t kReadSize = 16 * 1024;
    static constexpr int kReadsPerCall = 64;

protected:
    QueryLink(std::string name, std::string host, unsigned port);

    // Sends command (one line with its "\n"), whose answer comes to Answer
    // with query and the time it was asked; sends nothing while kMaxPending
    // queries wait.
    void Ask(int query, std::string_view command);
    // The query the next line answers; -1 when none waits.
    int NextAnswered() const { return FPending.empty() ? -1 : FPending.front().query; }
    // Whether line can be the answer to query; a line that cannot is left
    // over from before and dropped, and the query still waits.
    virtual bool CanAnswer(int /*query*/, const std::optional<std::string>& /*line*/) const {
        return true;
    }
    // One answer line, without its line end and the blanks around it, or
    // nothing for a line too long to be an answer; query is the one it
    // answers, askedMs when it was asked (LinkClockMs).
    virtual void Answer(int query, int64_t askedMs, const std::optional<std::string>& line,
                        LinkInput& input) = 0;
    // Query got no answer within kAnswerWait. True when the kind goes on
    // without it (the query is then dropped); false: the other end has
    // stopped answering, and the link is lost.
    virtual bool GoOnUnanswered(int /*query*/) { return false; }
    // A new connection forgets the last one's unanswered queries and half
    // line. A kind that overrides this calls it first.
    void Connected() override;

private:
    // Looks at the oldest query's age; true when an overdue one stops the
    // link.
    bool Overdue();

    struct Pending {
        int query;
        int64_t askedMs;
        std::chrono::steady_clock::time_point askedAt;
    };
    std::deque<Pending> FPending;
    AnswerLines FLines;
    bool FStopped = false; // a query went unanswered
};
