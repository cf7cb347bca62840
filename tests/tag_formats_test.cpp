// tessel: dumps X2 BOB model files as commented text.

#include "config/tag_formats.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "config/config_numbers.h"
#include "config/config_values.h"
#include "config/ts_config.h"

namespace tessel {
namespace {

// Constants for the format tests: F a float factor, k an integer one.
const std::string kConsts = "[Const]\nF=0.001,float\nk=0.5,integer\n";

std::string SystemSection(bool convert, bool warning) {
  return std::string("[System]\nConvert=") + (convert ? "On" : "Off") + "\nWarning=" + (warning ? "On" : "Off") +
         "\n";
}

class FormatTest : public ::testing::Test {
 protected:
  TConfig config;  // each test loads its own

  // Loads one format line $0102=<text> and returns its entry.
  const TIFmt& LoadOne(const std::string& text, bool convert = true, bool warning = true) {
    LoadConfigText(SystemSection(convert, warning) + kConsts + "[Dump]\n$0102=" + text + "\n", config);
    EXPECT_EQ(config.FormatTable.size(), 1u);
    return config.FormatTable.at(0);
  }
};

struct Group {
  std::int32_t count;
  bool scaled;
  bool as_float;
  double scale;
};

// Groups are compared by their description, so a mismatch reads plainly.
std::string Describe(std::int32_t count, bool scaled, bool as_float, double scale) {
  return std::to_string(count) + (scaled ? " scaled" : " raw") + (as_float ? " float " : " int ") +
         std::to_string(scale);
}
std::string Describe(const TFmtGroup& g) { return Describe(g.Count, g.Scaled, g.AsFloat, g.Scale); }
std::string Describe(const Group& e) { return Describe(e.count, e.scaled, e.as_float, e.scale); }

// A raw group: the letter "I" is not scaled; its AsFloat and Scale come
// from the (undefined) constant I, so they read as float and 0.
Group Raw(std::int32_t count) { return {count, false, true, 0.0}; }
Group ByF(std::int32_t count) { return {count, true, true, 0.001}; }
Group ByK(std::int32_t count) { return {count, true, false, 0.5}; }

struct FormatCase {
  std::string text;  // as written in the file, before cleaning
  bool warn;
  std::vector<Group> groups;
};

// Test listings show a case by its text.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class FormatTextTest : public FormatTest, public ::testing::WithParamInterface<FormatCase> {};

TEST_P(FormatTextTest, ParsesGroupsUntilNoGroupBegins) {
  const FormatCase& c = GetParam();
  const TIFmt& format = LoadOne(c.text);
  EXPECT_EQ(format.Warn, c.warn) << c.text;
  EXPECT_EQ(format.GroupCount, static_cast<std::int32_t>(format.Groups.size()));
  ASSERT_EQ(format.Groups.size(), c.groups.size()) << c.text;
  for (std::size_t i = 0; i < c.groups.size(); ++i) EXPECT_EQ(Describe(format.Groups[i]), Describe(c.groups[i])) << c.text << " #" << i;
}

const FormatCase kFormatCases[] = {
    {"3I", false, {Raw(3)}},
    {"2I4F", false, {Raw(2), ByF(4)}},
    {"-1I2k", true, {Raw(1), ByK(2)}},
    {"0I", false, {Raw(0)}},
    {"", false, {}},
    {"2I,3F", false, {Raw(2)}},  // the comma ends the format
    {"12", false, {}},           // a count without a letter
    {"2I 4F", false, {Raw(2), ByF(4)}},
    {"2I;4F", false, {Raw(2)}},
    {"\"2I\"4F", false, {Raw(2), ByF(4)}},
    {"0012I", false, {Raw(12)}},
    {"2147483647I", false, {Raw(2147483647)}},
    {"1I2147483648I", false, {Raw(1)}},  // a count beyond 32 bits ends the format
    {"-", true, {}},
    {"--1I", true, {}},
    {"3q", false, {{3, true, true, 0.0}}},  // no constant q: factor 0, six decimals
};

INSTANTIATE_TEST_SUITE_P(Table, FormatTextTest, ::testing::ValuesIn(kFormatCases));

struct WarnCase {
  bool convert;
  bool warning;
  bool warn;
};

class DoubtfulFormatTest : public FormatTest, public ::testing::WithParamInterface<WarnCase> {};

TEST_P(DoubtfulFormatTest, WarnsOnlyWithWarningAndConvert) {
  const WarnCase& c = GetParam();
  const TIFmt& format = LoadOne("-1I2k", c.convert, c.warning);
  EXPECT_EQ(format.Warn, c.warn);
  ASSERT_EQ(format.Groups.size(), 2u);
  EXPECT_EQ(format.Groups[0].Count, 1);
  EXPECT_EQ(format.Groups[1].Count, 2);
}

INSTANTIATE_TEST_SUITE_P(Table, DoubtfulFormatTest,
                         ::testing::Values(WarnCase{true, true, true}, WarnCase{true, false, false},
                                           WarnCase{false, true, false}, WarnCase{false, false, false}));

TEST_F(FormatTest, ConvertOffLeavesEveryGroupUnscaled) {
  const TIFmt& format = LoadOne("2I4F3k1q", false);
  ASSERT_EQ(format.Groups.size(), 4u);
  for (const TFmtGroup& group : format.Groups) EXPECT_EQ(Describe(group), Describe(Raw(group.Count)));
}

// Keys chosen so that the tag order differs from the text order of the
// sorted section, and so that the search meets the second of two equal tags.
const std::string kOrderSection =
    "[Dump]\n$0102=1I\n$102=2I\n$9=3I\n$10=4I\n$FFFFFFFF=5I\n$200=6I\nN0A=not a format\n";

TEST_F(FormatTest, TableFollowsTagValuesAndKeepsRepeatedTagsInSectionOrder) {
  LoadConfigText(kOrderSection, config);
  std::vector<std::int32_t> tags;
  std::vector<std::int32_t> first_counts;
  for (const TIFmt& format : config.FormatTable) {
    tags.push_back(format.Tag);
    first_counts.push_back(format.Groups.at(0).Count);
  }
  EXPECT_EQ(tags, (std::vector<std::int32_t>{-1, 9, 16, 258, 258, 512}));
  // The sorted section reads "$0102=" before "$102=" ('0' < '1'), and a
  // repeated tag goes after the earlier one.
  EXPECT_EQ(first_counts, (std::vector<std::int32_t>{5, 3, 4, 1, 2, 6}));
}

TEST_F(FormatTest, FindFormatLocatesEveryTag) {
  LoadConfigText(kOrderSection, config);
  EXPECT_EQ(FindFormat(config.FormatTable, -1), 0);
  EXPECT_EQ(FindFormat(config.FormatTable, 9), 1);
  EXPECT_EQ(FindFormat(config.FormatTable, 16), 2);
  EXPECT_EQ(FindFormat(config.FormatTable, 512), 5);
  for (const std::int32_t absent : {-5, 0, 10, 257, 259, 1000, 0x7FFFFFFF}) {
    EXPECT_EQ(FindFormat(config.FormatTable, absent), -1) << absent;
  }
}

TEST_F(FormatTest, FindFormatReturnsTheEqualTagTheSearchMeetsFirst) {
  LoadConfigText(kOrderSection, config);
  // Tags [-1, 9, 16, 258, 258, 512], search for 258:
  //   L=0 R=5: M=2 (16), 258 > 16 so L=3.
  //   L=3 R=5: M=4 (258), both comparisons hold: R=3, L=5; L > R ends it.
  // L-1 = 4 > R = 3, so the result is M = 4: the "$102" line, not the
  // "$0102" line at position 3.
  const std::int32_t found = FindFormat(config.FormatTable, 258);
  ASSERT_EQ(found, 4);
  EXPECT_EQ(config.FormatTable[found].Groups.at(0).Count, 2);
}

// Tag and first group's count of every entry: enough to tell entries with
// equal tags apart when each has its own count.
std::vector<std::pair<std::int32_t, std::int32_t>> TableShape(const TFmt& table) {
  std::vector<std::pair<std::int32_t, std::int32_t>> shape;
  for (const TIFmt& format : table) shape.emplace_back(format.Tag, format.Groups.at(0).Count);
  return shape;
}

TEST_F(FormatTest, SectionLoadBuildsTheTableOfOneByOneInsertion) {
  // Equal tags under different keys; the list's order is "$0020", "$005",
  // "$020", "$05", "$1", "$20", "$5", "$FFFFFFFF", "N0A".
  LoadConfigText("[Dump]\n$20=1I\n$5=2I\n$020=3I\n$05=4I\nN0A=5I\n$FFFFFFFF=6I\n$0020=7I\n$1=8I\n$005=9I\n", config);
  const auto loaded = TableShape(config.FormatTable);
  config.FormatTable.clear();
  const TConfigList& list = config.ConfigList;  // sorted, as the load passed it
  for (int i = 0; i < list.Count(); ++i) ParseFormat(config, std::string(list.Name(i)), CleanValue(list.ValueAt(i)));
  EXPECT_EQ(TableShape(config.FormatTable), loaded);
  EXPECT_EQ(loaded, (std::vector<std::pair<std::int32_t, std::int32_t>>{
                        {-1, 6}, {1, 8}, {5, 9}, {5, 4}, {5, 2}, {32, 7}, {32, 3}, {32, 1}}));
}

TEST_F(FormatTest, FindFormatOnEmptyTableIsMinusOne) {
  LoadConfigText("", config);
  EXPECT_EQ(FindFormat(config.FormatTable, 0), -1);
  EXPECT_EQ(FindFormat(config.FormatTable, 258), -1);
}

TEST_F(FormatTest, KeysWithoutDollarStayInTheListUncleanedAndAddNoFormat) {
  LoadConfigText("[Dump]\nN0A = \"some ; text  here\" \n$1=1I\nplain=3I\n", config);
  ASSERT_EQ(config.FormatTable.size(), 1u);
  EXPECT_EQ(config.ConfigList.Value("n0a"), "some ; text  here");
  ASSERT_EQ(config.ConfigList.Count(), 3);
  // Sorted by whole text without regard to case: "$1=", "N0A=", "plain=".
  EXPECT_EQ(config.ConfigList.Name(0), "$1");
  EXPECT_EQ(config.ConfigList.Name(1), "N0A");
  EXPECT_EQ(config.ConfigList.Name(2), "plain");
}

// ---- format keys ---------------------------------------------------------------

struct KeyCase {
  std::string key;
  std::int32_t tag;
};

// Test listings show a case by its text.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.key); }

class HexKeyTest : public ::testing::TestWithParam<KeyCase> {};

TEST_P(HexKeyTest, ReadsTheTag) { EXPECT_EQ(HexTagValue(GetParam().key), GetParam().tag) << GetParam().key; }

const KeyCase kKeyCases[] = {
    {"$0102", 258},
    {"$00000102", 258},
    {"$000000000102", 258},  // leading zeros are not significant
    {"$ff", 255},
    {"$aBcD", 0xABCD},
    {"$0", 0},
    {"$7FFFFFFF", 2147483647},
    {"$80000000", -2147483647 - 1},
    {"$FFFFFFFF", -1},
};

INSTANTIATE_TEST_SUITE_P(Table, HexKeyTest, ::testing::ValuesIn(kKeyCases));

class BadHexKeyTest : public FormatTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(BadHexKeyTest, EndsTheLoadQuotingTheKey) {
  const std::string& key = GetParam();
  try {
    LoadConfigText("[Dump]\n" + key + "=3I\n", config);
    FAIL() << "accepted: " << key;
  } catch (const TConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + key + "' is not a valid integer value");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BadHexKeyTest,
                         ::testing::Values("$", "$1G", "$123456789", "$0123456789", "$-1", "$1 2", "$0x10"));

// ---- format text readers -----------------------------------------------------

struct NumberCase {
  std::string text;
  std::size_t start;
  std::int32_t value;
  std::size_t end;  // the position afterwards
};

// Test listings show a case by its text.
void PrintTo(const NumberCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class ReadNumberTest : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ReadNumberTest, ReadsDigitsFromThePosition) {
  const NumberCase& c = GetParam();
  std::size_t position = c.start;
  EXPECT_EQ(ReadNumber(position, c.text), c.value) << c.text;
  EXPECT_EQ(position, c.end) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ReadNumberTest,
                         ::testing::Values(NumberCase{"12ab", 1, 12, 3}, NumberCase{"ab", 1, -1, 1},
                                           NumberCase{"x34y", 2, 34, 4}, NumberCase{"", 1, -1, 1},
                                           NumberCase{"2147483647", 1, 2147483647, 11},
                                           NumberCase{"2147483648", 1, -1, 11},
                                           NumberCase{"99999999999999999999x", 1, -1, 21}));

TEST(ReadGroup, TakesACountAndTheCharacterAfterIt) {
  std::size_t position = 1;
  std::int32_t count = 0;
  char letter = 0;
  ASSERT_TRUE(ReadGroup(position, "12I3,", count, letter));
  EXPECT_EQ(count, 12);
  EXPECT_EQ(letter, 'I');
  EXPECT_EQ(position, 4u);
  ASSERT_TRUE(ReadGroup(position, "12I3,", count, letter));
  EXPECT_EQ(count, 3);
  EXPECT_EQ(letter, ',');
  EXPECT_FALSE(ReadGroup(position, "12I3,", count, letter));  // beyond the end
}

TEST(ReadGroup, FailsWithoutCountOrLetter) {
  for (const std::string text : {"12", "I", ",3I", ""}) {
    std::size_t position = 1;
    std::int32_t count = 0;
    char letter = 0;
    EXPECT_FALSE(ReadGroup(position, text, count, letter)) << text;
  }
}

}  // namespace
}  // namespace tessel
