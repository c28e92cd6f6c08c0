// The one reader of decimal numbers: what it takes and what it turns away.
#include "base/DecimalText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

struct DecimalCase {
    const char* text;
    bool decimal;    // ParseDecimal takes it
    bool digits;     // ParseDigits takes it
    long long value; // when taken
};

std::ostream& operator<<(std::ostream& out, const DecimalCase& c) {
    return out << '"' << c.text << '"';
}

class DecimalTexts : public ::testing::TestWithParam<DecimalCase> {};

// A text turned away leaves the value as it was.
TEST_P(DecimalTexts, ParseAsExpected) {
    const DecimalCase& c = GetParam();
    constexpr long long kUntouched = 4242;
    long long decimal = kUntouched;
    EXPECT_EQ(ParseDecimal(c.text, decimal), c.decimal);
    EXPECT_EQ(decimal, c.decimal ? c.value : kUntouched);
    long long digits = kUntouched;
    EXPECT_EQ(ParseDigits(c.text, digits), c.digits);
    EXPECT_EQ(digits, c.digits ? c.value : kUntouched);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DecimalTexts,
    ::testing::Values(DecimalCase{"0", true, true, 0}, DecimalCase{"4532", true, true, 4532},
                      DecimalCase{"007", true, true, 7},
                      // Signs and leading spaces: the decimal reader only.
                      DecimalCase{"-12", true, false, -12}, DecimalCase{"+5", true, false, 5},
                      DecimalCase{"-0", true, false, 0}, DecimalCase{"  42", true, false, 42},
                      DecimalCase{" -73", true, false, -73},
                      // Nothing, or no digit after the sign.
                      DecimalCase{"", false, false, 0}, DecimalCase{"   ", false, false, 0},
                      DecimalCase{"-", false, false, 0}, DecimalCase{"+", false, false, 0},
                      DecimalCase{" +", false, false, 0},
                      // Anything after the digits, or between sign and digits.
                      DecimalCase{"12 ", false, false, 0}, DecimalCase{"12\n", false, false, 0},
                      DecimalCase{"12;", false, false, 0}, DecimalCase{"1x2", false, false, 0},
                      DecimalCase{"- 1", false, false, 0}, DecimalCase{"--1", false, false, 0},
                      DecimalCase{"+-1", false, false, 0}, DecimalCase{"0x10", false, false, 0},
                      DecimalCase{"1.5", false, false, 0}, DecimalCase{"1e3", false, false, 0},
                      DecimalCase{"\t1", false, false, 0}, DecimalCase{"S9", false, false, 0},
                      DecimalCase{"RPRT -1", false, false, 0},
                      // The bound: twelve nines, and not one more.
                      DecimalCase{"999999999999", true, true, 999999999999LL},
                      DecimalCase{"-999999999999", true, false, -999999999999LL},
                      DecimalCase{"000000000000999999999999", true, true, 999999999999LL},
                      DecimalCase{"1000000000000", false, false, 0},
                      DecimalCase{"-1000000000000", false, false, 0},
                      DecimalCase{"99999999999999999999999", false, false, 0},
                      DecimalCase{"9223372036854775808", false, false, 0}));

// Text cut out of a longer one reads only its own characters.
TEST(DecimalText, ReadsOnlyTheViewGiven) {
    const std::string line = "1234;";
    long long value = 0;
    ASSERT_TRUE(ParseDecimal(std::string_view(line).substr(0, 2), value));
    EXPECT_EQ(value, 12);
    ASSERT_TRUE(ParseDigits(std::string_view(line).substr(1, 3), value));
    EXPECT_EQ(value, 234);
}

} // namespace
