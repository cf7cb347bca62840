// tessel: dumps X2 BOB model files as commented text.
// Every golden input cut short at every length, and mutated in a fixed set
// of ways, with Convert off and on: each run ends with exit 0, writes the
// end-of-input line at most once, keeps its dump and its heap within their
// bounds and leaves the input as it was. The dense inputs at the end show
// that the bounds hold where the dump grows fastest.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "decoders/body_model.h"
#include "golden_case_ini.h"
#include "heap_peak_operators.h"  // the heap of this binary is counted
#include "io/cp1251.h"
#include "io/memory_files.h"
#include "io/text_pieces.h"
#include "robust_run.h"
#include "tools/bob_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

struct TGoldenCase {
  std::string name;
  std::string ini;
  std::string input;
};

void PrintTo(const TGoldenCase& c, std::ostream* os) { *os << c.name; }

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The cases with an input and a configuration whose run ends with exit 0:
// the others show the driver's refusals, which no input changes.
std::vector<TGoldenCase> GoldenCases() {
  std::vector<TGoldenCase> cases;
  const fs::path root = fs::path(TESSEL_SOURCE_DIR) / "tests" / "golden";
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(root, error)) {
    const fs::path dir = entry.path();
    const std::optional<std::string> ini = golden::CaseIni(dir);
    if (!fs::exists(dir / "input.txt") || !ini) continue;
    if (fs::exists(dir / "expected.code") && std::stoi("0" + ReadFile(dir / "expected.code")) != 0) continue;
    cases.push_back({dir.filename().string(), *ini, BuildFixture(ReadFile(dir / "input.txt"))});
  }
  std::sort(cases.begin(), cases.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  return cases;
}

// Runs one input and says what went wrong, "" when nothing did.
std::string Check(const std::string& ini, const std::string& input) {
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, ini, input);
  std::string broken = robust::BrokenRule(result);
  if (broken.empty() && result.ExitCode != 0)
    broken = "exit " + std::to_string(result.ExitCode) + ": " + result.Out + result.Err;
  return broken;
}

// Collects what went wrong, naming the run, and shows the first few.
class TFailures {
 public:
  void Add(const std::string& run, const std::string& broken) {
    if (broken.empty()) return;
    if (++count_ <= kShown) text_ += run + ": " + broken + "\n";
  }
  bool Empty() const { return count_ == 0; }
  std::string Text() const { return std::to_string(count_) + " runs broke a rule, the first ones:\n" + text_; }

 private:
  static constexpr int kShown = 10;
  int count_ = 0;
  std::string text_;
};

constexpr const char* kConvertValues[] = {"Off", "On"};

// ---- mutations ------------------------------------------------------------

constexpr std::string_view kTags[] = {"BOB1", "/BOB", "CUT1", "/CUT", "BODY", "/BOD", "POIN", "/POI", "PART", "/PAR",
                                      "WEIG", "/WEI", "BONE", "/BON", "MAT5", "/MAT", "INFO", "/INF", "PATH", "/PAT",
                                      "NAME", "/NAM", "CONS", "/CON", "NOTE", "/NOT", "STAT", "/STA"};
// Counts that promise far more than any input holds, or nothing.
constexpr std::string_view kCounts[] = {std::string_view("\x7F\xFF\xFF\xFF", 4), std::string_view("\x80\0\0\0", 4),
                                        std::string_view("\xFF\xFF\xFF\xFF", 4), std::string_view("\0\x01\0\0", 4)};
constexpr int kMutantsPerCase = 48;

// Draws from the generator's raw output, so that the same seed gives the
// same mutants with every standard library.
class TDraw {
 public:
  explicit TDraw(std::uint32_t seed) : rng_(seed) {}
  std::size_t Below(std::size_t n) { return n == 0 ? 0 : rng_() % n; }

 private:
  std::mt19937 rng_;
};

// One change at a random place; what names it for the failure message.
void MutateOnce(std::string& bytes, TDraw& draw, std::string& what) {
  const std::size_t at = draw.Below(bytes.size());
  const std::size_t kind = draw.Below(8);
  what.append(" ").append(std::to_string(kind)).append("@").append(std::to_string(at));
  if (bytes.empty() && kind != 4 && kind != 6) return;
  switch (kind) {
    case 0:
      bytes[at] = static_cast<char>(bytes[at] ^ (1 << draw.Below(8)));
      break;
    case 1:
      bytes[at] = '\x00';
      break;
    case 2:
      bytes[at] = '\xFF';
      break;
    case 3:
      bytes[at] = '\x7F';
      break;
    case 4:
      bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), static_cast<char>(draw.Below(256)));
      break;
    case 5:
      bytes.erase(at, 1 + draw.Below(8));
      break;
    case 6:
      bytes.insert(at, kTags[draw.Below(std::size(kTags))]);
      break;
    default:
      bytes.replace(at, 4, kCounts[draw.Below(std::size(kCounts))]);
      break;
  }
}

