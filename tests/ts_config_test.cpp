// tessel: dumps X2 BOB model files as commented text.

#include "config/ts_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "config/config_numbers.h"
#include "config/config_values.h"
#include "config/message_value.h"
#include "config/text_case.h"
#include "driver/report.h"
#include "io/cp1251.h"
#include "io/memory_files.h"
#include "io/process.h"

namespace tessel {
namespace {

// Every test loads into a configuration of its own.
class ConfigTest : public ::testing::Test {
 protected:
  // GoogleTest builds a new fixture object for each test and each table row, so a case sees only
  // the defaults and what its own loads set, whatever the order of the tests.
  TConfig config;
};

// ---- CleanValue ----------------------------------------------------------

struct CleanCase {
  std::string value;
  std::string cleaned;
};

// Test listings show a case by its text.
void PrintTo(const CleanCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.value); }

// Needs no configuration, as CleanValue works on the text alone; the fixtures further down that
// load one derive from ConfigTest instead.
class CleanValueTest : public ::testing::TestWithParam<CleanCase> {};

// For "25.4 , float ; inch" the cut at the ";" leaves "25.4 , float ", and taking the blanks out
// gives "25.4,float". Blanks go from inside the text too, so "O n" counts as "On".
TEST_P(CleanValueTest, CutsCommentRemovesQuotesAndBlanksTrimsControls) {
  EXPECT_EQ(CleanValue(GetParam().value), GetParam().cleaned) << "value: " << GetParam().value;
}

// The literal "\x01\x1F" "ab\x7F\x20" is in two parts because a hex escape takes every hex digit
// that follows it: written as one, "\x1Fab" would be a single escape.
const CleanCase kCleanCases[] = {
    {"25.4 , float ; inch", "25.4,float"},
    {"O n", "On"},
    {"\"Dump\"", "Dump"},
    {";nothing", ""},
    {"", ""},
    {"a;b;c", "a"},
    {"x\"y\"z ; \"q\"", "xyz"},                   // quotes after the ";" go with the comment
    {"\t1,\tfloat\t", "1,\tfloat"},               // inner tabs stay, outer ones go
    {"\x01\x1F" "ab\x7F\x20", "ab\x7F"},          // codes 0..32 trimmed; 127 is not one of them
    {"\xC0\xE0 \xFF", "\xC0\xE0\xFF"},            // bytes above 127 are kept
};

INSTANTIATE_TEST_SUITE_P(Table, CleanValueTest, ::testing::ValuesIn(kCleanCases));

// ---- [System] --------------------------------------------------------------

struct SystemCase {
  // Follows the "[System]" header directly, so each line brings its own line end; empty text gives
  // a section without entries.
  std::string lines;  // the [System] section's lines
  bool verbose;
  bool convert;
  bool warning;
};

// Test listings show a case by its text.
void PrintTo(const SystemCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.lines); }

// ConfigTest already derives from ::testing::Test, so the row comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class SystemSwitchTest : public ConfigTest, public ::testing::WithParamInterface<SystemCase> {};

// Keys match in any case, but the value must be "On" to the letter once cleaned: "verbose=On"
// switches on, "Verbose=on" does not. Quotes and a comment are gone before the comparison.
TEST_P(SystemSwitchTest, OnlyTheExactTextOnSwitchesOn) {
  const SystemCase& c = GetParam();
  // The returned error is not looked at; the switches below are the whole result.
  LoadConfigText("[System]\n" + c.lines, config);
  EXPECT_EQ(config.Verbose, c.verbose) << c.lines;
  EXPECT_EQ(config.Convert, c.convert) << c.lines;
  EXPECT_EQ(config.Warning, c.warning) << c.lines;
}

