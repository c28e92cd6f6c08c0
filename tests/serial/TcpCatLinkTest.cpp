// The console's own commands over TCP: the same bytes as on a serial line,
// and the same replies picked out, against a listener on 127.0.0.1 that the
// test serves itself.
#include "link/TcpCatLink.h"
#include "tests/serial/OpenLink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TcpCatLinkIo = LinkedTo<TcpCatLink>;
using Levels = std::vector<double>;

TEST_F(TcpCatLinkIo, RequestsAreTheConsolesCommands) {
    link->RequestLevel(1);
    link->RequestLevel(2);
    link->RequestCheck();
    EXPECT_EQ(peer->Read(22), "ZZSM0;ZZSM1;ZZMD;ZZMD;");
}

// Greeting frames and replies to other commands give no level.
TEST_F(TcpCatLinkIo, LevelsArePickedOutOfEverythingTheConsoleSends) {
    LinkInput input;
    link->Read(input);
    EXPECT_TRUE(input.levels.empty());

    link->RequestLevel(1);
    ASSERT_TRUE(peer->Write(std::string("#greeting#;ZZFA00014074000;ZZSM0110;\x00\xE9", 38)));
    const LinkInput got = ReadUntil(*link, [](const LinkInput& in) { return !in.levels.empty(); });
    EXPECT_EQ(LevelsOf(got), Levels{-85});
    EXPECT_EQ(got.checkAnswers, 0);
    EXPECT_EQ(Refusal(got), "");
    EXPECT_EQ(got.error, LinkError::None);
}

// A reply split over reads is joined; a flood is read 4096 bytes at a time
// and loses no reply.
TEST_F(TcpCatLinkIo, RepliesSplitOrFloodingComeWhole) {
    link->RequestLevel(1);
    ASSERT_TRUE(peer->Write("ZZSM0"));
    LinkInput input;
    waitFor(
        [&] {
            link->Read(input);
            return false;
        },
        std::chrono::milliseconds(50));
    EXPECT_TRUE(input.levels.empty());
    ASSERT_TRUE(peer->Write("110;"));
    EXPECT_EQ(ReadLevels(*link, 1), Levels{-85});

    std::string flood;
    for (int i = 0; i < 1000; ++i)
        flood += "ZZSM0134;";
    ASSERT_TRUE(peer->Write(flood));
    size_t levels = 0;
    waitFor([&] {
        LinkInput in;
        link->Read(in);
        EXPECT_LE(in.levels.size(), 4096u / 9 + 1);
        levels += in.levels.size();
        return levels >= 1000;
    });
    EXPECT_EQ(levels, 1000u);
}

// The check over TCP skips whole frames before its answer: a greeting is no
// malformed reply.
TEST_F(TcpCatLinkIo, TheCheckSkipsFramesBeforeItsAnswer) {
    link->RequestCheck();
    ASSERT_TRUE(peer->Write("#greeting#;ZZSM0110;ZZMD00;"));
    const LinkInput got = ReadUntil(*link, [](const LinkInput& in) { return in.checkAnswers > 0; });
    EXPECT_EQ(got.checkAnswers, 1);
    EXPECT_EQ(got.checkRefusal, "");
}

} // namespace