// The seed of a case: its name's FNV-1a hash, fixed across runs.
std::uint32_t SeedOf(std::string_view name) {
  std::uint32_t hash = 2166136261u;
  for (const char c : name) hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
  return hash;
}

// ---- the sweep --------------------------------------------------------------

class RobustnessSweep : public ::testing::TestWithParam<TGoldenCase> {};

TEST_P(RobustnessSweep, EveryPrefixEndsCleanly) {
  const TGoldenCase& c = GetParam();
  TFailures failures;
  for (const char* convert : kConvertValues) {
    const std::string ini = robust::WithSwitch(c.ini, "Convert", convert);
    for (std::size_t length = 0; length <= c.input.size(); ++length) {
      failures.Add(std::string("Convert=") + convert + ", first " + std::to_string(length) + " bytes",
                   Check(ini, c.input.substr(0, length)));
    }
  }
  EXPECT_TRUE(failures.Empty()) << failures.Text();
}

TEST_P(RobustnessSweep, MutantsEndCleanly) {
  const TGoldenCase& c = GetParam();
  TFailures failures;
  for (const char* convert : kConvertValues) {
    const std::string ini = robust::WithSwitch(c.ini, "Convert", convert);
    TDraw draw(SeedOf(c.name));
    for (int m = 0; m < kMutantsPerCase; ++m) {
      std::string bytes = c.input;
      std::string what;
      const std::size_t changes = 1 + draw.Below(3);
      for (std::size_t k = 0; k < changes; ++k) MutateOnce(bytes, draw, what);
      failures.Add(std::string("Convert=") + convert + ", mutant " + std::to_string(m) + " (kind@offset:" + what + ")",
                   Check(ini, bytes));
    }
  }
  EXPECT_TRUE(failures.Empty()) << failures.Text();
}

// ---- offsets in the message lines --------------------------------------------

// The message lines' prefixes, after which Offsets puts "@XXXXXXXX ".
constexpr std::string_view kMessagePrefixes[] = {"//Err: ", "//Warn: ", "//Note: ", "Err: "};
constexpr std::size_t kOffsetText = 10;  // "@", eight hexadecimal digits, a blank

std::uint32_t BigEndianAt(std::string_view input, std::size_t at, std::size_t bytes) {
  std::uint32_t v = 0;
  for (std::size_t i = 0; i < bytes; ++i) v = v << 8 | static_cast<unsigned char>(input[at + i]);
  return v;
}

// The hexadecimal number after text in line, or -1.
std::int64_t HexAfter(std::string_view line, std::string_view text) {
  const std::size_t at = line.find(text);
  if (at == std::string_view::npos || line.size() < at + text.size() + 8) return -1;
  return std::stoll(std::string(line.substr(at + text.size(), 8)), nullptr, 16);
}

// What is wrong with the offset a message line reports, by the line's
// kind: "" when it points at what the line names. previous is the offset
// of the line before, for the second line of an unexpected tag.
std::string OffsetFault(std::string_view text, std::int64_t offset, std::int64_t previous, std::string_view input) {
  const auto size = static_cast<std::int64_t>(input.size());
  const auto at = static_cast<std::size_t>(offset);
  const auto holds = [&](std::int64_t bytes) { return offset >= 0 && offset + bytes <= size; };
  // The bytes at the offset, read as the run reads them: zeros past the end.
  const auto bytes_at = [&](std::size_t count) {
    std::string bytes(input.substr(at, count));
    bytes.resize(count, '\0');
    return bytes;
  };
  if (offset < 0 || offset > size) return "beyond the input";
  if (text.find(CP1251("Неожиданный конец файла")) != std::string_view::npos) {
    return offset == size ? "" : "not the input's end";
  }
  if (const std::size_t found = text.find(CP1251(", обнаружили ")); found != std::string_view::npos) {
    // The tag's four bytes, or fewer where one of them ended the line.
    const std::string_view tag = text.substr(found + CP1251(", обнаружили ").size(), 4);
    return bytes_at(tag.size()) == tag ? "" : "not the unexpected tag";
  }
  if (text.find(CP1251("Неверный формат")) != std::string_view::npos) return offset == previous ? "" : "not the tag's";
  if (const std::int64_t tag = HexAfter(text, CP1251("Неизвестный тег ")); tag >= 0) {
    return holds(2) && BigEndianAt(input, at, 2) == (static_cast<std::uint32_t>(tag) & 0xFFFF) ? "" : "not the point tag";
  }
  if (const std::int64_t tag = HexAfter(text, CP1251("тега 0x")); tag >= 0) {
    return holds(4) && BigEndianAt(input, at, 4) == static_cast<std::uint32_t>(tag) ? "" : "not the record's tag";
  }
  if (const std::int64_t value = HexAfter(text, CP1251("доп. тег ")); value >= 0) {
    return holds(4) && BigEndianAt(input, at, 4) == static_cast<std::uint32_t>(value) ? "" : "not the extra tag";
  }
  if (text.find(CP1251("места для непрочитанных")) != std::string_view::npos) {
    return holds(2) && KnownValueCount(static_cast<std::int32_t>(BigEndianAt(input, at, 2))) == 0 ? "" : "not a point of unknown kind";
  }
  if (const std::size_t found = text.find(CP1251("закрывающий оператор ")); found != std::string_view::npos) {
    const std::string_view closing = text.substr(found + CP1251("закрывающий оператор ").size(), 4);
    return bytes_at(4) != closing ? "" : "the closing tag stands there";
  }
  return holds(2) ? "" : "no value there";
}

