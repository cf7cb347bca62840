// tessel: dumps X2 BOB model files as commented text.
// Edited dumps that the assembler cannot read back: each fault is listed
// with the line and column where it stands and what was expected there,
// every fault of the file is listed, and no model is made. The dumps are
// real ones, of a small model and scene with Exact=On, edited line by line.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "config/ts_config.h"
#include "io/cp1251.h"
#include "io/memory_files.h"
#include "robust_run.h"
#include "tools/bob_fixture.h"

namespace tessel {
namespace {

// A model of one material and one body of two points and two entries, and
// a scene of one path with a name, a constant and a frame.
constexpr std::string_view kInput = R"(
'BOB1' 'MAT5' l:1 repeat 24 { w:3 } '/MAT'
  'BODY' w:1 l:10 l:20
    'POIN' l:2 w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 w:25 l:8 l:9 l:10 l:11 l:12 l:13 l:14 '/POI'
    'PART' l:1 l:0 w:1 l:0 l:2 l:0 l:1 l:0 l:9 l:1 l:0 l:1 l:8 '/PAR'
  '/BOD' '/BOB'
'CUT1' l:1 l:1
  'PATH' l:1 l:2 l:0 l:0 l:0 'NAME' z"cam" '/NAM' 'CONS' l:1 l:0 l:5 '/CON' l:1 'STAT' l:2 l:10 l:1 l:2 l:3 '/STA' '/PAT'
'/CUT'
)";

// Its dump, line by line (from line 4 on; lines 1 to 3 are the header):
//   4 //@MAT5 1                      17 //parts = 2
//   5 MATERIAL5: 3; ... 3;           18 // материал = 0
//   7 //@BODY 1                      19 0; 1; 0; 9; // 0
//   8 10; // 20 Automatic body size  20 1; 0; 1; 8; // 1
//   9 //@POIN 2                      22 VER: 1;
//  10 //@PART 1 0                    23 //@CUT1 1
//  11 //@part 1                      24 //@PATH 0 0 0
//  12 //@group 0 2                   25 P 1; B 2; N cam; K 1; 0;5.000000@5;
//  13 25; 1; 2; 3; 4; 5; 6; 7; // 0  26 //@skip 1
//  14 25; 8; 9; 10; 11; ...; // 1    27 //@STAT
//                                    28 { 0x0002; 10; 1;2;3; } // 1
constexpr std::string_view kIni = "[System]\r\nExact=On\r\n[Const]\r\nK=1,float\r\n[Dump]\r\n$0002=1I3p\r\n";

std::string RealDump() {
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, std::string(kIni), BuildFixture(kInput));
  return result.Dump != nullptr ? *result.Dump : std::string();
}

// An edit of the dump: its text from is replaced by to (all of it when
// from is empty).
struct TEdit {
  std::string_view from;
  std::string_view to;
};

std::string Edited(std::string dump, const std::vector<TEdit>& edits) {
  for (const TEdit& edit : edits) {
    if (edit.from.empty()) {
      dump = edit.to;
      continue;
    }
    const std::size_t at = dump.find(edit.from);
    EXPECT_NE(at, std::string::npos) << edit.from;
    if (at != std::string::npos) dump.replace(at, edit.from.size(), edit.to);
  }
  return dump;
}

struct TExpectedError {
  std::int64_t line;
  std::int64_t column;
  std::string_view words;  // what the message must say
};

struct TErrorCase {
  const char* name;
  std::vector<TEdit> edits;
  std::vector<TExpectedError> errors;  // all of them, in order
};

// The dump's three header lines, and the first two alone.
const std::string kHeader = RealDump().substr(0, RealDump().find("\r\n\r\n") + 4);
const std::string kHeaderCut = kHeader.substr(0, kHeader.size() - 2);

std::string AllMessages(const TAssembled& result) {
  std::string text;
  for (const TDumpError& error : result.Errors) {
    text += std::to_string(error.Line) + ":" + std::to_string(error.Column) + ": " + error.Message + "\n";
  }
  return text;
}

