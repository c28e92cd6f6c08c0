// Byte traffic of TPortaSeriale on real pseudo-terminals: the test plays the
// console program on the master side, the port object opens the slave.
#include "link/PortaSeriale.h"
#include "tests/support/PtyPair.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

class PortaSerialeIo : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(pty.ok());
        ASSERT_TRUE(port.Open(pty.slavePath(), handle));
        ASSERT_NE(handle, INVALID_HANDLE_VALUE);
    }
    void TearDown() override { port.Close(handle); }

    // Waits until the slave side has count bytes in its input queue.
    bool waitWaiting(size_t count) { return waitForBytes(handle, count); }

    PtyPair pty;
    TPortaSeriale port;
    PortHandle handle = INVALID_HANDLE_VALUE;
};

TEST_F(PortaSerialeIo, WriteTextSendsTheRequestBytesExactly) {
    port.WriteText(handle, u"ZZSM0;");
    EXPECT_EQ(pty.read(6), std::string("\x5A\x5A\x53\x4D\x30\x3B", 6));
    EXPECT_EQ(pty.drain(), ""); // nothing added: no CR/LF translation, no echo
}

TEST_F(PortaSerialeIo, WriteTextSendsTheLow8BitsOfEachCharacter) {
    port.WriteText(handle, std::u16string{u'\u20AC', u'\u00E9', u'\0', u'\n', u'\r', u'\u0141'});
    EXPECT_EQ(pty.read(6), std::string("\xAC\xE9\x00\x0A\x0D\x41", 6));
}

TEST_F(PortaSerialeIo, ReadTextGivesEveryWaitingByteAsACharacter) {
    std::u16string text = u"stale";
    port.ReadText(handle, text);
    EXPECT_EQ(text, u"");

    ASSERT_TRUE(pty.write(std::string("\x5A\x00\xE9", 3)));
    ASSERT_TRUE(waitWaiting(3));
    port.ReadText(handle, text);
    EXPECT_EQ(text, (std::u16string{u'Z', u'\0', u'\u00E9'}));

    port.ReadText(handle, text);
    EXPECT_EQ(text, u"");
}

TEST_F(PortaSerialeIo, ReadByteTakesOneByteAtATime) {
    bool got = true;
    EXPECT_EQ(port.ReadByte(handle, got), 0);
    EXPECT_FALSE(got);

    // A reply without a newline must be readable at once: the port is raw.
    ASSERT_TRUE(pty.write(std::string("ZZSM0134;\x00\xE9", 11)));
    ASSERT_TRUE(waitWaiting(11));
    std::string bytes;
    for (;;) {
        const uint8_t b = port.ReadByte(handle, got);
        if (!got)
            break;
        bytes.push_back(static_cast<char>(b));
    }
    EXPECT_EQ(bytes, std::string("ZZSM0134;\x00\xE9", 11));
    EXPECT_EQ(port.ReadByte(handle, got), 0);
    EXPECT_FALSE(got);
}

TEST_F(PortaSerialeIo, ReadTextMovesAtMost4096BytesAndLosesNone) {
    std::string sent;
    for (int i = 0; i < 5000; ++i)
        sent.push_back(static_cast<char>(i % 251));
    ASSERT_TRUE(pty.write(sent));
    std::u16string all;
    size_t largest = 0;
    EXPECT_TRUE(waitFor(
        [&] {
            std::u16string part;
            port.ReadText(handle, part);
            largest = std::max(largest, part.size());
            all += part;
            return all.size() >= sent.size();
        },
        std::chrono::seconds(5)));
    EXPECT_LE(largest, 4096u);
    ASSERT_EQ(all.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i)
        ASSERT_EQ(all[i], static_cast<unsigned char>(sent[i])) << "byte " << i;
}

TEST_F(PortaSerialeIo, RequestAndReplyRoundTrip) {
    port.WriteText(handle, u"ZZSM0;");
    ASSERT_EQ(pty.read(6), "ZZSM0;");
    ASSERT_TRUE(pty.write("ZZSM0134;"));
    ASSERT_TRUE(waitWaiting(9));
    std::u16string reply;
    port.ReadText(handle, reply);
    EXPECT_EQ(reply, u"ZZSM0134;");
}

// The console program does not read, as a real line does not move while
// hardware flow control holds it: what is still queued must go with Close, or
// a real port's close waits for it to drain. A pty's console side takes in a
// read buffer's worth on its own; the rest stays queued on the port's side,
// where only a flush drops it.
TEST_F(PortaSerialeIo, CloseDropsTheOutputTheConsoleHasNotTaken) {
    std::u16string requests;
    while (requests.size() + 5 <= 4096)
        requests += u"ZZMD;";
    port.WriteText(handle, requests);
    port.WriteText(handle, requests);
    port.Close(handle);
    handle = INVALID_HANDLE_VALUE;

    const std::string sent = std::string(requests.begin(), requests.end()) +
                             std::string(requests.begin(), requests.end());
    const std::string got = pty.drain();
    EXPECT_LT(got.size(), sent.size());
    EXPECT_EQ(got, sent.substr(0, got.size()));
}

TEST_F(PortaSerialeIo, PurgeOutputKeepsThePortUsable) {
    port.WriteText(handle, u"ZZMD;");
    port.PurgeOutput(handle);
    pty.drain();
    port.WriteText(handle, u"ZZSM1;");
    EXPECT_EQ(pty.read(6), "ZZSM1;");
}

} // namespace