// The dump with every offset field of a message line taken out; the
// offset faults found on the way go to failures.
std::string WithoutOffsets(std::string_view dump, std::string_view input, TFailures& failures, const std::string& run) {
  std::string plain;
  std::int64_t previous = -1;
  while (!dump.empty()) {
    const std::size_t end = std::min(dump.find('\n'), dump.size() - 1) + 1;
    std::string_view line = dump.substr(0, end);
    dump.remove_prefix(end);
    for (const std::string_view prefix : kMessagePrefixes) {
      const std::size_t at = line.find(std::string(prefix) + "@");
      if (at == std::string_view::npos || line.size() < at + prefix.size() + kOffsetText) continue;
      const std::int64_t offset = std::stoll(std::string(line.substr(at + prefix.size() + 1, 8)), nullptr, 16);
      const std::string fault = OffsetFault(line, offset, previous, input);
      if (!fault.empty()) failures.Add(run, fault + ": " + std::string(line));
      previous = offset;
      plain.append(line.substr(0, at + prefix.size()));
      line.remove_prefix(at + prefix.size() + kOffsetText);
      break;
    }
    plain.append(line);
  }
  return plain;
}

// With Offsets on, every message line of a golden input and of its mutants
// says where the input holds what the line names (the unexpected tag, the
// point tag, the record's tag, the extra tag, the input's end ...), and the
// dump is otherwise the dump without them, byte for byte.
TEST_P(RobustnessSweep, OffsetsPointAtWhatTheLinesName) {
  const TGoldenCase& c = GetParam();
  TFailures failures;
  for (const char* convert : kConvertValues) {
    const std::string ini = robust::WithSwitch(c.ini, "Convert", convert);
    TDraw draw(SeedOf(c.name) ^ 0x0FF5E7u);
    for (int m = 0; m <= 16; ++m) {
      std::string bytes = c.input;
      std::string what;
      for (std::size_t k = 0; m > 0 && k < 1 + draw.Below(3); ++k) MutateOnce(bytes, draw, what);
      const std::string run = std::string("Convert=") + convert + (m == 0 ? "" : ", mutant" + what);
      TMemoryFiles plain_files;
      const robust::TRunResult plain = robust::RunInMemory(plain_files, robust::WithSwitch(ini, "Offsets", "Off"), bytes);
      TMemoryFiles offset_files;
      const robust::TRunResult with = robust::RunInMemory(offset_files, robust::WithSwitch(ini, "Offsets", "On"), bytes);
      if (plain.Dump == nullptr || with.Dump == nullptr) {
        failures.Add(run, "no dump");
        continue;
      }
      if (WithoutOffsets(*with.Dump, bytes, failures, run) != *plain.Dump) failures.Add(run, "another dump besides the offsets");
    }
  }
  EXPECT_TRUE(failures.Empty()) << failures.Text();
}

INSTANTIATE_TEST_SUITE_P(Golden, RobustnessSweep, ::testing::ValuesIn(GoldenCases()),
                         [](const ::testing::TestParamInfo<TGoldenCase>& info) { return info.param.name; });

// ---- the same dump in pieces ----------------------------------------------------