// Warning is the one switch that starts on, so its rows show the difference between no value and
// another value: "Warning=" and "Warning=;Off" both clean to empty text and leave it on, while
// "Warning=Off" turns it off.
const SystemCase kSystemCases[] = {
    {"", false, false, true},
    {"Verbose=On\n", true, false, true},
    {"Verbose=on\n", false, false, true},
    {"Verbose=ON\n", false, false, true},
    {"Verbose=1\n", false, false, true},
    {"verbose=On\nCONVERT=On\n", true, true, true},
    {"Warning = On ; x\n", false, false, true},
    {"Warning = Off ; x\n", false, false, false},
    {"Verbose = On ; x\n", true, false, true},
    {"Warning=\"On\"\n", false, false, true},
    {"Convert=\"On\"\n", false, true, true},
    {"Warning=Off\n", false, false, false},
    {"Warning=\n", false, false, true},            // empty value keeps the default
    {"Warning=;Off\n", false, false, true},        // so does a value that is all comment
    {"Convert=On\nConvert=Off\n", false, true, true},  // the first line of a key holds
};

INSTANTIATE_TEST_SUITE_P(Table, SystemSwitchTest, ::testing::ValuesIn(kSystemCases));

struct SystemTextCase {
  std::string lines;
  std::string output_ext;
  std::string format_section;
};

// Test listings show a case by its text.
void PrintTo(const SystemTextCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.lines); }

class SystemTextTest : public ConfigTest, public ::testing::WithParamInterface<SystemTextCase> {};

// Blanks and quotes are removed from inside these texts as well: "\" .t x t \" ; ext" becomes
// ".txt", and "My Dump" becomes the section name "MyDump".
TEST_P(SystemTextTest, EmptyValueKeepsTheDefault) {
  LoadConfigText("[System]\n" + GetParam().lines, config);
  EXPECT_EQ(config.OutputExt, GetParam().output_ext);
  EXPECT_EQ(config.FormatSection, GetParam().format_section);
}

const SystemTextCase kSystemTextCases[] = {
    {"", ".dmp", "Dump"},
    {"OutputExt=.txt\n", ".txt", "Dump"},
    {"OutputExt=\n", ".dmp", "Dump"},
    {"outputext = \" .t x t \" ; ext\n", ".txt", "Dump"},
    {"Default=My Dump\n", ".dmp", "MyDump"},
    {"Default=\n", ".dmp", "Dump"},
};

INSTANTIATE_TEST_SUITE_P(Table, SystemTextTest, ::testing::ValuesIn(kSystemTextCases));

// The console text and exit code of a load whose error the run driver
// reports, as start-up does; empty text and -1 when the load went through.
struct TEndedLoad {
  // Standard output first and then the error text, whichever was written earlier.
  std::string out;
  // Stays -1 unless a TRunEnded is caught, so it stands for a load that gave no error.
  int exit_code = -1;
};

// The load is a callable that returns a TConfigError. Loads that end in a TConvertError are tested
// without this helper, since only TRunEnded is caught here.
template <typename TLoad>
TEndedLoad EndedLoad(TLoad load) {
  TEndedLoad result;
  std::string err;
  CaptureConsole(&result.out, &err);
  try {
    // The error converts to true only when there is one to report. Report ends the run by
    // throwing, and the handler below takes the exit code from what it throws.
    if (const TConfigError error = load()) Report(error.Code, error.Message);
  } catch (const TRunEnded& end) {
    result.exit_code = end.ExitCode;
  }
  // The capture points at two strings local to this function, so it has to end before they go out
  // of scope.
  CaptureConsole(nullptr, nullptr);
  result.out += err;
  return result;
}

struct OutputExtCase {
  std::string value;  // as written after "OutputExt="
  // Empty text can serve as the mark for a refusal because no accepted row ends with an empty
  // extension: an empty value gives ".dmp".
  std::string output_ext;  // empty: refused
};

// Test listings show a case by its text.
void PrintTo(const OutputExtCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.value); }

class OutputExtTest : public ConfigTest, public ::testing::WithParamInterface<OutputExtCase> {};

