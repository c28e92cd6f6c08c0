#pragma once

#include "link/QueryLink.h"

#include <chrono>
#include <optional>

// gqrx's remote control ("gqrx:HOST[:PORT]"), a small part of rigctld's
// protocol. A level request asks "l STRENGTH", which gqrx answers with its
// signal level in dBFS ("-40.3"); that number is handed over as the level,
// and the calibration setting makes dBm of it. The check asks the frequency
// ("f"), which gqrx always knows. Receiver 2 reads the same level: gqrx has
// one receiver.
//
// A stopped receiver gives no level, so the needle rests as for a silent
// console: gqrx 2.15 goes on answering the last level it had, so whether the
// receiver runs is asked ("u DSP") at the connect and about once a second; a
// gqrx whose receiver never ran answers about -200 dBFS, far below any
// signal, whatever the calibration.
//
// gqrx before 2.17 serves one program at a time: a client that connects
// drops the one before. Closed by gqrx after it has answered, the link takes
// the connection back once; closed again within kFightWindow of that, it
// leaves gqrx to the other program and says so (InUse), opening no more
// until the user starts again (Renew). A gqrx that quits
// refuses the next connect, which ends this count: it is found again when
// it is back.
class GqrxLink : public QueryLink {
public:
    GqrxLink(std::string name, std::string host, unsigned port);

    bool Begin() override;
    OpenState Progress() override;
    void Renew() override;
    void RequestLevel(int receiver) override;
    void RequestCheck() override;
    void Read(LinkInput& input) override;

    // Answers at or below this many dBFS mean the receiver never ran.
    static constexpr double kStoppedDbfs = -150.0;
    static constexpr std::chrono::milliseconds kRunningEvery{1000};
    static constexpr std::chrono::seconds kFightWindow{10};
    // The level in dBFS a level answer line gives, if any.
    static std::optional<double> LevelAnswer(const std::string& line);

protected:
    void Connected() override;
    void Answer(int query, int64_t askedMs, const std::optional<std::string>& line,
                LinkInput& input) override;
    std::string RefusedAdvice() const override;

private:
    enum Query { Strength, Check, Running };
    using Clock = std::chrono::steady_clock;

    void AskRunning();
    // This connection's end, seen once: turned away, or dropped by gqrx.
    void Closed(LinkInput& input);

    // A line came on this connection: gqrx has not turned it away.
    bool FAnswered = false;
    bool FClosedSeen = false;
    // The receiver runs, as gqrx last said (a gqrx that does not know the
    // question is taken as running).
    bool FRunning = true;
    Clock::time_point FRunningAsked;
    // The last connection was closed by gqrx after it had answered.
    bool FDroppedByGqrx = false;
    // When this connection took gqrx back after such a drop.
    std::optional<Clock::time_point> FTakenBack;
    bool FYielded = false;
};
