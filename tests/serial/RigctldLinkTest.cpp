// The translation between the meter's console commands and rigctld's
// protocol, without a socket: queries out, answers in, replies out.
#include "serial/RigctldLink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(const std::u16string& text) {
    return std::string(text.begin(), text.end());
}

void Feed(RigctldLink& link, const std::string& bytes) {
    link.Received(bytes.data(), bytes.size());
}

struct StrengthCase {
    long db;
    const char* reply;
};

class StrengthReplies : public ::testing::TestWithParam<StrengthCase> {};

// The meter reads N as N / 2 - 140 dBm; S9 is -73 dBm.
TEST_P(StrengthReplies, CarryMinus73PlusTheValueAsHalfDecibelsAbove140) {
    EXPECT_EQ(Utf8(RigctldLink::StrengthReply(0, GetParam().db)), GetParam().reply);
}

INSTANTIATE_TEST_SUITE_P(
    Table, StrengthReplies,
    ::testing::Values(StrengthCase{-12, "ZZSM0110;"}, StrengthCase{0, "ZZSM0134;"},
                      StrengthCase{60, "ZZSM0254;"}, StrengthCase{-54, "ZZSM0026;"},
                      StrengthCase{-67, "ZZSM0000;"}, StrengthCase{-68, "ZZSM0000;"},
                      StrengthCase{426, "ZZSM0986;"}, StrengthCase{433, "ZZSM0999;"},
                      StrengthCase{2147483647L, "ZZSM0999;"},
                      StrengthCase{-2147483647L, "ZZSM0000;"}));

TEST(StrengthReply, NamesTheReceiver) {
    EXPECT_EQ(Utf8(RigctldLink::StrengthReply(1, -12)), "ZZSM1110;");
}

struct ExchangeCase {
    const char* written; // by the meter
    const char* sent;    // to rigctld
    const char* answer;  // from rigctld
    const char* replies; // to the meter
};

std::ostream& operator<<(std::ostream& out, const ExchangeCase& c) {
    return out << c.written << " / " << c.answer;
}

class Exchanges : public ::testing::TestWithParam<ExchangeCase> {};

TEST_P(Exchanges, TranslateBothWays) {
    const ExchangeCase& c = GetParam();
    RigctldLink link;
    const std::u16string written(c.written, c.written + std::char_traits<char>::length(c.written));
    EXPECT_EQ(link.Translate(written), c.sent);
    Feed(link, c.answer);
    EXPECT_EQ(Utf8(link.TakeReplies()), c.replies);
    EXPECT_FALSE(link.HasReplies());
}

INSTANTIATE_TEST_SUITE_P(
    Table, Exchanges,
    ::testing::Values(ExchangeCase{"ZZSM0;", "l STRENGTH\n", "-12\n", "ZZSM0110;"},
                      // Receiver 2 reads the same level, under its own command.
                      ExchangeCase{"ZZSM1;", "l STRENGTH\n", "-12\n", "ZZSM1110;"},
                      ExchangeCase{"ZZSM0;", "l STRENGTH\n", "+5\r\n", "ZZSM0144;"},
                      ExchangeCase{"ZZMD;", "f\n", "145000000\n", "ZZMD00;"},
                      // An error answer gives no reply, and the next answer still finds its
                      // query.
                      ExchangeCase{"ZZSM0;ZZMD;", "l STRENGTH\nf\n", "RPRT -11\n7\n", "ZZMD00;"},
                      ExchangeCase{"ZZMD;ZZSM0;", "f\nl STRENGTH\n", "RPRT -1\n-12\n", "ZZSM0110;"},
                      ExchangeCase{"ZZSM0;", "l STRENGTH\n", "S9\n", ""},
                      // Lines nobody asked for, and text that is no command of ours.
                      ExchangeCase{"", "", "-12\n", ""},
                      ExchangeCase{"#hello#;FA;ZZSM0", "", "-12\n", ""},
                      ExchangeCase{"ZZSM0;ZZSM0;", "l STRENGTH\nl STRENGTH\n", "-12\n0\n",
                                   "ZZSM0110;ZZSM0134;"}));

TEST(RigctldLink, JoinsCommandsAndAnswersSplitAcrossCalls) {
    RigctldLink link;
    EXPECT_EQ(link.Translate(u"ZZS"), "");
    EXPECT_EQ(link.Translate(u"M0;"), "l STRENGTH\n");
    Feed(link, "-1");
    EXPECT_FALSE(link.HasReplies());
    Feed(link, "2\n");
    char16_t ch = 0;
    std::string taken;
    while (link.TakeChar(ch))
        taken.push_back(static_cast<char>(ch));
    EXPECT_EQ(taken, "ZZSM0110;");
}

// Polling faster than the rig answers must not queue requests without end.
TEST(RigctldLink, SendsNoMoreThanItsCapOfUnansweredQueries) {
    RigctldLink link;
    std::string sent;
    for (size_t i = 0; i < RigctldLink::kMaxPending + 3; ++i)
        sent += link.Translate(u"ZZSM0;");
    EXPECT_EQ(sent.size(), RigctldLink::kMaxPending * std::string("l STRENGTH\n").size());
    Feed(link, "-12\n");
    EXPECT_EQ(link.Translate(u"ZZSM0;"), "l STRENGTH\n");
}

} // namespace
