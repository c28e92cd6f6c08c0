// Console commands in, rigctld queries out; rigctld answers in, console
// replies out.
#include "serial/RigctldLink.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// A command longer than any the meter writes is noise: dropped, not kept.
constexpr size_t kCommandLimit = 64;
// rigctld's answers to our queries are short lines.
constexpr size_t kLineLimit = 256;

// S9 stands at -73 dBm.
constexpr long kS9Dbm = -73;

// An optionally signed decimal integer with nothing around it but spaces.
bool ParseInteger(const std::string& text, long& value) {
    const char* begin = text.c_str();
    char* end = nullptr;
    value = std::strtol(begin, &end, 10);
    if (end == begin)
        return false;
    while (*end == ' ')
        ++end;
    return *end == '\0';
}

} // namespace

std::string RigctldLink::Translate(std::u16string_view text) {
    std::string out;
    for (const char16_t ch : text) {
        if (ch != u';') {
            if (FCommand.size() < kCommandLimit)
                FCommand.push_back(ch);
            continue;
        }
        const std::u16string command = std::move(FCommand);
        FCommand.clear();
        Query query;
        const char* request;
        if (command == u"ZZSM0") {
            query = Query::Strength0;
            request = "l STRENGTH\n";
        } else if (command == u"ZZSM1") {
            query = Query::Strength1;
            request = "l STRENGTH\n";
        } else if (command == u"ZZMD") {
            query = Query::Mode;
            request = "f\n";
        } else {
            continue;
        }
        if (FPending.size() >= kMaxPending)
            continue;
        FPending.push_back(query);
        out += request;
    }
    return out;
}

void RigctldLink::Received(const char* data, size_t size) {
    for (size_t i = 0; i < size; ++i) {
        const char c = data[i];
        if (c != '\n') {
            if (c != '\r' && FLine.size() < kLineLimit)
                FLine.push_back(c);
            continue;
        }
        Answer(FLine);
        FLine.clear();
    }
}

// Each line answers the oldest query; a line with no query waiting (another
// program's doing, or one left over from before) is dropped.
void RigctldLink::Answer(const std::string& line) {
    if (FPending.empty())
        return;
    const Query query = FPending.front();
    FPending.pop_front();
    if (line.compare(0, 5, "RPRT ") == 0)
        return;
    if (query == Query::Mode) {
        if (!line.empty())
            FReplies += u"ZZMD00;";
        return;
    }
    long value = 0;
    if (ParseInteger(line, value))
        FReplies += StrengthReply(query == Query::Strength0 ? 0 : 1, value);
}

std::u16string RigctldLink::TakeReplies() {
    std::u16string replies;
    replies.swap(FReplies);
    return replies;
}

bool RigctldLink::TakeChar(char16_t& ch) {
    if (FReplies.empty())
        return false;
    ch = FReplies.front();
    FReplies.erase(0, 1);
    return true;
}

std::u16string RigctldLink::StrengthReply(int rx, long dbOverS9) {
    // Clamped before the arithmetic, so no answer can overflow it.
    const long db = std::clamp(dbOverS9, -1000L, 1000L);
    const long code = std::clamp((kS9Dbm + db + 140) * 2, 0L, 999L);
    char text[16];
    std::snprintf(text, sizeof text, "ZZSM%d%03ld;", rx == 1 ? 1 : 0, code);
    return std::u16string(text, text + std::char_traits<char>::length(text));
}