// An accepted value is checked in the configuration, a refused one by the exit code and the full
// console text. The capture inside EndedLoad is over by the time the checks run.
TEST_P(OutputExtTest, AnExtensionThatLeavesTheInputsFolderIsRefused) {
  const OutputExtCase& c = GetParam();
  const TEndedLoad load =
      EndedLoad([this, &c] { return LoadConfigText("[System]\nOutputExt=" + c.value + "\n", config); });
  if (!c.output_ext.empty()) {
    EXPECT_EQ(load.exit_code, -1) << load.out;
    EXPECT_EQ(config.OutputExt, c.output_ext);
    return;
  }
  // The message quotes the cleaned value, not the one written in the file: ".. /x ; blanks go
  // before the check" is refused and shown as "../x".
  EXPECT_EQ(load.exit_code, kExitFailed);
  EXPECT_EQ(load.out, "\r\nError : OutputExt '" + CleanValue(c.value) +
                          "' may not hold \"/\", \"\\\", \":\" or \"..\": the dump is written beside the input.\r\n");
}

// Single dots pass wherever they stand, as in ".tar.gz", but two in a row are refused even at the
// end, as in ".dmp..". The row ".. /x" shows that the check sees the text after the blanks are
// gone; before that it holds no "../".
const OutputExtCase kOutputExtCases[] = {
    {".dmp", ".dmp"},
    {".txt", ".txt"},
    {"", ".dmp"},
    {".tar.gz", ".tar.gz"},
    {"_dump.txt", "_dump.txt"},
    {". d m p ; blanks go", ".dmp"},
    {"/../escaped.dmp", ""},
    {"/x", ""},
    {"\\..\\x.dmp", ""},
    {"\\x", ""},
    {"..", ""},
    {".dmp..", ""},
    {".. /x ; blanks go before the check", ""},
    {":stream", ""},
    {"C:.dmp", ""},
};

INSTANTIATE_TEST_SUITE_P(Table, OutputExtTest, ::testing::ValuesIn(kOutputExtCases));

// A name of 100 letters is refused because a constant's name is one byte. Both messages must show
// exactly 60 bytes and the mark: the searches for 61 bytes would find a cut that came too late.
TEST_F(ConfigTest, LongValuesInMessagesAreCutWithAMark) {
  const std::string long_name(100, 'n');
  const TEndedLoad load =
      EndedLoad([this, &long_name] { return LoadConfigText("[Const]\n" + long_name + "=1,float\n", config); });
  EXPECT_EQ(load.exit_code, kExitFailed);
  // The blank before the letters is the end of the message's fixed text, so the match also shows
  // that the name is kept from its first byte.
  EXPECT_NE(load.out.find(" " + std::string(60, 'n') + "...\r\n"), std::string::npos) << load.out;
  EXPECT_EQ(load.out.find(std::string(61, 'n')), std::string::npos) << load.out;
  // The "/" makes the extension a refused one and counts among the 60 bytes, so 59 of the letters
  // are shown.
  const std::string long_ext = "/" + std::string(200, 'e');
  const TEndedLoad ext =
      EndedLoad([this, &long_ext] { return LoadConfigText("[System]\nOutputExt=" + long_ext + "\n", config); });
  EXPECT_NE(ext.out.find("'" + long_ext.substr(0, 60) + "...'"), std::string::npos) << ext.out;
  EXPECT_EQ(ext.out.find(long_ext.substr(0, 61)), std::string::npos) << ext.out;
}

struct CutCase {
  std::size_t length;
  bool cut;
};

// Sixty bytes is the longest text shown whole. At 61 the result is 60 bytes and "...", 63 in all,
// so the limit is on the quoted text and not on the result.
TEST(MessageValue, CutsPastSixtyBytes) {
  for (const CutCase c : {CutCase{0, false}, CutCase{59, false}, CutCase{60, false}, CutCase{61, true},
                          CutCase{100000, true}}) {
    std::string text;
    // Changing letters make a cut at the wrong place or from the wrong end visible, which a run of
    // one letter would hide.
    for (std::size_t i = 0; i < c.length; ++i) text.push_back(static_cast<char>('a' + i % 26));
    const std::string shown = MessageValue(text);
    EXPECT_EQ(shown, c.cut ? text.substr(0, 60) + "..." : text) << c.length;
  }
}

