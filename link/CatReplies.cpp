// The console's replies: the S-meter level of a receiver and the answer to
// the mode query, picked out of what it sends.
#include "link/CatReplies.h"

#include "base/DecimalText.h"

#include <cstdio>

namespace {

// Level requests remembered for their times: two ticks' worth at most are
// sent between reads; more mean replies that never came.
constexpr size_t kAskedKept = 16;

} // namespace

std::u16string CatReplies::LevelRequest(int receiver, int64_t unixMs) {
    const std::u16string command = receiver == 2 ? u"ZZSM1" : u"ZZSM0";
    if (FCheck || command != FCommand)
        FBuffer.clear();
    FCheck = false;
    FCommand = command;
    if (FAsked.size() >= kAskedKept)
        FAsked.erase(FAsked.begin());
    FAsked.push_back(unixMs);
    return command;
}

std::u16string CatReplies::CheckRequest() {
    FCheck = true;
    FBuffer.clear();
    return u"ZZMD;";
}

void CatReplies::Reset() {
    FBuffer.clear();
    FAsked.clear();
}

void CatReplies::Take(std::u16string_view text, LinkInput& input, int64_t nowMs) {
    if (FCheck) {
        FBuffer += text;
        JudgeCheck(input);
        return;
    }
    std::vector<double> levels;
    for (const char16_t ch : text) {
        FBuffer.push_back(ch);
        TakeLevelChar(ch, levels);
    }
    // The replies of one read answer the newest requests, in order; the rest
    // are forgotten: a reply lost on the way must not shift the times of
    // every later one. A reply older than every request whose time is known
    // (one left in the port from before, one that came late) takes the
    // oldest such time, and its arrival's when none is known, so that times
    // never go back.
    const size_t known = FAsked.size();
    for (size_t i = 0; i < levels.size(); ++i) {
        const size_t fromEnd = levels.size() - i;
        const int64_t at = fromEnd <= known ? FAsked[known - fromEnd]
                           : known > 0      ? FAsked.front()
                                            : nowMs;
        input.levels.push_back({levels[i], at});
    }
    if (!levels.empty())
        FAsked.clear();
}

// A reply is the text from one ";" to the next. A run of kReplyBufferLimit or
// more characters without ";" (noise, a wrong baud rate) cannot be one: the
// buffer keeps only its newest kReplyBufferLimit characters, so it stays
// bounded, and at the run's ";" the text is taken from the last start of the
// request in it, so that a reply right behind the noise still counts. Shorter
// runs are taken whole, and garbage in front of a reply spoils that reply.
void CatReplies::TakeLevelChar(char16_t ch, std::vector<double>& levels) {
    if (ch != u';') {
        if (FBuffer.size() > kReplyBufferLimit)
            FBuffer.erase(0, FBuffer.size() - kReplyBufferLimit);
        return;
    }
    if (FBuffer.size() > kReplyBufferLimit) {
        const size_t start = FBuffer.rfind(FCommand);
        FBuffer.erase(0, start == std::u16string::npos ? FBuffer.size() : start);
    }
    if (FBuffer.size() >= FCommand.size() && FBuffer.compare(0, FCommand.size(), FCommand) == 0) {
        const int level = ParseLevel(FBuffer);
        if (level != kNoReplyLevel)
            levels.push_back(level);
    }
    FBuffer.clear();
}

void CatReplies::JudgeCheck(LinkInput& input) {
    if (FOverTcp) {
        // A greeting (#...#;) or a reply meant for another client is no
        // answer to the check: whole frames before a ZZMD one are dropped.
        size_t end = FBuffer.find(u';');
        while (end != std::u16string::npos && FBuffer.compare(0, 4, u"ZZMD") != 0) {
            FBuffer.erase(0, end + 1);
            end = FBuffer.find(u';');
        }
    }
    const size_t semicolon = FBuffer.find(u';');
    const size_t mode = semicolon == std::u16string::npos ? semicolon : FBuffer.find(u"ZZMD");
    if (mode == std::u16string::npos)
        return;
    // From the first "ZZMD" up to the first ";": empty when the ";" came
    // first.
    const std::u16string part =
        semicolon >= mode ? FBuffer.substr(mode, semicolon - mode + 1) : std::u16string();
    if (!part.empty() && part.compare(0, 4, u"ZZMD") == 0)
        ++input.checkAnswers;
    else
        input.checkRefusal = ReplyErrorText(part);
    FBuffer.clear();
}

int CatReplies::ParseLevel(std::u16string_view reply) {
    // Characters 6 to 8, or what there is of them; a short reply brings its ";".
    std::string text;
    for (size_t i = 5; i < reply.size() && i < 8; ++i)
        text.push_back(reply[i] < 128 ? static_cast<char>(reply[i]) : '?');
    long long n = 0;
    if (!ParseDecimal(text, n))
        return kNoReplyLevel;
    // N counts half decibels above -140 dBm; the division truncates toward zero.
    return static_cast<int>(n / 2 - 140);
}

std::string ReplyErrorText(std::u16string_view part) {
    // The verdict comes only when text ending with ";" arrived before the
    // first "ZZMD", and then the part is empty: it shows as code 00.
    const unsigned code = part.size() >= 5 ? static_cast<unsigned>(part[4]) : 0u;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%02X", code);
    return std::string("Reply Error: $") + digits;
}
