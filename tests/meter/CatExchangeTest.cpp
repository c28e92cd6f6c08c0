// The CAT exchange: requests on the wire, replies written by the console
// program's end of a pseudo-terminal and taken by the meter, and the replies
// picked out of the console's text with the times of their requests.
#include "core/SmeterCore.h"
#include "link/CatReplies.h"
#include "tests/support/PtyPair.h"
#include "tests/support/QuietCore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Each byte as the character with the same code, as the meter receives it.
std::u16string Chars(const std::string& bytes) {
    std::u16string text;
    for (unsigned char byte : bytes)
        text.push_back(static_cast<char16_t>(byte));
    return text;
}

// Noise as a line at a wrong baud rate gives it: every byte value but ";".
std::string Noise(size_t count) {
    std::string bytes;
    for (size_t i = 0; bytes.size() < count; ++i) {
        const char byte = static_cast<char>((i * 37 + 11) % 256);
        if (byte != ';')
            bytes.push_back(byte);
    }
    return bytes;
}

// Smoothing is on with a step too wide ever to limit a level, so FLastLevel
// shows each level handed to SetLevel; every repaint records it.
class RecordingMeter : public QuietCore {
public:
    RecordingMeter() {
        FAvgOn = true;
        FAvgStep = 1000;
    }
    std::vector<int> levels;
    std::vector<double> angles;

protected:
    void RepaintMeter() override {
        levels.push_back(FLastLevel);
        angles.push_back(FNeedleAngle);
    }
};

// The meter with its port open on the slave side of a pty; the test writes as
// the console program on the master side.
class MeterOnPty {
public:
    MeterOnPty() {
        meter.FPort = std::make_unique<TPortaSeriale>();
        open = pty.ok() && meter.LinkFor(pty.slavePath()).Begin();
    }
    ~MeterOnPty() { meter.CloseCatPort(); }

    size_t Waiting() const { return bytesWaiting(pty.slave()); }

    // Writes the bytes and, once all of them wait at the meter, reads once
    // with ReadReply.
    void ReadTick(const std::string& bytes) {
        ASSERT_TRUE(pty.write(bytes));
        ASSERT_TRUE(waitForBytes(pty.slave(), bytes.size(), 5000ms))
            << "only " << Waiting() << " of " << bytes.size() << " bytes arrived";
        meter.ReadReply();
        EXPECT_EQ(Waiting(), 0u) << "the read left bytes waiting";
    }

    PtyPair pty;
    RecordingMeter meter;
    bool open = false;
};

TEST(CatExchange, ParseLevelReadsCharactersSixToEight) {
    constexpr int kNone = CatReplies::kNoReplyLevel;
    struct {
        std::u16string reply;
        int level;
    } const rows[] = {
        {u"ZZSM0000;", -140},
        {u"ZZSM0134;", -73},
        {u"ZZSM0135;", -73},
        {u"ZZSM0174;", -53},
        {u"ZZSM0254;", -13},
        {u"ZZSM0999;", 359},
        {u"ZZSM01234;", -79}, // the fourth digit is ignored
        {u"ZZSM0 12;", -134},
        {u"ZZSM0  7;", -137},
        {u"ZZSM0+12;", -134},
        {u"ZZSM0-99;", -189}, // -99 / 2 is -49: toward zero, not down
        {u"ZZSM0 -3;", -141},
        {u"ZZSM0-01;", -140},
        {u"ZZSM0;", kNone},
        {u"ZZSM012;", kNone},
        {u"ZZSM0   ;", kNone},
        {u"ZZSM0 +;", kNone},
        {u"ZZSM0+-1;", kNone},
        {u"ZZSM0- 1;", kNone},
        {u"ZZSM01 2;", kNone},
        {u"ZZSM0ZZS;", kNone},
        {u"ZZSM0\u00b2\u00b3\u00b9;", kNone},
        {u"ZZSM0", kNone},
        {u"", kNone},
    };
    for (const auto& row : rows)
        EXPECT_EQ(CatReplies::ParseLevel(row.reply), row.level)
            << std::string(row.reply.begin(), row.reply.end());
}

TEST(CatExchange, RequestsGoOutOnTheWire) {
    MeterOnPty link;
    ASSERT_TRUE(link.open);

    link.meter.SendRequest();
    EXPECT_EQ(link.pty.read(6, 5000ms), "ZZSM0;");
    link.meter.FRequestReceiver = 2;
    link.meter.SendRequest();
    EXPECT_EQ(link.pty.read(6, 5000ms), "ZZSM1;");
    link.meter.SendModeQuery();
    EXPECT_EQ(link.pty.read(10, 5000ms), "ZZMD;ZZMD;");
}

