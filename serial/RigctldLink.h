#pragma once

#include "serial/NetLink.h"

#include <deque>

// Hamlib's rigctld network protocol ("rigctld:HOST[:PORT]"). A level request
// asks "l STRENGTH" (dB relative to S9, which stands at -73 dBm) and the
// answer is handed over in dBm; the check asks the frequency ("f"), which
// every rig gives. A rigctld started with --vfo wants the VFO named in every
// query: the link asks "\chk_vfo" first and names currVFO when it must.
// rigctld answers one line a query, or "RPRT -n" for an error. Receiver 2
// reads the same STRENGTH: rigctld has one S-meter level on most rigs and no
// standard way to name a second receiver's.
class RigctldLink : public NetLink {
public:
    RigctldLink(std::string name, std::string host, unsigned port);

    void RequestLevel(const std::u16string& command) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;
    bool SpeaksCat() const override { return false; }

    // Queries sent and not yet answered are capped: polling faster than the
    // rig answers drops requests instead of piling them up in rigctld.
    static constexpr size_t kMaxPending = 4;

    // The level in dBm for a STRENGTH answer, within the range a console
    // reply can give (-140 to 359 dBm).
    static int LevelOf(long long dbOverS9);

protected:
    void Connected() override;

private:
    enum class Query { VfoMode, Strength, Check };

    void Ask(Query query, const char* command);
    void Answer(const std::string& line, LinkInput& input);

    // Whether rigctld has yet to say if queries name the VFO; requests made
    // meanwhile wait for its answer.
    bool VfoUnknown() const;

    std::deque<Query> FPending;
    bool FLevelWanted = false;
    bool FCheckWanted = false;
    std::string FLine; // received text since the last newline
    bool FVfoMode = false;
};
