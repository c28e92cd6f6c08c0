#pragma once

#include "link/CatLink.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// A run of this many received characters without ";" is no reply but noise (a
// wrong baud rate, a line that never ends a reply); see CatReplies::Take.
inline constexpr size_t kReplyBufferLimit = 64;

// The console's replies picked out of the text that comes from it, for the
// links that speak its commands (serial and TCP): "ZZSMn" and three digits
// for the level of the receiver last asked, and the "ZZMD" answer of the
// check. Which of the two is awaited follows the last request.
class CatReplies {
public:
    // overTcp: a console on TCP may send frames of its own (a greeting
    // "#...#;", replies meant for another client), which the check skips.
    explicit CatReplies(bool overTcp) : FOverTcp(overTcp) {}

    // The request text for a level of receiver 1 or 2 ("ZZSM0" or "ZZSM1"),
    // without its ";". From now on its replies are awaited; the request's
    // time stamps the reply that answers it.
    std::u16string LevelRequest(int receiver, int64_t unixMs);
    // The check's query, "ZZMD;". From now on its answer is awaited.
    std::u16string CheckRequest();
    // Forgets a reply begun and the requests not answered: a new connection.
    void Reset();

    // Takes the text that came, one character at a time, into input: levels
    // (each with the time of the request it answers, or nowMs), and the
    // check's verdict.
    void Take(std::u16string_view text, LinkInput& input, int64_t nowMs);

    // The characters held of a reply begun: bounded while levels are awaited.
    const std::u16string& Held() const { return FBuffer; }

    // Level in dBm from characters 6 to 8 of a reply, or kNoReplyLevel.
    static int ParseLevel(std::u16string_view reply);
    static constexpr int kNoReplyLevel = -1000;

private:
    // The buffer already ends with ch; at ";" a level reply is taken.
    void TakeLevelChar(char16_t ch, std::vector<double>& levels);
    // The check's verdict once the buffer holds a "ZZMD" and a ";".
    void JudgeCheck(LinkInput& input);

    bool FOverTcp;
    bool FCheck = false;                // the check's answer is awaited
    std::u16string FCommand = u"ZZSM0"; // the level request awaited
    std::u16string FBuffer;
    std::vector<int64_t> FAsked; // times of the level requests since the last read
};

// The verdict text of a malformed check reply: "Reply Error: $" and the code
// of its fifth character in two upper-case hexadecimal digits, "00" when it
// has none.
std::string ReplyErrorText(std::u16string_view part);
