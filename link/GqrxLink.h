#pragma once

#include "link/QueryLink.h"

// gqrx's remote control ("gqrx:HOST[:PORT]"), a small part of rigctld's
// protocol. A level request asks "l STRENGTH", which gqrx answers with its
// signal level in dBFS ("-40.3"); that number is handed over as the level,
// and the calibration setting makes dBm of it. The check asks the frequency
// ("f"), which gqrx always knows. Receiver 2 reads the same level: gqrx has
// one receiver.
//
// While its receiver is stopped gqrx answers about -200 dBFS, far below any
// signal: such answers give no level, so the needle rests as for a silent
// console, whatever the calibration.
class GqrxLink : public QueryLink {
public:
    GqrxLink(std::string name, std::string host, unsigned port);

    void RequestLevel(const std::u16string& command) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;

    // Answers at or below this many dBFS mean the receiver is stopped.
    static constexpr double kStoppedDbfs = -150.0;

protected:
    void Connected() override;
    void Answer(int query, const std::string& line, LinkInput& input) override;
    std::string RefusedAdvice() const override;

private:
    enum Query { Strength, Check };

    // A line came on this connection: gqrx has not turned it away.
    bool FAnswered = false;
};
