// The console's own commands over TCP: the same bytes as on a serial line,
// both ways, against a listener on 127.0.0.1 that the test serves itself.
#include "link/TcpCatLink.h"
#include "tests/serial/OpenLink.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using TcpCatLinkIo = LinkedTo<TcpCatLink>;

TEST_F(TcpCatLinkIo, RequestsAreTheConsolesCommandsInTheLow8BitsOfEachCharacter) {
    EXPECT_TRUE(link->SpeaksCat());
    link->RequestLevel(u"ZZSM0");
    link->RequestLevel(u"ZZSM1");
    link->RequestCheck();
    link->RequestLevel(std::u16string{u'\u20AC', u'\0', u'\n', u'\r'});
    EXPECT_EQ(peer->Read(22), std::string("ZZSM0;ZZSM1;ZZMD;\xAC\x00\x0A\x0D;", 22));
}

// Greeting frames and other clients' replies pass as they are: picking the
// reply out is the meter's work.
TEST_F(TcpCatLinkIo, ReadGivesEveryByteAsACharacterAndNoLevels) {
    LinkInput input;
    link->Read(input);
    EXPECT_EQ(input.text, u"");

    const std::string sent("#greeting#;ZZFA00014074000;ZZSM0110;\x00\xE9", 38);
    ASSERT_TRUE(peer->Write(sent));
    const LinkInput got =
        ReadUntil(*link, [&](const LinkInput& in) { return in.text.size() >= sent.size(); });
    EXPECT_EQ(Bytes(got.text), sent);
    EXPECT_EQ(got.text.back(), u'\u00E9');
    EXPECT_TRUE(got.levels.empty());
    EXPECT_EQ(got.checkAnswers, 0);
    EXPECT_EQ(got.lastRefusal, "");
}

TEST_F(TcpCatLinkIo, OneReadMovesAtMost4096BytesAndLosesNone) {
    std::string sent;
    for (int i = 0; i < 9000; ++i)
        sent.push_back(static_cast<char>(i % 251));
    ASSERT_TRUE(peer->Write(sent));
    std::string all;
    waitFor([&] {
        LinkInput input;
        link->Read(input);
        EXPECT_LE(input.text.size(), 4096u);
        all += Bytes(input.text);
        return all.size() >= sent.size();
    });
    EXPECT_EQ(all, sent);
}

// Read appends: what the caller holds already stays in front.
TEST_F(TcpCatLinkIo, ReadAppendsToTheInputGiven) {
    ASSERT_TRUE(peer->Write("0110;"));
    LinkInput input;
    input.text = u"ZZSM";
    waitFor([&] {
        link->Read(input);
        return input.text.size() >= 9;
    });
    EXPECT_EQ(input.text, u"ZZSM0110;");
}

} // namespace