// The digit and the "$" give each text a plausible start, and what follows makes it unreadable.
// Each message then quotes that first byte and 59 of the letters after it.
TEST(MessageValue, ConversionErrorsQuoteTheCutText) {
  const std::string number = "1" + std::string(100000, 'x');
  const std::string key = "$" + std::string(100, 'G');
  try {
    DecimalValue(number);
    // FAIL returns from the test, so the second conversion is tried only when the first one has
    // thrown.
    FAIL() << "accepted";
  } catch (const TConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + number.substr(0, 60) + "...' is not a valid floating point value");
  }
  try {
    HexTagValue(key);
    FAIL() << "accepted";
  } catch (const TConvertError& error) {
    EXPECT_EQ(std::string(error.what()), "'" + key.substr(0, 60) + "...' is not a valid integer value");
  }
}

// ---- the file's form -----------------------------------------------------------

struct FileFormCase {
  // Names the row in test listings and failure messages, as the text itself holds NULs and bytes
  // that are no letters.
  const char* what;
  std::string text;
  std::string message;  // empty: the file is read
};

// Test listings show a case by its text.
void PrintTo(const FileFormCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.what); }

class ConfigFileFormTest : public ConfigTest, public ::testing::WithParamInterface<FileFormCase> {};

TEST_P(ConfigFileFormTest, Utf16AndNulBytesEndTheRunNamingTheFile) {
  const FileFormCase& c = GetParam();
  TMemoryFiles files;
  files.Put("/opt/tessel.ini", c.text);
  TFileApi* previous = SetFileApi(&files);
  const TEndedLoad load = EndedLoad([this] { return LoadConfig("/opt/tessel.ini", config); });
  // Put back before the checks, since files is local to this test and the accepted rows return
  // early.
  SetFileApi(previous);
  if (c.message.empty()) {
    EXPECT_EQ(load.exit_code, -1) << load.out;
    // Verbose starts off, so finding it on shows that the [System] header was recognised, also
    // behind a UTF-8 mark or with CR line ends.
    EXPECT_TRUE(config.Verbose) << c.what;
    return;
  }
  EXPECT_EQ(load.exit_code, kExitFailed) << c.what;
  EXPECT_EQ(load.out, "\r\nError : /opt/tessel.ini: " + c.message + "\r\n") << c.what;
  EXPECT_FALSE(config.Verbose) << "nothing of the file is read";
}

using namespace std::string_literals;

// The s suffix keeps the NUL bytes: a std::string made from a plain literal would end at the first
// one. In the last row the NULs come after two well-formed lines, and the file is still refused as
// a whole.
const FileFormCase kFileFormCases[] = {
    {"8-bit text", "[System]\r\nVerbose=On\r\n", ""},
    {"UTF-8 mark", "\xEF\xBB\xBF[System]\r\nVerbose=On\r\n", ""},
    {"CR line ends", "[System]\rVerbose=On\r", ""},
    {"UTF-16 little-endian", "\xFF\xFE[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n\0"s,
     "the configuration is UTF-16; save it as ANSI or UTF-8 text."},
    {"UTF-16 big-endian", "\xFE\xFF\0[\0S\0y\0s\0t\0e\0m\0]\0\r\0\n"s,
     "the configuration is UTF-16; save it as ANSI or UTF-8 text."},
    {"NUL bytes", "[System]\r\nVerbose=On\r\n\0\0\0\0"s, "the configuration is not text (it holds NUL bytes)."},
};

INSTANTIATE_TEST_SUITE_P(Table, ConfigFileFormTest, ::testing::ValuesIn(kFileFormCases));

// ---- the formats section's list --------------------------------------------------

// Entries straight into a list, bypassing the reader's first-value rule.
TConfigList ListOf(const std::vector<std::pair<std::string, std::string>>& entries) {
  // The entries are views into this one string. The section shares its ownership, so the views
  // stay valid after this function returns.
  auto text = std::make_shared<std::string>();
  // The text must be complete before any view is taken, because appending may move its bytes.
  for (const auto& [key, value] : entries) *text += key + value;
  TIniSection section{text, {}};
  std::size_t at = 0;
  for (const auto& [key, value] : entries) {
    // No separator stands between the parts; the lengths alone divide them. For the entries "a",
    // "2" and "a b", "1" the text is "a2a b1": the first name is at 0 and its value at 1, the
    // second name at 2 and its value at 5.
    section.Entries.push_back({std::string_view(*text).substr(at, key.size()),
                               std::string_view(*text).substr(at + key.size(), value.size())});
    at += key.size() + value.size();
  }
  TConfigList list;
  list.Assign(std::move(section));
  return list;
}