// The dump of a run whose tables and frame runs are cut into pieces of
// rows rows, formatted on workers (nullptr: in line, as each comes).
std::string DumpInPieces(TPieceWorkers* workers, std::size_t rows, const std::string& ini, const std::string& input) {
  TTableWriter tables(workers, rows);
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, ini, input, &tables);
  return result.Dump != nullptr ? *result.Dump : "(no dump) " + result.Out + result.Err;
}

// Every prefix and mutant of the golden inputs, cut into pieces of one to
// three rows on three workers, dumps exactly what it dumps in one piece:
// the pieces meet at every kind of row, end of input and error line.
TEST_P(RobustnessSweep, PiecesGiveTheSameDump) {
  const TGoldenCase& c = GetParam();
  TPieceWorkers workers(3);
  TFailures failures;
  const auto compare = [&](const std::string& run, const std::string& ini, const std::string& input) {
    const std::string whole = DumpInPieces(nullptr, 1u << 30, ini, input);
    for (const std::size_t rows : {1, 2, 3}) {
      if (DumpInPieces(&workers, rows, ini, input) != whole) {
        failures.Add(run + ", pieces of " + std::to_string(rows), "a different dump");
      }
    }
  };
  for (const char* convert : kConvertValues) {
    const std::string ini = robust::WithSwitch(c.ini, "Convert", convert);
    for (std::size_t length = 0; length <= c.input.size(); length += 1 + length / 8) {
      compare(std::string("Convert=") + convert + ", first " + std::to_string(length) + " bytes", ini,
              c.input.substr(0, length));
    }
    TDraw draw(SeedOf(c.name));
    for (int m = 0; m < kMutantsPerCase / 4; ++m) {
      std::string bytes = c.input;
      std::string what;
      MutateOnce(bytes, draw, what);
      compare(std::string("Convert=") + convert + ", mutant" + what, ini, bytes);
    }
  }
  EXPECT_TRUE(failures.Empty()) << failures.Text();
}

// Bodies whose point table changes after the merge ahead of time began: a
// second POIN block, with weights between and after.
TEST(PiecesOfBodies, SecondPointTableGivesTheSameDump) {
  const char* kBodies[] = {
      "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:0 l:0 "
      "'POIN' l:6 repeat 6 { w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 } '/POI' "
      "'WEIG' l:6 repeat 6 { w:1 w:0 l:100 } '/WEI' "
      "'POIN' l:5 w:27 l:9 l:8 l:9 l:1 l:2 l:3 l:4 l:5 l:6 w:25 l:1 l:8 l:9 l:1 l:2 l:3 l:4 "
      "w:27 l:9 l:8 l:9 l:7 l:7 l:7 l:7 l:7 l:7 w:31 l:3 l:3 l:3 l:1 l:2 l:3 l:4 l:5 l:6 l:7 l:8 "
      "w:25 l:1 l:8 l:9 l:0 l:0 l:0 l:0 '/POI' '/BOD' '/BOB'",
      "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:0 l:0 "
      "'POIN' l:4 w:25 l:1 l:1 l:1 l:4 l:5 l:6 l:7 w:25 l:2 l:1 l:1 l:4 l:5 l:6 l:7 "
      "w:25 l:1 l:1 l:1 l:0 l:0 l:0 l:0 w:25 l:3 l:1 l:1 l:4 l:5 l:6 l:7 '/POI' "
      "'PART' l:1 l:0 w:1 l:0 l:3 l:0 l:3 l:2 l:7 l:1 l:1 l:2 l:7 l:3 l:2 l:0 l:7 '/PAR' "
      "'WEIG' l:4 repeat 4 { w:2 w:0 l:100 w:1 l:5 } '/WEI' '/BOD' '/BOB'",
  };
  TPieceWorkers workers(3);
  for (const char* body : kBodies) {
    const std::string input = BuildFixture(body);
    for (const char* convert : kConvertValues) {
      const std::string ini =
          robust::WithSwitch("[System]\nVerbose=On\n[Const]\nF=0.5,float\nW=0.01,float\nC=2,float\n", "Convert", convert);
      const std::string whole = DumpInPieces(nullptr, 1u << 30, ini, input);
      for (const std::size_t rows : {1, 2}) {
        EXPECT_EQ(DumpInPieces(&workers, rows, ini, input), whole) << body << ", Convert=" << convert;
      }
    }
  }
}

// ---- where the dump grows fastest ---------------------------------------------

struct TDenseCase {
  const char* name;
  const char* ini;
  const char* input;  // a fixture description
};

void PrintTo(const TDenseCase& c, std::ostream* os) { *os << c.name; }

