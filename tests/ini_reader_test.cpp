// tessel: dumps X2 BOB model files as commented text.

#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tessel {
namespace {

using Entries = std::vector<std::string>;

struct SectionCase {
  const char* what;
  std::string text;
  std::string section;
  Entries expected;
};

// Test listings show a case by its text.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.what); }

class IniSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(IniSectionTest, YieldsEntriesInFileOrder) {
  const SectionCase& c = GetParam();
  EXPECT_EQ(TIniFile(c.text).ReadSection(c.section), c.expected) << c.what;
}

const SectionCase kSectionCases[] = {
    {"section name in any letter case", "[SyStEm]\nA=1\n", "SYSTEM", {"A=1"}},
    {"key and value trimmed of blanks and tabs", "[S]\n \t key \t=\t value with  inner  blanks \t\n", "S",
     {"key=value with  inner  blanks"}},
    {"one pair of matching quotes removed", "[S]\na=\"x y\"\nb='z'\nc=\"'q'\"\ne=\"\"\n", "S",
     {"a=x y", "b=z", "c='q'", "e="}},
    {"unmatched or single quotes kept", "[S]\na=\"q'\nb=\"\nc=\"x\n", "S", {"a=\"q'", "b=\"", "c=\"x"}},
    {"comments, empty lines and lines without = are not entries",
     "[S]\n;c=1\n\n   \n  ; d=2\nno equals here\na=1 ; not a comment\n", "S", {"a=1 ; not a comment"}},
    {"repeated key carries its first value, letter case ignored", "[S]\nk=1\nK=2\nx=0\nk=3\n", "S",
     {"k=1", "K=1", "x=0", "k=1"}},
    {"missing section reads as empty", "[S]\na=1\n", "T", {}},
    {"CR LF line ends and a last line without end", "[S]\r\na=1\r\nb = 2", "S", {"a=1", "b=2"}},
    {"lines before the first section belong to none", "a=1\n[S]\nb=2\n", "S", {"b=2"}},
    {"other sections excluded; a repeated header goes on", "[S]\na=1\n[T]\nb=2\n[s]\nc=3\n", "S",
     {"a=1", "c=3"}},
    {"header trimmed, text after ] ignored", "  [ S ]  ; note\na=1\n", "S", {"a=1"}},
    {"value keeps every = after the first", "[S]\na = b=c\n", "S", {"a=b=c"}},
    {"empty key is still an entry", "[S]\n=v\n", "S", {"=v"}},
    {"bytes above 127 are not case-folded", "[S]\nk\xC0=1\nk\xE0=2\nK\xC0=3\n", "S",
     {"k\xC0=1", "k\xE0=2", "K\xC0=1"}},
    {"section names above 127 compared as they are", "[\xC0]\na=1\n", "\xE0", {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniSectionTest, ::testing::ValuesIn(kSectionCases));

TEST(IniReader, HasNoLimitOnLineLengthOrKeyCount) {
  const std::string long_value(200000, 'v');
  std::string text = "[S]\nlong=" + long_value + "\n";
  for (int i = 0; i < 20000; ++i) text += "key" + std::to_string(i) + "=" + std::to_string(i) + "\r\n";
  const Entries entries = TIniFile(text).ReadSection("s");
  ASSERT_EQ(entries.size(), 20001u);
  EXPECT_EQ(entries.front(), "long=" + long_value);
  EXPECT_EQ(entries.back(), "key19999=19999");
}

}  // namespace
}  // namespace tessel
