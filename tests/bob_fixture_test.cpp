// tessel: dumps X2 BOB model files as commented text.

#include "tools/bob_fixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace tessel {
namespace {

using namespace std::string_literals;

// Pairs a fixture text with the exact bytes BuildFixture must return for it.
struct TBuildCase {
  const char* description;
  // A std::string, since the expected bytes may hold zeros: literals with zeros carry the s
  // suffix, which keeps their full length, where a plain literal would end at its first zero.
  std::string bytes;
};

// Test listings show a case by its text.
void PrintTo(const TBuildCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.description); }

class BuildFixtureBytes : public testing::TestWithParam<TBuildCase> {};

TEST_P(BuildFixtureBytes, GivesTheDescribedBytes) {
  // Lengths are compared too, so a lost or extra trailing zero fails the case.
  EXPECT_EQ(BuildFixture(GetParam().description), GetParam().bytes) << GetParam().description;
}

// Numbers come out high byte first: w:258 gives 01 02. Signed and unsigned spellings share one
// range, so w:65535 and w:-1 both give FF FF. A z string adds one zero byte, even when empty.
// Repeats nest: 2 times (01, then 2 times 02) gives 01 02 02 01 02 02. The cases have no name
// generator, so they are listed by position, and one inserted in the middle renumbers those after
// it.
INSTANTIATE_TEST_SUITE_P(
    Tokens, BuildFixtureBytes,
    testing::Values(
        TBuildCase{"", ""}, TBuildCase{"  # only a comment\n\t\r\n", ""},
        TBuildCase{"'BOB1' '/BOB'", "BOB1/BOB"}, TBuildCase{"'VER '", "VER "},
        TBuildCase{"w:0 w:258 w:65535 w:-1 w:-32768", "\x00\x00\x01\x02\xFF\xFF\xFF\xFF\x80\x00"s},
        TBuildCase{"l:1 l:0x0A0B0C0D l:-2 l:4294967295 l:-2147483648",
                   "\x00\x00\x00\x01\x0A\x0B\x0C\x0D\xFF\xFF\xFF\xFE\xFF\xFF\xFF\xFF\x80\x00\x00\x00"s},
        TBuildCase{"w:0xBEEF l:0XcafeBABE w:-0x1", "\xBE\xEF\xCA\xFE\xBA\xBE\xFF\xFF"s},
        TBuildCase{"x:0A0bFF x:00", "\x0A\x0B\xFF\x00"s},
        TBuildCase{R"("ab c" z"d" z"")", "ab cd\0\0"s},
        TBuildCase{R"("\\ \" \' \r\n\t\0\x41\xfF")", "\\ \" ' \r\n\t\0A\xFF"s},
        TBuildCase{"\"Ёж\"", "\xD0\x81\xD0\xB6"s},  // UTF-8 as written, not converted
        TBuildCase{R"('\x00\x00\x00\x01')", "\x00\x00\x00\x01"s},
        TBuildCase{"l:1# comment touching a token\nw:2", "\x00\x00\x00\x01\x00\x02"s},
        TBuildCase{"\"#not a comment\"", "#not a comment"},
        TBuildCase{"repeat 3 { x:AB }", "\xAB\xAB\xAB"s}, TBuildCase{"repeat 0 { l:1 } x:01", "\x01"s},
        TBuildCase{"repeat 2{x:01 repeat 2 {x:02}}x:03", "\x01\x02\x02\x01\x02\x02\x03"s},
        TBuildCase{"repeat 0x2 {\n 'PART' # inner comment\n}\n", "PARTPART"},
        TBuildCase{"repeat 4000000000 { }", ""}));

struct TErrorCase {
  const char* description;
  // Counted from 1. For an unclosed string or repeat it is the line where that opens, not where
  // the text ends.
  int line;
  const char* message_part;
};

// Test listings show a case by its text.
void PrintTo(const TErrorCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.description); }

class BuildFixtureErrors : public testing::TestWithParam<TErrorCase> {};

TEST_P(BuildFixtureErrors, NamesTheLineAndTheMistake) {
  const TErrorCase& c = GetParam();
  try {
    BuildFixture(c.description);
    // Without this, a text that BuildFixture accepts would pass the test unnoticed.
    FAIL() << "no error for: " << c.description;
  } catch (const TFixtureError& error) {
    EXPECT_EQ(error.Line(), c.line) << c.description;
    // Only a part of the message is matched, so the words around it may change freely.
    EXPECT_NE(error.Detail().find(c.message_part), std::string::npos) << error.what();
    EXPECT_EQ(std::string(error.what()), "line " + std::to_string(c.line) + ": " + error.Detail());
  }
}

// The number limits are tested one step outside the range: w:65536 and w:-32769 fail, while 65535
// and -32768 are accepted above. The last case asks for 70000 * 70000 = 4900000000 bytes, though
// each count alone is modest.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, BuildFixtureErrors,
    testing::Values(TErrorCase{"'BOB'", 1, "four bytes"}, TErrorCase{"\n'BOB12'", 2, "four bytes"},
                    TErrorCase{"'BOB1", 1, "missing closing '"}, TErrorCase{"x:00\n\"abc\n\"", 2, "missing closing \""},
                    TErrorCase{"\"\\q\"", 1, "unknown escape \\q"}, TErrorCase{"\"\\x4\"", 1, "two hexadecimal"},
                    TErrorCase{"w:65536", 1, "16 bits"}, TErrorCase{"w:-32769", 1, "16 bits"},
                    TErrorCase{"l:4294967296", 1, "32 bits"}, TErrorCase{"l:-2147483649", 1, "32 bits"},
                    TErrorCase{"l:99999999999999999999999", 1, "32 bits"}, TErrorCase{"w:", 1, "not a number"},
                    TErrorCase{"l:12a", 1, "not a number"}, TErrorCase{"l:0x", 1, "not a number"},
                    TErrorCase{"w:0xG1", 1, "not a number"}, TErrorCase{"x:ABC", 1, "even"},
                    TErrorCase{"x:", 1, "even"}, TErrorCase{"x:0G", 1, "not hexadecimal"},
                    TErrorCase{"\n\nBOB1", 3, "unknown token 'BOB1'"}, TErrorCase{"l:1 }", 1, "'}' without repeat"},
                    TErrorCase{"{ l:1 }", 1, "'{' without repeat"}, TErrorCase{"repeat", 1, "needs a count"},
                    TErrorCase{"repeat { x:00 }", 1, "needs a count"}, TErrorCase{"repeat 2 x:00", 1, "needs '{'"},
                    TErrorCase{"repeat -1 { x:00 }", 1, "negative"},
                    TErrorCase{"x:00\nrepeat 2 {\n x:00\n", 2, "not closed"},
                    TErrorCase{"repeat 70000 { repeat 70000 { x:00 } }", 1, "larger than"}));

}  // namespace
}  // namespace tessel