// Names whose characters stand just below and above "=", and case pairs.
const std::vector<std::pair<std::string, std::string>> kListEntries = {
    {"a", "2"}, {"a b", "1"}, {"A", "1"}, {"a~", "0"}, {"a<", "9"}, {"a>", "0"}, {"", "v"},  {"b", "x"},
    {"a", "10"}, {"ab", ""}, {"A", "1"}, {"a!", "3"}, {"N0A", "t"}, {"n0a", "T"}, {"a", "2"}, {"\xC0", "k"},
};

// An entry's place is that of its whole line "name=value", which differs from sorting by name
// first. In ASCII "<" stands just below "=", so "a<=9" comes before "a=2", although the name "a"
// is the beginning of "a<".
TEST(ConfigList, SortsAsTheWholeTextsWould) {
  TConfigList list = ListOf(kListEntries);
  list.Sort();
  std::vector<std::string> texts;
  for (const auto& [key, value] : kListEntries) texts.push_back(key + "=" + value);
  // A stable sort keeps entries that compare equal in the order they were added, and the list is
  // held to the same order.
  std::stable_sort(texts.begin(), texts.end(), [](const std::string& a, const std::string& b) { return LessText(a, b); });
  // An ASSERT, because the loop below uses the list's count to index texts.
  ASSERT_EQ(list.Count(), static_cast<int>(texts.size()));
  for (int i = 0; i < list.Count(); ++i) {
    EXPECT_EQ(std::string(list.Name(i)) + "=" + std::string(list.ValueAt(i)), texts[static_cast<std::size_t>(i)]) << i;
  }
}

// The expected value comes from a plain scan of the list, so the lookup must agree with it however
// it searches. Names match without regard to case: before sorting, "N0A" and "n0a" both give "t",
// the value of the earlier entry.
TEST(ConfigList, ValueIsTheFirstEntrysOfTheNameInListOrder) {
  TConfigList list = ListOf(kListEntries);
  // Runs once in the order of adding and once sorted. Sorting can change which of several equal
  // names comes first, and Value must follow.
  for (int sorted = 0; sorted < 2; ++sorted) {
    if (sorted == 1) list.Sort();
    for (const auto& [key, value] : kListEntries) {
      // The scan below needs no bound, since each key it looks for was taken from the list itself.
      int first = 0;
      while (!SameText(list.Name(first), key)) ++first;
      EXPECT_EQ(list.Value(key), list.ValueAt(first)) << key << (sorted ? " sorted" : "");
      EXPECT_EQ(list.Value(FoldedText(key)), list.ValueAt(first)) << key;
    }
    // An absent name reads as empty text, just as the entry "ab" with its empty value does, so the
    // result alone does not tell the two apart.
    EXPECT_EQ(list.Value("missing"), "");
    EXPECT_EQ(list.Value("a "), "");
  }
}

// Blanks are removed from the Default value, giving "MyDump", and that finds [mydump] without
// regard to case. The usual [Dump] section is then not read, so its tag 1 is missing from the
// table.
TEST_F(ConfigTest, FormatsSectionIsTheOneDefaultNames) {
  LoadConfigText("[System]\nDefault=My Dump\n[Dump]\n$1=1I\n[mydump]\n$2=2I\n", config);
  ASSERT_EQ(config.FormatTable.size(), 1u);
  EXPECT_EQ(config.FormatTable[0].Tag, 2);
}

// Both loads go into the same object. The second has no text at all, so whatever the first one set
// can only have been cleared by the load itself.
TEST_F(ConfigTest, EveryLoadStartsFromTheDefaults) {
  LoadConfigText("[System]\nVerbose=On\nWarning=Off\nOutputExt=.txt\n[Const]\nk=1,float\n[Dump]\n$1=1I\n", config);
  LoadConfigText("", config);
  EXPECT_FALSE(config.Verbose);
  EXPECT_TRUE(config.Warning);
  EXPECT_EQ(config.OutputExt, ".dmp");
  EXPECT_EQ(config.Const('k').Kind, 0);
  EXPECT_TRUE(config.FormatTable.empty());
  EXPECT_EQ(config.ConfigList.Count(), 0);
}