TEST(CatExchange, S9ReplyGivesMinus73DbmAndItsAngle) {
    MeterOnPty link;
    ASSERT_TRUE(link.open);
    link.meter.FAvgOn = false;

    link.ReadTick("ZZSM0134;");
    ASSERT_EQ(link.meter.angles.size(), 1u);
    EXPECT_NEAR(link.meter.FNeedleAngle / kPi, 0.478114, 5e-7);
}

struct StreamCase {
    const char* name;
    std::vector<std::string> drains; // what the console program writes before each drain
    std::vector<int> levels;         // handed to SetLevel, in order
    std::string bufferAfter;         // bytes held of a reply begun
    int receiver = 1;
};

TEST(CatExchange, ByteStreamsFromTheConsoleProgram) {
    const std::string reply = "ZZSM0134;";
    const StreamCase cases[] = {
        {"one reply", {reply}, {-73}, ""},
        {"two replies in one drain", {"ZZSM0134;ZZSM0174;"}, {-73, -53}, ""},
        {"reply split across drains", {"ZZSM01", "34;"}, {-73}, ""},
        {"second reply split", {"ZZSM0134;ZZS", "M0254;"}, {-73, -13}, ""},
        {"drain ends inside a reply", {"ZZSM0134;ZZSM0"}, {-73}, "ZZSM0"},
        {"other receiver's reply", {"ZZSM1134;ZZSM0000;"}, {-140}, ""},
        {"receiver 2", {"ZZSM0134;ZZSM1254;"}, {-13}, "", 2},
        {"mode answer", {"ZZMD06;"}, {}, ""},
        {"prefix in lower case", {"zzsm0134;"}, {}, ""},
        {"no digits", {"ZZSM0;"}, {}, ""},
        {"two digits", {"ZZSM012;"}, {}, ""},
        {"four digits use three", {"ZZSM01749;"}, {-53}, ""},
        {"leftover fragment, then full replies", {"ZZSM0", "ZZSM0134;ZZSM0174;"}, {-53}, ""},
        {"blank and two digits", {"ZZSM0 12;"}, {-134}, ""},
        {"minus sign", {"ZZSM0-99;"}, {-189}, ""},
        {"8-bit bytes kept as characters", {reply + "\xb2\xff"}, {-73}, "\xb2\xff"},
        {"garbage in front spoils a reply", {"x" + reply}, {}, ""},
        {"63 characters before ';': still a reply run", {std::string(55, 'x') + reply}, {}, ""},
        {"64 characters before ';': noise", {std::string(56, 'x') + reply}, {-73}, ""},
        {"noise without ';' stays bounded", {Noise(1000)}, {}, Noise(1000).substr(1000 - 64)},
        {"reply right behind noise", {Noise(1000) + reply}, {-73}, ""},
        {"noise over several drains", {Noise(600), Noise(600), reply}, {-73}, ""},
        {"noise, ';', reply", {Noise(1000) + ";ZZSM0174;"}, {-53}, ""},
        {"false start inside noise", {Noise(100) + "ZZSM0xyZZSM0134;"}, {-73}, ""},
        {"other receiver behind noise", {Noise(100) + "ZZSM1134;"}, {}, ""},
        {"no digits behind noise", {Noise(100) + "ZZSM0;" + reply}, {-73}, ""},
    };
    for (const StreamCase& c : cases) {
        SCOPED_TRACE(c.name);
        CatReplies replies(false);
        replies.LevelRequest(c.receiver, 0);
        LinkInput input;
        for (const std::string& bytes : c.drains) {
            replies.Take(Chars(bytes), input, 0);
            EXPECT_LE(replies.Held().size(), kReplyBufferLimit);
        }
        std::vector<int> levels;
        for (const LinkLevel& level : input.levels)
            levels.push_back(static_cast<int>(level.dbm));
        EXPECT_EQ(levels, c.levels);
        EXPECT_EQ(replies.Held(), Chars(c.bufferAfter));
    }
}

