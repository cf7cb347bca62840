// tessel: dumps X2 BOB model files as commented text.

#include "config/ini_reader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace tessel {
namespace {

using Entries = std::vector<std::string>;

// The section's entries as "key=value" texts.
Entries EntryTexts(const TIniSection& section) {
  Entries texts;
  // Key and Value are copied into strings of their own, so the result outlives the section it came
  // from. The joined text does not show which = was the separator: key "a" with value "b=c" gives
  // "a=b=c", as would key "a=b" with value "c".
  for (const TIniEntry& entry : section.Entries) texts.push_back(std::string(entry.Key) + "=" + std::string(entry.Value));
  return texts;
}

struct SectionCase {
  const char* what;
  // A case builds this from a plain literal, which ends at its first NUL byte; a case that needs a
  // NUL inside must use an s literal, as the form cases below do.
  std::string text;
  std::string section;
  Entries expected;
};

// Test listings show a case by its text.
void PrintTo(const SectionCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.what); }

class IniSectionTest : public ::testing::TestWithParam<SectionCase> {};

TEST_P(IniSectionTest, YieldsEntriesInFileOrder) {
  const SectionCase& c = GetParam();
  // The reader and the section are temporaries that last until the end of this statement.
  // Comparing whole vectors checks the number and order of the entries as well as their texts.
  EXPECT_EQ(EntryTexts(TIniFile(c.text).ReadSection(c.section)), c.expected) << c.what;
}

// Literals such as "\xBF" "a=0" are split because a hex escape takes in every hex digit that
// follows, and the a would become part of it. In the case of mixed line ends, the first CR after
// c=3 ends that line, then CR LF, LF and CR each end an empty one, so d=4 comes next.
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
    {"CR alone ends a line", "[S]\ra=1\rb=2\r[T]\rc=3\r", "S", {"a=1", "b=2"}},
    {"CR LF, LF and CR mixed; doubled ends are empty lines", "[S]\r\na=1\nb=2\rc=3\r\r\n\n\rd=4", "S",
     {"a=1", "b=2", "c=3", "d=4"}},
    {"a CR inside a line ends it", "[S]\na=x\ry\nb=2\n", "S", {"a=x", "b=2"}},
    {"UTF-8 byte-order mark passed over", "\xEF\xBB\xBF[S]\na=1\n", "S", {"a=1"}},
    {"UTF-8 mark before an entry line: the key is read without it", "\xEF\xBB\xBF" "a=0\n[S]\na=1\n", "S", {"a=1"}},
    {"a mark elsewhere is part of the text", "[S]\na=\xEF\xBB\xBF" "1\n", "S", {"a=\xEF\xBB\xBF" "1"}},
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
  const Entries entries = EntryTexts(TIniFile(text).ReadSection("s"));
  // One long entry plus 20000 numbered ones. This is an ASSERT because front and back below must
  // not be called on an empty vector.
  ASSERT_EQ(entries.size(), 20001u);
  EXPECT_EQ(entries.front(), "long=" + long_value);
  EXPECT_EQ(entries.back(), "key19999=19999");
}

// A repeated key carries its first value as the same bytes: a long first
// value under many repeated lines costs nothing per line.
TEST(IniReader, RepeatedKeysShareTheFirstValuesBytes) {
  const std::string long_value(1 << 20, 'v');
  std::string text = "[S]\nk=" + long_value + "\nother=1\n";
  for (int i = 0; i < 1000; ++i) text += (i % 2 ? "K=\n" : "k = short\n");
  // The reader is gone after this line, so the views compared below rest on what the section
  // itself keeps alive.
  const TIniSection section = TIniFile(text).ReadSection("S");
  // Entry 0 is the long k, entry 1 is other, and the 1000 repeated lines follow as entries 2 to
  // 1001.
  ASSERT_EQ(section.Entries.size(), 1002u);
  const std::string_view first = section.Entries.front().Value;
  EXPECT_EQ(first, long_value);
  EXPECT_EQ(section.Entries[1].Value, "1");
  for (std::size_t i = 2; i < section.Entries.size(); ++i) {
    // EXPECT_EQ on char pointers compares addresses, so an equal copy of the value would fail
    // here. The size is checked as well, since a shorter view could start at the same byte.
    EXPECT_EQ(section.Entries[i].Value.data(), first.data()) << i;
    EXPECT_EQ(section.Entries[i].Value.size(), first.size()) << i;
  }
}

TEST(IniReader, SectionKeepsTheTextAliveAfterTheReader) {
  TIniSection section;
  {
    // The inner block destroys the reader before the value is read. The text is too long for the
    // usual small-string storage, so its characters lie in a heap block that must outlive the
    // reader.
    const TIniFile ini(std::string("[S]\nkey=a value longer than any short string\n"));
    section = ini.ReadSection("S");
  }
  ASSERT_EQ(section.Entries.size(), 1u);
  EXPECT_EQ(section.Entries[0].Value, "a value longer than any short string");
}

struct FormCase {
  const char* what;
  std::string text;
  TIniForm form;
};

// Test listings show a case by its text.
void PrintTo(const FormCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.what); }

class IniFormTest : public ::testing::TestWithParam<FormCase> {};

TEST_P(IniFormTest, TellsTextFromUtf16AndOtherBytes) {
  EXPECT_EQ(IniForm(GetParam().text), GetParam().form) << GetParam().what;
}

using namespace std::string_literals;

// The s suffix keeps the NUL bytes: without it "[\0S\0]\0" would shrink to "[" and no longer test
// them. A UTF-16 mark decides before any NUL does, since marked text holds NULs too and is still
// Utf16; without a mark a single NUL, even as the last byte, gives NotText.
const FormCase kFormCases[] = {
    {"8-bit text", "[System]\r\nVerbose=On\r\n\xCF\xF3\xF2\xFC=1\r\n", TIniForm::Text},
    {"empty file", "", TIniForm::Text},
    {"UTF-8 mark", "\xEF\xBB\xBF[S]\n", TIniForm::Text},
    {"control characters other than NUL", "[S]\na=\x01\x1A\x7F\n", TIniForm::Text},
    {"UTF-16 little-endian mark", "\xFF\xFE[\0S\0]\0"s, TIniForm::Utf16},
    {"UTF-16 big-endian mark", "\xFE\xFF\0[\0S\0]"s, TIniForm::Utf16},
    {"UTF-16 mark alone", "\xFF\xFE", TIniForm::Utf16},
    {"UTF-16 without a mark", "[\0S\0]\0"s, TIniForm::NotText},
    {"one NUL byte at the end", "[S]\na=1\n\0"s, TIniForm::NotText},
    {"binary bytes", "\x7F" "ELF\x02\x01\x01\0\0"s, TIniForm::NotText},
};

INSTANTIATE_TEST_SUITE_P(Cases, IniFormTest, ::testing::ValuesIn(kFormCases));

}  // namespace
}  // namespace tessel
