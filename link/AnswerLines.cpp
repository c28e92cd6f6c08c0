// Answer lines cut from a byte stream, over-long ones dropped whole.
#include "link/AnswerLines.h"

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r';
}

std::string WithoutBlanksAround(const std::string& line) {
    size_t begin = 0;
    size_t end = line.size();
    while (begin < end && IsBlank(line[begin]))
        ++begin;
    while (end > begin && IsBlank(line[end - 1]))
        --end;
    return line.substr(begin, end - begin);
}

} // namespace

void AnswerLines::Take(std::string_view bytes, std::vector<std::optional<std::string>>& lines) {
    while (!bytes.empty()) {
        const size_t end = bytes.find('\n');
        const std::string_view piece = bytes.substr(0, end);
        // Only the part that still fits is kept; the rest of a long line is
        // looked at no more than to find its end.
        if (!FTooLong && FLine.size() + piece.size() <= kLineLimit)
            FLine.append(piece);
        else
            FTooLong = true;
        if (end == std::string_view::npos)
            return;
        if (FTooLong)
            lines.push_back(std::nullopt);
        else
            lines.push_back(WithoutBlanksAround(FLine));
        Reset();
        bytes.remove_prefix(end + 1);
    }
}

void AnswerLines::Reset() {
    FLine.clear();
    FTooLong = false;
}
