// Answer lines of rigctld and gqrx cut from the bytes as they come: blanks
// around an answer are no part of it, and a line too long to hold is
// dropped whole, never read in part.
#include "link/AnswerLines.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::optional<std::string>>;

Lines Cut(const std::vector<std::string>& pieces) {
    AnswerLines cutter;
    Lines lines;
    for (const std::string& piece : pieces)
        cutter.Take(piece, lines);
    return lines;
}

struct Case {
    const char* what;
    std::vector<std::string> pieces;
    Lines lines;
};

TEST(AnswerLines, CutsLinesAsTheyCome) {
    const std::string limit(AnswerLines::kLineLimit, '7');
    const std::string zeros = "-" + std::string(300, '0') + "40.3";
    const std::vector<Case> cases = {
        {"one", {"-40.3\n"}, {"-40.3"}},
        {"crlf and pieces", {"-4", "0.3\r", "\n14550", "0000\r\n"}, {"-40.3", "145500000"}},
        {"blanks around", {"  -40.5  \n\t-12\t\r\n"}, {"-40.5", "-12"}},
        {"blanks within stay", {"CHKVFO 1\n"}, {"CHKVFO 1"}},
        {"empty", {"\n\r\n"}, {"", ""}},
        {"unended", {"-40.3"}, {}},
        {"at the limit", {limit + "\n"}, {limit}},
        {"over the limit", {limit + "7\n-40.3\n"}, {std::nullopt, "-40.3"}},
        {"zeros before a level", {zeros + "\n-41.0\n"}, {std::nullopt, "-41.0"}},
        {"over the limit in pieces", {limit, "7", "77\n", "f\n"}, {std::nullopt, "f"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Cut(c.pieces), c.lines);
    }
}

// Ten megabytes without a line end cost no more than looking for one, and
// the answer after them is taken.
TEST(AnswerLines, HugeLineIsSkippedAndTheNextTaken) {
    AnswerLines cutter;
    Lines lines;
    const std::string chunk(64 * 1024, '9');
    for (int i = 0; i < 160; ++i)
        cutter.Take(chunk, lines);
    EXPECT_TRUE(lines.empty());
    cutter.Take("9\n-40.3\n", lines);
    EXPECT_EQ(lines, (Lines{std::nullopt, "-40.3"}));
}

TEST(AnswerLines, ResetForgetsTheLineBegun) {
    AnswerLines cutter;
    Lines lines;
    cutter.Take("RPRT", lines);
    cutter.Reset();
    cutter.Take("-40.3\n", lines);
    EXPECT_EQ(lines, (Lines{"-40.3"}));
}

} // namespace
