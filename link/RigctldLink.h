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
class RigctldLink : public QueryLink {
public:
    RigctldLink(std::string name, std::string host, unsigned port);

    void RequestLevel(const std::u16string& command) override;
    void RequestCheck() override;

    // The level in dBm for a STRENGTH answer, within the range a console
    // reply can give (-140 to 359 dBm).
    static int LevelOf(long long dbOverS9);

protected:
    void Connected() override;
    void Answer(int query, const std::string& line, LinkInput& input) override;

private:
    enum Query { VfoMode, Strength, Check };

    // Whether rigctld has yet to say if queries name the VFO; requests made
    // meanwhile wait for its answer.
    bool VfoUnknown() const;

    bool FLevelWanted = false;
    bool FCheckWanted = false;
    bool FVfoMode = false;
};
