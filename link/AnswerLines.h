#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The answer lines of a peer that answers each query with one line (rigctld,
// gqrx), cut from the bytes as they come in any pieces. Each line is handed
// over without its line end and without the blanks around it ("  -40.5 \r"
// is "-40.5"). A line longer than kLineLimit is no answer to our queries: it
// is dropped whole, never cut and read in part, but still answers its query.
class AnswerLines {
public:
    static constexpr size_t kLineLimit = 256;

    // Appends every line that bytes end to lines: its text, or nothing for a
    // line too long to hold.
    void Take(std::string_view bytes, std::vector<std::optional<std::string>>& lines);
    // Forgets a line begun: a new connection.
    void Reset();

private:
    std::string FLine;
    bool FTooLong = false;
};