const TErrorCase kCases[] = {
    {"BadNumber", {{"25; 8; 9; 10;", "25; 8; 9; ten;"}}, {{14, 11, "expected a value of the point"}}},
    {"NumberBeyond32Bits", {{"25; 8; 9; 10;", "25; 8; 9; 4294967296;"}}, {{14, 11, "does not fit 32 bits"}}},
    {"MissingRow", {{"25; 8; 9; 10; 11; 12; 13; 14; // 1\r\n", ""}}, {{0, 0, "the point table has 1 rows and //@POIN says 2"}}},
    {"RowTooLong", {{"0; 1; 0; 9; // 0", "0; 1; 0; 9; 7; // 0"}}, {{19, 13, "\"// \""}}},
    {"RowNumberedWrong", {{"1; 0; 1; 8; // 1", "1; 0; 1; 8; // 2"}}, {{20, 13, "numbered 2 where row 1"}}},
    {"StrayLine", {{"1; 0; 1; 8; // 1\r\n", "1; 0; 1; 8; // 1\r\nhello\r\n"}}, {{21, 1, "a point index of the entry"}}},
    {"CountDisagreesWithRows", {{"//parts = 2", "//parts = 3"}}, {{0, 0, "says 3 entries and has 2"}}},
    {"BrokenEscape", {{"N cam;", "N c%zm;"}}, {{25, 14, "escape"}}},
    {"MaterialLineInAnotherEncoding", {{CP1251("// материал = 0"), "// материал = 0"}},
     {{18, 1, "a material line whose words are not Windows-1251"}}},
    {"HeaderValueEditedBesideItsExactLine", {{"P 1; B 2; N cam;", "P 1; B 2; C 5; N cam;"}},
     {{25, 11, "does not show //@PATH's value 0"}}},
    {"TextWhereANumberBelongs", {{"0; 1; 0; 9; // 0", "hull;  // 0"}}, {{19, 1, "a point index of the entry"}}},
    {"TwoFaults", {{"25; 8; 9; 10;", "25; 8; 9; ten;"}, {"N cam;", "N c%zm;"}},
     {{14, 11, "expected a value of the point"}, {25, 14, "escape"}}},
    {"EmptyFile", {{"", ""}}, {{1, 1, "the empty line after the dump's header lines"}}},
    {"HeaderWithoutItsEmptyLine", {{"", kHeaderCut}},
     {{3, 1, "the empty line after the dump's header lines"}}},
};

class EditedDumps : public testing::TestWithParam<TErrorCase> {};

// Line 0 in a case: the error stands wherever the assembler finds the
// disagreement; only its words are checked.
TEST_P(EditedDumps, ListEveryFaultWithItsPlaceAndMakeNoModel) {
  const TErrorCase& c = GetParam();
  const std::string dump = Edited(RealDump(), c.edits);
  TConfig config;
  ASSERT_FALSE(LoadConfigText(std::string(kIni), config));
  const TAssembled result = AssembleDump(dump, config);
  EXPECT_TRUE(result.Model.empty());
  EXPECT_EQ(result.ErrorCount, c.errors.size());
  ASSERT_EQ(result.Errors.size(), c.errors.size()) << AllMessages(result);
  for (std::size_t i = 0; i < c.errors.size(); ++i) {
    const TDumpError& error = result.Errors[i];
    const TExpectedError& expected = c.errors[i];
    if (expected.line != 0) {
      EXPECT_EQ(error.Line, expected.line) << error.Message;
      EXPECT_EQ(error.Column, expected.column) << error.Message;
    }
    EXPECT_NE(error.Message.find(expected.words), std::string::npos) << error.Message;
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, EditedDumps, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<TErrorCase>& info) { return std::string(info.param.name); });

// The unedited dump comes back as its input, and so does the header alone:
// it is the dump of an empty input.
TEST(EditedDumps, UneditedDumpAndHeaderAloneAreNoFault) {
  TConfig config;
  ASSERT_FALSE(LoadConfigText(std::string(kIni), config));
  const TAssembled whole = AssembleDump(RealDump(), config);
  EXPECT_EQ(whole.ErrorCount, 0u);
  EXPECT_EQ(whole.Model, BuildFixture(kInput));
  const TAssembled header = AssembleDump(kHeader, config);
  EXPECT_EQ(header.ErrorCount, 0u);
  EXPECT_TRUE(header.Model.empty());
}

// A body of two POIN blocks dumps only the second one's table: its Exact
// dump cannot give the first one back, and says so instead of writing a
// model without it.
TEST(EditedDumps, ABodyOfTwoPointBlocksIsNoModel) {
  const std::string input = BuildFixture(
      "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:1 l:2 'POIN' l:1 w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 '/POI' "
      "'POIN' l:1 w:25 l:8 l:9 l:10 l:11 l:12 l:13 l:14 '/POI' '/BOD' '/BOB'");
  TMemoryFiles files;
  const robust::TRunResult run = robust::RunInMemory(files, std::string(kIni), input);
  ASSERT_NE(run.Dump, nullptr);
  TConfig config;
  ASSERT_FALSE(LoadConfigText(std::string(kIni), config));
  const TAssembled result = AssembleDump(*run.Dump, config);
  EXPECT_TRUE(result.Model.empty());
  ASSERT_EQ(result.Errors.size(), 1u) << AllMessages(result);
  EXPECT_NE(result.Errors[0].Message.find("a second POIN block in one body"), std::string::npos);
}

}  // namespace
}  // namespace tessel