// Each level carries the time of the request it answers: the two replies
// read together at the start of polling were asked 20 ms apart. A reply lost
// on the way shifts no later time; a reply to no known request (one left in
// the port from before) takes the oldest known time, or the time it came when
// none is known: times never go back.
TEST(CatExchange, EachLevelCarriesTheTimeOfItsRequest) {
    struct {
        const char* name;
        std::vector<int64_t> asked;
        const char* replies;
        std::vector<int64_t> times;
    } const rows[] = {
        {"two requests, two replies", {1000, 1020}, "ZZSM0134;ZZSM0174;", {1000, 1020}},
        {"the first reply lost", {1000, 1020}, "ZZSM0174;", {1020}},
        {"one reply too many", {1000}, "ZZSM0134;ZZSM0174;", {1000, 1000}},
        {"nothing asked", {}, "ZZSM0134;", {5000}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        CatReplies replies(false);
        for (const int64_t at : row.asked)
            replies.LevelRequest(1, at);
        LinkInput input;
        replies.Take(Chars(row.replies), input, 5000);
        std::vector<int64_t> times;
        for (const LinkLevel& level : input.levels)
            times.push_back(level.unixMs);
        EXPECT_EQ(times, row.times);

        // Those requests are answered: the next reply takes the next time.
        replies.LevelRequest(1, 6000);
        LinkInput next;
        replies.Take(u"ZZSM0134;", next, 7000);
        ASSERT_EQ(next.levels.size(), 1u);
        EXPECT_EQ(next.levels[0].unixMs, 6000);
    }
}

// The check's answer: "ZZMD" up to the first ";"; a ";" before any "ZZMD" is
// a malformed reply. Over TCP whole frames before the answer are skipped.
TEST(CatExchange, TheCheckJudgesTheModeAnswer) {
    struct {
        bool overTcp;
        std::vector<std::string> arrivals;
        int answers;
        const char* refusal;
    } const rows[] = {
        {false, {"ZZMD06;"}, 1, ""},
        {false, {"ZZM", "D06;"}, 1, ""},
        {false, {"xZZMD06;"}, 1, ""},
        {false, {"ZZMD06"}, 0, ""},
        {false, {"ZZSM0134;ZZMD06;"}, 0, "Reply Error: $00"},
        {false, {"ZZSM0134;"}, 0, ""},
        {true, {"#greeting#;ZZSM0134;ZZMD06;"}, 1, ""},
        {true, {"#greeting#;", "ZZMD06;"}, 1, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.arrivals.front());
        CatReplies replies(row.overTcp);
        replies.LevelRequest(1, 0);
        EXPECT_EQ(replies.CheckRequest(), u"ZZMD;");
        LinkInput input;
        for (const std::string& bytes : row.arrivals)
            replies.Take(Chars(bytes), input, 0);
        EXPECT_EQ(input.checkAnswers, row.answers);
        EXPECT_EQ(input.checkRefusal, row.refusal);
        EXPECT_TRUE(input.levels.empty());
    }
}

// A console program that answers in a flood (or a line that delivers many
// replies at once) must not cost a repaint per reply: every reply still goes
// through the smoothing, in order, and the needle is drawn once per read with
// the last state.
TEST(CatExchange, RepliesOfOneReadThroughTheSmoothingInOrderWithOneRepaint) {
    MeterOnPty link;
    ASSERT_TRUE(link.open);
    link.meter.FAvgStep = 1; // a rise of at most 4 dB and a fall of 1 dB per reply
    std::string flood;
    int expected = kNoLevel;
    for (int i = 0; i < 200; ++i) {
        const int n = i % 2 ? 254 : 0; // -13 dBm and -140 dBm by turns
        flood += "ZZSM0" + std::string(n ? "254" : "000") + ";";
        const int level = n / 2 - 140;
        if (expected == kNoLevel)
            expected = level;
        else
            expected =
                level > expected ? std::min(level, expected + 4) : std::max(level, expected - 1);
    }

    link.ReadTick(flood);

    EXPECT_EQ(link.meter.levels, std::vector<int>{expected});
    EXPECT_EQ(link.meter.angles, std::vector<double>{AngleForLevel(expected)});
    EXPECT_EQ(link.meter.FNeedleAngle, AngleForLevel(expected));

    // A read that brings no reply draws nothing.
    link.ReadTick("ZZSM0");
    EXPECT_EQ(link.meter.levels.size(), 1u);
}

TEST(CatExchange, DrainEndsOnAGoneOrMissingPort) {
    MeterOnPty link;
    ASSERT_TRUE(link.open);
    link.ReadTick("ZZSM0");

    link.pty.closeMaster();
    link.meter.ReadReply();
    link.meter.CloseCatPort();
    link.meter.ReadReply();
    EXPECT_TRUE(link.meter.levels.empty());
}

} // namespace
