#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

// Speaks Hamlib's rigctld network protocol for a handle that the meter drives
// with the console program's commands. The meter writes "ZZSM0;", "ZZSM1;" or
// "ZZMD;"; each becomes one rigctld query, and each answer comes back as the
// reply text the console would have sent, so the meter's parser and the port
// check take it unchanged:
//   ZZSM0; ZZSM1;  ->  "l STRENGTH\n"  answer "-12" (dB relative to S9)
//                      -> "ZZSM0110;": level = -73 + answer dBm, written as
//                         (level + 140) * 2 in three digits, 000 to 999
//   ZZMD;          ->  "f\n" (the frequency, which every rig gives)
//                      -> "ZZMD00;" for any answer but an error
// rigctld answers one line a query, or "RPRT -n" for an error, which gives
// no reply. Receiver 2 ("ZZSM1;") reads the same STRENGTH as receiver 1:
// rigctld has one S-meter level on most rigs and no standard way to name a
// second receiver's. Other text written is ignored.
class RigctldLink {
public:
    // Takes the text the meter writes; gives the bytes to send to rigctld.
    std::string Translate(std::u16string_view text);
    // Takes bytes received from rigctld.
    void Received(const char* data, size_t size);
    // Whether replies wait for TakeReplies.
    bool HasReplies() const { return !FReplies.empty(); }
    // The replies made so far, in the console's text; leaves none behind.
    std::u16string TakeReplies();
    // The first character of the replies, taken away; false when none waits.
    bool TakeChar(char16_t& ch);

    // The console's reply "ZZSMrNNN;" for receiver rx (0 or 1) and a STRENGTH
    // of dbOverS9.
    static std::u16string StrengthReply(int rx, long dbOverS9);

    // Queries sent and not yet answered are capped: polling faster than the
    // rig answers drops requests instead of piling them up in rigctld.
    static constexpr size_t kMaxPending = 4;

private:
    enum class Query { Strength0, Strength1, Mode };

    void Answer(const std::string& line);

    std::u16string FCommand; // written text since the last ";"
    std::deque<Query> FPending;
    std::string FLine; // received text since the last newline
    std::u16string FReplies;
};
