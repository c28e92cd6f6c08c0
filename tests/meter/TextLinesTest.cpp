#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "meter/TextLines.h"
#include "tests/meter/TempFolder.h"

using Lines = std::vector<std::string>;
using namespace std::string_literals;

namespace {

const Lines kExampleLines = {"ComCat1=COM11;", "ColorBackground=0;", "SmeterTop=20;",
                             "SmeterLeft=20;", "TimerInterval=20;",  "AvgOn=0;",
                             "AvgType=1;",     "AutoSynch=1;"};

struct DecodeCase {
    const char* name;
    std::string bytes;
    Lines lines;
};

void PrintTo(const DecodeCase& c, std::ostream* os) {
    *os << c.name;
}

class DecodeTextLinesTest : public testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeTextLinesTest, SplitsAsRead) {
    EXPECT_EQ(DecodeTextLines(GetParam().bytes), GetParam().lines);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DecodeTextLinesTest,
    testing::Values(DecodeCase{"Empty", "", {}}, DecodeCase{"NoLineEnd", "a", {"a"}},
                    DecodeCase{"LastLineEndStartsNoLine", "a\r\n", {"a"}},
                    DecodeCase{"BlankLineBeforeEndIsALine", "a\r\n\r\n", {"a", ""}},
                    DecodeCase{"LoneLineEnd", "\n", {""}},
                    DecodeCase{"MixedLineEnds", "a\rb\nc\r\nd", {"a", "b", "c", "d"}},
                    DecodeCase{"LfThenCrIsTwoEnds", "a\n\rb", {"a", "", "b"}},
                    DecodeCase{"ZeroEndsText", "a\r\nb\0c\r\nd"s, {"a", "b"}},
                    DecodeCase{"NonUtf8BytesKept", "\xE9t\xE9\xFF\r\n", {"\xE9t\xE9\xFF"}},
                    DecodeCase{"Utf8MarkDropped", "\xEF\xBB\xBFx\r\ny", {"x", "y"}},
                    DecodeCase{"Utf8MarkAlone", "\xEF\xBB\xBF", {}},
                    DecodeCase{"Utf16LeToUtf8",
                               "\xFF\xFE"
                               "a\0\xE9\0\r\0\n\0b\0"s,
                               {"a\xC3\xA9", "b"}},
                    DecodeCase{"Utf16BeToUtf8",
                               "\xFE\xFF"
                               "\0a\0\r\0b"s,
                               {"a", "b"}},
                    DecodeCase{"Utf16SurrogatePair",
                               "\xFF\xFE"
                               "\x3D\xD8\x00\xDE"s,
                               {"\xF0\x9F\x98\x80"}},
                    DecodeCase{"Utf16LoneSurrogate",
                               "\xFF\xFE"
                               "\x3D\xD8"
                               "a\0"s,
                               {"\xEF\xBF\xBD"
                                "a"}},
                    DecodeCase{"Utf16ZeroEndsText",
                               "\xFF\xFE"
                               "a\0\0\0b\0"s,
                               {"a"}},
                    DecodeCase{"Utf16OddByteDropped",
                               "\xFF\xFE"
                               "a\0b"s,
                               {"a"}}),
    [](const testing::TestParamInfo<DecodeCase>& info) { return info.param.name; });

TEST(EncodeTextLines, EveryLineEndsWithCrLf) {
    EXPECT_EQ(EncodeTextLines({}), "");
    EXPECT_EQ(EncodeTextLines({"a", "", "b"}), "a\r\n\r\nb\r\n");
}

TEST(LoadTextLines, EveryEncodingOfTheExampleGivesTheSameLines) {
    for (const char* name : {"example-crlf.txt", "example-utf8-bom.txt", "example-utf16le.txt",
                             "example-utf16be.txt"}) {
        Lines lines;
        EXPECT_TRUE(LoadTextLines(std::string(VR_METER_FIXTURES) + "/" + name, lines)) << name;
        EXPECT_EQ(lines, kExampleLines) << name;
    }
}

TEST(LoadTextLines, FailsOnMissingFileAndFolder) {
    TempFolder folder;
    std::filesystem::create_directory("adir");
    for (const char* path : {"missing.txt", "adir"}) {
        Lines lines = {"stale"};
        EXPECT_FALSE(LoadTextLines(path, lines)) << path;
        EXPECT_TRUE(lines.empty()) << path;
    }
}

TEST(SaveTextLinesWithBackup, TextWithoutMarkComesBackByteForByte) {
    TempFolder folder;
    const std::string bytes = "# caf\xE9\r\nComCat1=COM11;\r\n\r\n\xFF\xFE\r\n";
    WriteBytes("f.txt", bytes);
    Lines lines;
    ASSERT_TRUE(LoadTextLines("f.txt", lines));
    ASSERT_TRUE(SaveTextLinesWithBackup("f.txt", "f.bak", lines));
    EXPECT_EQ(ReadBytes("f.txt"), bytes);
    EXPECT_EQ(ReadBytes("f.bak"), bytes);
}

TEST(SaveTextLinesWithBackup, CrAndLfFilesAreWrittenWithCrLf) {
    TempFolder folder;
    for (const std::string& bytes : {"a\rb\r"s, "a\nb\n"s, "a\nb"s}) {
        WriteBytes("f.txt", bytes);
        Lines lines;
        ASSERT_TRUE(LoadTextLines("f.txt", lines));
        ASSERT_TRUE(SaveTextLinesWithBackup("f.txt", "f.bak", lines));
        EXPECT_EQ(ReadBytes("f.txt"), "a\r\nb\r\n");
    }
}

TEST(SaveTextLinesWithBackup, CreatesAMissingFileAndNoBackup) {
    TempFolder folder;
    ASSERT_TRUE(SaveTextLinesWithBackup("new.txt", "new.bak", {"x"}));
    EXPECT_EQ(ReadBytes("new.txt"), "x\r\n");
    EXPECT_FALSE(std::filesystem::exists("new.bak"));
}

} // namespace