TEST_F(ConfigTest, LoadConfigReadsTheFileThroughTheFileLayer) {
  TMemoryFiles files;
  files.Put("tessel.ini", "[System]\r\nConvert=On\r\n[Const]\r\nF=0.5,float\r\n[Dump]\r\n$0102=2I4F\r\n");
  TFileApi* previous = SetFileApi(&files);
  LoadConfig("tessel.ini", config);
  // Restored before the first ASSERT, which would leave the test on failure with the file layer
  // still set to a local object.
  SetFileApi(previous);
  EXPECT_TRUE(config.Convert);
  EXPECT_EQ(config.Const('F').Value, 0.5);
  ASSERT_EQ(config.FormatTable.size(), 1u);
  EXPECT_EQ(config.FormatTable[0].Tag, 0x0102);
}

// Reads the real file through the file layer in place, so the source tree has to be reachable at
// run time under the path the compiler saw.
TEST_F(ConfigTest, ShippedIniHoldsTheDefaultsAndNeutralFactors) {
  const std::string source = __FILE__;
  // Everything before the last "tests" in the path is the project's folder:
  // "tests/ts_config_test.cpp" gives "tessel.ini". The file's own name holds "test" but not
  // "tests", so the search from the end stops at the folder.
  LoadConfig(source.substr(0, source.rfind("tests")) + "tessel.ini", config);
  EXPECT_FALSE(config.Verbose);
  EXPECT_FALSE(config.Convert);
  EXPECT_TRUE(config.Warning);
  EXPECT_EQ(config.OutputExt, ".dmp");
  EXPECT_EQ(config.FormatSection, "Dump");
  for (const char name : {'F', 'W', 'C', 'K', 'p', 'r'}) {
    EXPECT_EQ(config.Const(name).Kind, 'F') << name;
    EXPECT_EQ(config.Const(name).Value, 1.0) << name;
  }
  EXPECT_EQ(config.Const('t').Kind, 'I');
  EXPECT_EQ(config.Const('t').Value, 1.0);
  // The STAT tags of the bundled scene have formats, so that its frames
  // are dumped: tag and number of values after it.
  for (const auto& [tag, values] : {std::pair{0x0002, 4}, std::pair{0x0003, 7}, std::pair{0x0010, 2}}) {
    const std::int32_t at = FindFormat(config.FormatTable, tag);
    // Must stop the test for a missing format, because the index is used on the table just below.
    ASSERT_GE(at, 0) << tag;
    std::int32_t count = 0;
    // Only the total over the groups is compared, so a format may divide its values into groups in
    // another way and still pass.
    for (const TFmtGroup& group : config.FormatTable[static_cast<std::size_t>(at)].Groups) count += group.Count;
    EXPECT_EQ(count, values) << tag;
  }
}

// ---- [Const] -----------------------------------------------------------------

struct ConstCase {
  std::string line;
  char name;
  // 'F' for the kind float and 'I' for integer; a constant that no line defines has 0.
  char kind;
  double value;
};

// Test listings show a case by its text.
void PrintTo(const ConstCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.line); }

class ConstDefinedTest : public ConfigTest, public ::testing::WithParamInterface<ConstCase> {};

// "k = 25.4, float ; mm" is cleaned to "25.4,float" and split at the comma into number and kind.
// The value must equal the literal exactly, with no tolerance, and integer constants are held as a
// double too.
TEST_P(ConstDefinedTest, SetsKindAndValue) {
  const ConstCase& c = GetParam();
  LoadConfigText("[Const]\n" + c.line + "\n", config);
  EXPECT_EQ(config.Const(c.name).Kind, c.kind) << c.line;
  EXPECT_EQ(config.Const(c.name).Value, c.value) << c.line;
}