constexpr const char* kLoud = "[System]\nVerbose=On\nConvert=On\nWarning=On\n[Const]\nC=1e9,float\n";

// Each repeats the construct that writes the most per byte read, far more
// often than the fixed part of the bound can hide.
const TDenseCase kDenseCases[] = {
    {"bodies_of_an_unexpected_tag", kLoud,
     "'BOB1' 'BODY' w:65535 repeat 5000 { l:-2147483648 l:-2147483648 'XXXX' } '/BOD' '/BOB'"},
    {"bones_without_names", kLoud,
     "'BOB1' 'BODY' w:1 l:0 l:0 'BONE' l:50000 repeat 50000 { x:00 } '/BON' '/BOD' '/BOB'"},
    {"models_of_an_unexpected_tag", kLoud,
     "'CUT1' l:0 l:1 'PATH' l:0 l:0 l:0 l:0 l:1 repeat 5000 { 'BOB1' 'XXXX' 'YYYY' } '/PAT' '/CUT'"},
    {"split_parts", kLoud, "'BOB1' 'BODY' w:1 l:0 l:0 'PART' l:20000 l:0 repeat 20000 { w:1 l:9 l:0 l:0 } '/PAR'"},
    {"entries_of_a_point_of_unknown_kind", kLoud,
     "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:0 l:0 'POIN' l:1 w:26 '/POI' 'PART' l:1 l:0 w:1 l:-1 l:5000 "
     "repeat 5000 { l:0 l:-2147483648 l:2147483647 l:7 } '/PAR' '/BOD' '/BOB'"},
    {"frames_of_many_empty_groups", "[System]\nConvert=On\n[Dump]\n$0102=-0I0I0I0I0I0I0I0I0I0I0I0I0I0I0I0I0I0I0I0I\n",
     "'CUT1' l:0 l:1 'PATH' l:0 l:0 l:0 l:0 l:0 l:20000 'STAT' repeat 20000 { l:0x0102 } '/STA' '/PAT' '/CUT'"},
    // Bodies whose POIN blocks declare two thousand million points and stop
    // at their first: the room kept for the points they did not read, and
    // the weight rows written for it, come out of one budget for the run.
    {"bodies_of_unread_points", "[System]\nVerbose=On\n",
     "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:3000 repeat 3000 { l:0 l:0 'POIN' l:2000000000 w:26 '/POI' "
     "'WEIG' l:0 '/WEI' 'POIN' l:2000000000 w:26 '/POI' } '/BOD' '/BOB'"},
    {"bodies_of_unread_points_converted", kLoud,
     "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:3000 repeat 3000 { l:0 l:0 'POIN' l:2000000000 w:26 '/POI' "
     "'WEIG' l:0 '/WEI' 'POIN' l:2000000000 w:26 '/POI' } '/BOD' '/BOB'"},
    {"paths_of_a_long_extra_text",
     "[Dump]\nN01=// a long configured text for every path, as long as a line may be, "
     "written at the end of the path's header line\n",
     "'CUT1' l:0 l:5000 repeat 5000 { 'PATH' l:0 l:0 l:0 l:0 l:1 'STAT' '/STA' '/PAT' } '/CUT'"},
};

class DenseInputs : public ::testing::TestWithParam<TDenseCase> {};

TEST_P(DenseInputs, StayWithinTheBounds) {
  const TDenseCase& c = GetParam();
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, c.ini, BuildFixture(c.input));
  EXPECT_EQ(robust::BrokenRule(result), "");
  EXPECT_EQ(result.ExitCode, 0);
}

// A configured text may be the end-of-input line's own: a path's extra-tag
// line writes it for every path, beside the one line that the input ended.
TEST(RunRules, AllowTheEndOfInputTextInTheConfiguration) {
  const std::string ini = std::string("[Dump]\nN01=") +
                          std::string(kInputEndedLine.substr(0, kInputEndedLine.size() - 2)) + "\n";
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(
      files, ini, BuildFixture("'CUT1' l:0 l:4 repeat 3 { 'PATH' l:0 l:0 l:0 l:0 l:1 l:0 'STAT' '/STA' '/PAT' } 'PATH'"));
  ASSERT_EQ(result.ExitCode, 0);
  EXPECT_EQ(robust::CountOf(*result.Dump, kInputEndedLine), 4u);
  EXPECT_EQ(robust::BrokenRule(result), "");
}

INSTANTIATE_TEST_SUITE_P(Worst, DenseInputs, ::testing::ValuesIn(kDenseCases),
                         [](const ::testing::TestParamInfo<TDenseCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel
