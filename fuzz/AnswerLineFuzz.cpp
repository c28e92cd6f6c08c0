// Received bytes of a line-query peer (rigctld, gqrx) cut into answer lines
// and read as their levels, the way the links read them.
//
// Input: the stream, fed in pieces whose sizes come from its own bytes (a
// byte below 8 ends a piece), so that lines are split anywhere.
//
// Checked: every line end gives exactly one line; a line handed over fits
// the limit, holds no line end and no blank at either end; a level comes
// only from a line that is a plain number (an optional sign, digits and at
// most one decimal place for gqrx, none for rigctld), never from a part of
// one, and it is finite.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "link/AnswerLines.h"
#include "link/GqrxLink.h"
#include "link/RigctldLink.h"

namespace {

void Check(bool ok, const char* what) {
    if (ok)
        return;
    std::fprintf(stderr, "answer lines: %s\n", what);
    std::abort();
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

// An optional sign, then digits, then (where tenths may come) a "." and one
// digit.
bool PlainNumber(const std::string& line, bool tenths) {
    size_t i = 0;
    if (i < line.size() && (line[i] == '-' || line[i] == '+'))
        ++i;
    const size_t digits = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9')
        ++i;
    if (i == digits)
        return false;
    if (tenths && i + 2 == line.size() && line[i] == '.' && line[i + 1] >= '0' &&
        line[i + 1] <= '9')
        return true;
    return i == line.size();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view stream(reinterpret_cast<const char*>(data), size);
    AnswerLines cutter;
    std::vector<std::optional<std::string>> lines;
    size_t begin = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i < size && data[i] >= 8)
            continue;
        cutter.Take(stream.substr(begin, i + 1 - begin), lines);
        begin = i + 1;
    }
    size_t ends = 0;
    for (const char c : stream)
        ends += c == '\n';
    Check(lines.size() == ends, "not one line for each line end");

    for (const std::optional<std::string>& line : lines) {
        if (!line)
            continue;
        Check(line->size() <= AnswerLines::kLineLimit, "a line over the limit");
        Check(line->find('\n') == std::string::npos, "a line end within a line");
        Check(line->empty() || (!IsBlank(line->front()) && !IsBlank(line->back())),
              "blanks around a line");
        const std::optional<double> gqrx = GqrxLink::LevelAnswer(*line);
        if (gqrx) {
            Check(PlainNumber(*line, true), "a gqrx level from what is no number");
            Check(std::isfinite(*gqrx) && *gqrx > GqrxLink::kStoppedDbfs, "a gqrx level off");
        }
        const std::optional<double> rigctld = RigctldLink::LevelAnswer(*line);
        if (rigctld) {
            Check(PlainNumber(*line, false), "a rigctld level from what is no number");
            Check(std::isfinite(*rigctld), "a rigctld level off");
        }
    }
    return 0;
}