// CleanValue leaves a tab inside the text, so "1,\tfloat\t" still has one in front of the kind; it
// has to be trimmed after the split.
const ConstCase kConstCases[] = {
    {"k = 25.4, float ; mm", 'k', 'F', 25.4},
    {"k=2,integer", 'k', 'I', 2.0},
    {"k=1.5e3,float", 'k', 'F', 1500.0},
    {"k=-0.001,float", 'k', 'F', -0.001},
    {"k=1,\tfloat\t", 'k', 'F', 1.0},   // the kind is trimmed of control characters
    {"\xC0=7,float", '\xC0', 'F', 7.0},  // any byte names a constant
};

INSTANTIATE_TEST_SUITE_P(Table, ConstDefinedTest, ::testing::ValuesIn(kConstCases));

// Names of constants differ by case: defining k leaves K undefined.
TEST_F(ConfigTest, UndefinedConstantsReadAsKindZeroValueZero) {
  LoadConfigText("[Const]\nk=3,float\n", config);
  EXPECT_EQ(config.Const('K').Kind, 0);
  EXPECT_EQ(config.Const('K').Value, 0.0);
  EXPECT_EQ(config.Const('F').Kind, 0);
}

// If each line set its own value, K would read as integer 2 and k would end as integer 3. Repeated
// keys are no error.
TEST_F(ConfigTest, RepeatedConstantKeysAllTakeTheFirstLinesValue) {
  LoadConfigText("[Const]\nk=1,float\nK=2,integer\nk=3,integer\n", config);
  // k and K are two constants, but the reader matches their keys without
  // regard to case, so every line carries the first one's value.
  EXPECT_EQ(config.Const('k').Kind, 'F');
  EXPECT_EQ(config.Const('k').Value, 1.0);
  EXPECT_EQ(config.Const('K').Kind, 'F');
  EXPECT_EQ(config.Const('K').Value, 1.0);
}

struct ConstErrorCase {
  std::string name;
  std::string value;  // as written after "="
  // By the rows below, 3001 is a value without a comma, 3002 a kind other than exactly "float" or
  // "integer", and 3003 a name that is not one byte long.
  std::int32_t code;
};

// Test listings show a case by its text.
void PrintTo(const ConstErrorCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.value); }

const ConstErrorCase kConstErrorCases[] = {
    {"k", "1;float", 3001},  // the comment is cut before the comma is looked for
    {"k", "1", 3001},
    {"k", "", 3001},
    {"k", "1,5,float", 3002},  // the first comma splits: "5,float" is no kind
    {"k", "2,Integer", 3002},
    {"k", "2,Float", 3002},
    {"k", "2,", 3002},
    {"k", "abc,Float", 3002},  // the kind is checked before the number
    {"kk", "1,float", 3003},
    {"", "1,float", 3003},
};

// Serves two tests, so each row is tried on the entry check alone and again through a whole load.
class ConstErrorTest : public ConfigTest, public ::testing::WithParamInterface<ConstErrorCase> {};

// SetConstant is handed the value already cleaned. With "1;float" the cleaning leaves "1", and the
// missing comma gives 3001.
TEST_P(ConstErrorTest, EntryCheckGivesTheCode) {
  const ConstErrorCase& c = GetParam();
  EXPECT_EQ(SetConstant(config, c.name, CleanValue(c.value)), c.code) << c.name << "=" << c.value;
}

// The bad line stands between two good ones, a and z, to show where reading stops. The error is
// returned, not thrown, and what was set before it stays in the configuration.
TEST_P(ConstErrorTest, TheFirstBadEntryEndsTheLoadNamingTheWholeKey) {
  const ConstErrorCase& c = GetParam();
  const TConfigError error =
      LoadConfigText("[Const]\na=1,float\n" + c.name + "=" + c.value + "\nz=5,float\n", config);
  EXPECT_EQ(error.Code, c.code) << c.name << "=" << c.value;
  EXPECT_EQ(error.Message, std::string(CONSOLE_TEXT("неверная конфигурация параметра ")) + c.name);
  EXPECT_EQ(config.Const('a').Kind, 'F') << "entries before the bad one are read";
  EXPECT_EQ(config.Const('z').Kind, 0) << "entries after the bad one are not";
}

