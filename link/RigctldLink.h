#pragma once

#include "link/QueryLink.h"

// Hamlib's rigctld network protocol ("rigctld:HOST[:PORT]"). A level request
// asks "l STRENGTH" (dB relative to S9, which stands at -73 dBm) and the
// answer is handed over in dBm; the check asks the frequency ("f"), which
// every rig gives. A rigctld started with --vfo wants the VFO named in every
// query: the link asks "\chk_vfo" first and names currVFO when it must.
// rigctld answers one line a query, or "RPRT -n" for an error. Receiver 2
// reads the same STRENGTH: rigctld has one S-meter level on most rigs and no
// standard way to name a second receiver's.
//
// Not every peer answers "\chk_vfo": rigctld stays silent on a long command
// it does not know, and so do older versions and look-alikes. Silence for
// kAnswerWait means no VFO mode. Then, and after an answer, the frequency is
// asked before any level: lines that cannot be a frequency (a late or second
// "\chk_vfo" answer, "0" or "CHKVFO 0") are dropped until its answer has come,
// so that none is taken as a level.
class RigctldLink : public QueryLink {
public:
    RigctldLink(std::string name, std::string host, unsigned port);

    void RequestLevel(int receiver) override;
    void RequestCheck() override;

    // The level in dBm for a STRENGTH answer.
    static double LevelOf(long long dbOverS9);
    // The level in dBm a STRENGTH answer line gives, if any.
    static std::optional<double> LevelAnswer(const std::string& line);

protected:
    void Connected() override;
    bool CanAnswer(int query, const std::optional<std::string>& line) const override;
    void Answer(int query, int64_t askedMs, const std::optional<std::string>& line,
                LinkInput& input) override;
    bool GoOnUnanswered(int query) override;

private:
    enum Query { VfoMode, InStep, Strength, Check };

    // Whether rigctld has yet to say if queries name the VFO; level requests
    // made meanwhile are dropped, a check waits for the frequency answer.
    bool VfoUnknown() const;
    // The frequency query that brings the answers in step.
    void AskInStep();

    bool FCheckWanted = false;
    bool FVfoMode = false;
};
