// TCI text: bytes from the console cut into commands, and what each command
// says, in every form consoles send.
#include "link/TciText.h"

#include <gtest/gtest.h>

#include <cctype>

#include <string>
#include <vector>

namespace {

using Commands = std::vector<std::string>;

// One run of the splitter: the frames are fed in order to a single splitter, and the commands
// expected from all of them together; what names the case.
struct SplitCase {
    const char* what;
    std::vector<std::string> frames;
    Commands commands;
};

class TciSplit : public testing::TestWithParam<SplitCase> {};

// A single splitter takes every frame, so bytes left after a frame's last ';' are joined with the
// next frame's bytes. Each Feed's commands are moved into one list in the order they came out.
TEST_P(TciSplit, CutsCommands) {
    TciSplitter splitter;
    Commands commands;
    for (const std::string& frame : GetParam().frames)
        for (std::string& command : splitter.Feed(frame))
            commands.push_back(std::move(command));
    EXPECT_EQ(commands, GetParam().commands);
}

// These two strings sit on either side of TciSplitter::kMaxCommand. The longest is returned as a
// command, while one byte more is dropped up to its ';', even across frames.
const std::string kLong(TciSplitter::kMaxCommand + 1, 'x');
const std::string kLongest(TciSplitter::kMaxCommand, 'y');

// "unfinished stays" gives only "ready", because "vfo:0,0,14" has no ';' yet. ";;ready;" shows
// that empty commands are handed back, not skipped.
INSTANTIATE_TEST_SUITE_P(
    Frames, TciSplit,
    testing::Values(
        SplitCase{"one", {"ready;"}, {"ready"}},
        SplitCase{"several in a frame",
                  {"protocol:esdr,2.0;device:SunSDR2PRO;trx_count:2;ready;"},
                  {"protocol:esdr,2.0", "device:SunSDR2PRO", "trx_count:2", "ready"}},
        SplitCase{"one across frames", {"rx_smet", "er:0,0,-7", "3.5;"}, {"rx_smeter:0,0,-73.5"}},
        SplitCase{"unfinished stays", {"ready;vfo:0,0,14"}, {"ready"}},
        SplitCase{"overlong dropped to its end", {kLong + ";ready;"}, {"ready"}},
        SplitCase{"overlong across frames", {kLong, "more", "tail;ready;"}, {"ready"}},
        SplitCase{"longest kept", {kLongest + ";"}, {kLongest}},
        SplitCase{"empty commands", {";;ready;"}, {"", "", "ready"}}),
    [](const testing::TestParamInfo<SplitCase>& info) {
        // A test name may hold only letters, digits and underscores, so every other character of
        // what becomes '_'. For example, "several in a frame" gives "several_in_a_frame".
        std::string name;
        for (const char* c = info.param.what; *c; ++c)
            name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
        return name;
    });

// The fields trx, channel and dbm are compared only for a Level. device is always compared, and it
// defaults to empty, so every other case also checks that no device name was set.
struct ParseCase {
    const char* command;
    TciMessage::Kind kind;
    int trx = 0;
    int channel = 0;
    double dbm = 0;
    std::string device = {};
};

class TciParse : public testing::TestWithParam<ParseCase> {};

TEST_P(TciParse, Reads) {
    const ParseCase& want = GetParam();
    const TciMessage got = ParseTciCommand(want.command);
    EXPECT_EQ(got.kind, want.kind);
    if (want.kind == TciMessage::Level) {
        EXPECT_EQ(got.trx, want.trx);
        EXPECT_EQ(got.channel, want.channel);
        EXPECT_DOUBLE_EQ(got.dbm, want.dbm);
    }
    EXPECT_EQ(got.device, want.device);
}

// Command names match in any case, and spaces or CR LF around the command are ignored. rx_sensors
// has no channel field, so channel 0 is expected. rx_channel_sensors_ex takes its first value. A
// missing value, trailing junk, a negative or non-numeric index, or nan gives Other.
INSTANTIATE_TEST_SUITE_P(
    Commands, TciParse,
    testing::Values(ParseCase{"ready", TciMessage::Ready}, ParseCase{"READY", TciMessage::Ready},
                    ParseCase{" ready\r\n", TciMessage::Ready},
                    ParseCase{"ready:1", TciMessage::Other},
                    ParseCase{"device:SunSDR2PRO", TciMessage::Device, 0, 0, 0, "SunSDR2PRO"},
                    ParseCase{"rx_channel_sensors:0,0,-95.5", TciMessage::Level, 0, 0, -95.5},
                    ParseCase{"RX_CHANNEL_SENSORS:1,0,-60", TciMessage::Level, 1, 0, -60},
                    ParseCase{"rx_channel_sensors_ex:1,1,-73.25,-90.0,-110.4", TciMessage::Level, 1,
                              1, -73.25},
                    ParseCase{"rx_sensors:1,-101.7", TciMessage::Level, 1, 0, -101.7},
                    ParseCase{"Rx_Smeter:0,1,-47", TciMessage::Level, 0, 1, -47},
                    ParseCase{"rx_smeter:0,0,+3.0", TciMessage::Level, 0, 0, 3},
                    // Junk and other commands.
                    ParseCase{"rx_smeter:0,0", TciMessage::Other},
                    ParseCase{"rx_smeter:0,0,", TciMessage::Other},
                    ParseCase{"rx_smeter:0,0,-7x", TciMessage::Other},
                    ParseCase{"rx_smeter:-1,0,-70", TciMessage::Other},
                    ParseCase{"rx_smeter:a,0,-70", TciMessage::Other},
                    ParseCase{"rx_smeter:0,0,nan", TciMessage::Other},
                    ParseCase{"rx_channel_sensors:0,-70", TciMessage::Other},
                    ParseCase{"rx_sensors", TciMessage::Other},
                    ParseCase{"vfo:0,0,14074000", TciMessage::Other},
                    ParseCase{"", TciMessage::Other}, ParseCase{"\x01\xff;:", TciMessage::Other}),
    // The case's number and its command's letters and digits, so that a
    // failing case names itself.
    [](const testing::TestParamInfo<ParseCase>& info) {
        // The index keeps names unique and non-empty. Both " ready\r\n" and "ready" keep only
        // "ready", and "" keeps nothing. So case 3, "ready:1", is named "3ready1".
        std::string name = std::to_string(info.index);
        for (const char* c = info.param.command; *c; ++c)
            if (std::isalnum(static_cast<unsigned char>(*c)))
                name += *c;
        return name;
    });

} // namespace