INSTANTIATE_TEST_SUITE_P(Table, ConstErrorTest, ::testing::ValuesIn(kConstErrorCases));

// Taken as an entry, "kk" would end the load with code 3003 and k would never be read.
TEST_F(ConfigTest, ConstLineWithoutEqualsIsPassedOver) {
  LoadConfigText("[Const]\nkk\nk=2,float\n", config);
  EXPECT_EQ(config.Const('k').Value, 2.0);
}

// In Windows-1251 each Cyrillic letter is one byte, so the text is 32 bytes long; in UTF-8 it
// would be 61. Spelling the bytes out keeps the expectation independent of how this source is
// encoded.
TEST_F(ConfigTest, MessageTextIsWindows1251Bytes) {
  EXPECT_EQ(std::string(CP1251("неверная конфигурация параметра ")),
            "\xED\xE5\xE2\xE5\xF0\xED\xE0\xFF \xEA\xEE\xED\xF4\xE8\xE3\xF3\xF0\xE0\xF6\xE8\xFF "
            "\xEF\xE0\xF0\xE0\xEC\xE5\xF2\xF0\xE0 ");
}

// The kind here is valid, so the entry passes the checks that return a code and fails only at the
// number. That failure is thrown, so a caller of LoadConfigText has two ways of failing to deal
// with.
TEST_F(ConfigTest, UnreadableConstantNumberIsAConversionError) {
  try {
    LoadConfigText("[Const]\nk=abc,float\n", config);
    FAIL() << "no conversion error";
  } catch (const TConvertError& error) {
    EXPECT_STREQ(error.what(), "'abc' is not a valid floating point value");
  }
}

// ---- numbers of constants ----------------------------------------------------

struct DecimalCase {
  std::string text;
  double value;
};

// Test listings show a case by its text.
void PrintTo(const DecimalCase& c, std::ostream* os) { *os << ::testing::PrintToString(c.text); }

class DecimalValueTest : public ::testing::TestWithParam<DecimalCase> {};

// Compared exactly: the reader must arrive at the same double as the compiler does for the
// literal, also for 0.1, which has no exact binary form.
TEST_P(DecimalValueTest, ReadsTheDecimalForm) {
  EXPECT_EQ(DecimalValue(GetParam().text), GetParam().value) << GetParam().text;
}

// Digits may be missing on one side of the point, as in "1." and ".5", but not on both: "." is
// among the refused texts below.
const DecimalCase kDecimalCases[] = {
    {"1", 1.0},         {"-2.5", -2.5},  {"+3", 3.0},      {"1.5e3", 1500.0}, {"1E-2", 0.01},
    {"1.", 1.0},        {".5", 0.5},     {"-.5e+1", -5.0}, {"007", 7.0},      {"0.1", 0.1},
    {"+1.25E+02", 125.0}, {"1e308", 1e308},
};

INSTANTIATE_TEST_SUITE_P(Table, DecimalValueTest, ::testing::ValuesIn(kDecimalCases));

class NotDecimalTest : public ::testing::TestWithParam<std::string> {};

TEST_P(NotDecimalTest, ThrowsQuotingTheText) {
  const std::string& text = GetParam();
  try {
    DecimalValue(text);
    FAIL() << "accepted: " << text;
  } catch (const TConvertError& error) {
    // These texts are all shorter than 60 bytes, so the message quotes them whole.
    EXPECT_EQ(std::string(error.what()), "'" + text + "' is not a valid floating point value");
  }
}

// Numbers out of range are refused in both directions: "1e999" does not become infinity, nor
// "1e-999" zero. A tab at either end is refused too, as DecimalValue trims nothing itself, and so
// are "inf", "nan" and "0x10", which the C library's strtod would accept.
INSTANTIATE_TEST_SUITE_P(Table, NotDecimalTest,
                         ::testing::Values("", "+", "-", ".", "e3", "1e", "1e+", "++1", "+-1", "1.2.3",
                                           "inf", "nan", "0x10", "1\t", "\t1", "1,5", "1e999", "-1e999",
                                           "1e-999", "1d3"));

}  // namespace
}  // namespace tessel
