// tessel: dumps X2 BOB model files as commented text.
// Long tables read in pieces give what a reading in one go gives: the same
// model from a well-formed dump, and the same errors, at the same places,
// from an edited one, with the pieces read one after another or on two
// workers. Tiny pieces cut the generated dumps' tables many times over.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "config/ts_config.h"
#include "io/cp1251.h"
#include "io/memory_files.h"
#include "io/table_writer.h"
#include "io/text_pieces.h"
#include "robust_run.h"
#include "well_formed_bob.h"

namespace tessel {
namespace {

constexpr std::size_t kTinyPieces = 48;  // bytes: a few rows each
constexpr std::size_t kNoPieces = std::size_t{1} << 40;

struct TCase {
  std::string Name;
  std::string Ini;
  std::string Dump;
};

std::string DumpOf(const std::string& ini, const std::string& bob) {
  TMemoryFiles files;
  const robust::TRunResult run = robust::RunInMemory(files, ini, bob);
  return run.Dump != nullptr ? *run.Dump : std::string();
}

// Generated models and scenes, larger than the round-trip tests' so that
// each table has many pieces, in the plain form with and without Exact.
std::vector<TCase> Cases() {
  std::vector<TCase> cases;
  for (std::uint64_t seed = 0; seed < 12; ++seed) {
    const wellformed::TOptions options{.TextBreaks = false, .Size = 5};
    for (const wellformed::TInput& input :
         {wellformed::WellFormedModel(seed, options), wellformed::WellFormedScene(seed, options)}) {
      for (const char* exact : {"On", "Off"}) {
        for (const char* verbose : {"On", "Off"}) {
          const std::string ini = robust::WithSwitch(robust::WithSwitch(input.Ini, "Exact", exact), "Verbose", verbose);
          cases.push_back({"seed " + std::to_string(seed) + ", Exact=" + exact + ", Verbose=" + verbose, ini,
                           DumpOf(robust::WithSwitch(ini, "Convert", "Off"), input.Bob)});
        }
      }
    }
  }
  return cases;
}

std::string Outcome(const TAssembled& result) {
  std::string text = std::to_string(result.ErrorCount) + " errors\n";
  for (const TDumpError& e : result.Errors) {
    text += std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.Message + "\n";
  }
  return text + result.Model;
}

TConfig ConfigOf(const TCase& c) {
  TConfig config;
  EXPECT_FALSE(LoadConfigText(robust::WithSwitch(c.Ini, "Convert", "Off"), config));
  return config;
}

// The outcome of dump in one go, in tiny pieces one after another, and in
// tiny pieces on two workers, all alike.
void ExpectPiecesAlike(const TCase& c, const std::string& dump) {
  const TConfig config = ConfigOf(c);
  TTableWriter in_line(nullptr, 1);
  TPieceWorkers workers(2);
  TTableWriter on_workers(&workers, 1);
  const std::string whole = Outcome(AssembleDump(dump, config, &in_line, kNoPieces));
  EXPECT_EQ(Outcome(AssembleDump(dump, config, &in_line, kTinyPieces)), whole) << c.Name;
  EXPECT_EQ(Outcome(AssembleDump(dump, config, &on_workers, kTinyPieces)), whole) << c.Name;
}

TEST(TablePieces, WellFormedDumpsGiveTheSameModel) {
  for (const TCase& c : Cases()) {
    ASSERT_FALSE(c.Dump.empty()) << c.Name;
    ExpectPiecesAlike(c, c.Dump);
  }
}

// Edits inside the tables: a digit changed, a row left out, a row doubled,
// a comment line put in, a material line's number changed, at a place that
// moves through the dump from case to case.
TEST(TablePieces, EditedDumpsGiveTheSameErrors) {
  std::size_t place = 0;
  for (const TCase& c : Cases()) {
    const std::string& dump = c.Dump;
    for (int edit = 0; edit < 5; ++edit) {
      place = (place * 7919 + 104729) % dump.size();
      const std::size_t line = dump.rfind('\n', place) == std::string::npos ? 0 : dump.rfind('\n', place) + 1;
      const std::size_t next = std::min(dump.find('\n', line), dump.size() - 1) + 1;
      std::string edited = dump;
      switch (edit) {
        case 0: edited[place] = edited[place] >= '0' && edited[place] <= '8' ? edited[place] + 1 : '7'; break;
        case 1: edited.erase(line, next - line); break;
        case 2: edited.insert(line, dump.substr(line, next - line)); break;
        case 3: edited.insert(line, "// a comment of one's own\r\n"); break;
        default: edited.insert(line, std::string(CP1251("// материал = 3\r\n"))); break;
      }
      ExpectPiecesAlike(c, edited);
    }
  }
}

// A line holding a lone LF is one line to the readers: no piece begins
// after its LF, whatever the pieces' size. Here the line reads as a
// material line of another encoding (an error) only as a whole.
TEST(TablePieces, ALoneLineFeedBeginsNoPiece) {
  for (const TCase& c : Cases()) {
    const std::size_t table = c.Dump.find("//parts = ");
    const std::size_t row = table == std::string::npos ? table : c.Dump.find("\r\n", c.Dump.find("\r\n", table) + 2);
    if (row == std::string::npos) continue;
    std::string dump = c.Dump;
    dump.insert(row + 2, "// words\n//more words = 3\r\n");
    const TConfig config = ConfigOf(c);
    TTableWriter in_line(nullptr, 1);
    const std::string whole = Outcome(AssembleDump(dump, config, &in_line, kNoPieces));
    for (std::size_t piece = 1; piece <= 64; ++piece) {
      EXPECT_EQ(Outcome(AssembleDump(dump, config, &in_line, piece)), whole) << c.Name << ", pieces of " << piece;
    }
  }
}

// A row numbered near the largest 32-bit count: a piece that began there
// would count its rows on past it. The pieces, of any size, give what the
// reading in one go gives (an error at that row), and no count overflows
// (the sanitizer build stops at one that does).
TEST(TablePieces, RowsNumberedNearTheLargestCount) {
  for (const TCase& c : Cases()) {
    for (const std::string_view mark : {"} // ", "; // "}) {
      const std::size_t at = c.Dump.find(mark, c.Dump.size() / 2);
      if (at == std::string::npos) continue;
      const std::size_t digits = at + mark.size();
      const std::size_t end = c.Dump.find("\r\n", digits);
      for (const char* number : {"2147483646", "2147483647"}) {
        std::string dump = c.Dump;
        dump.replace(digits, end - digits, number);
        const TConfig config = ConfigOf(c);
        TTableWriter in_line(nullptr, 1);
        TPieceWorkers workers(2);
        TTableWriter on_workers(&workers, 1);
        const std::string whole = Outcome(AssembleDump(dump, config, &in_line, kNoPieces));
        for (const std::size_t piece : {1, 2, 3, 8, 24, 48, 64}) {
          EXPECT_EQ(Outcome(AssembleDump(dump, config, &in_line, piece)), whole) << c.Name << ", " << number;
          EXPECT_EQ(Outcome(AssembleDump(dump, config, &on_workers, piece)), whole) << c.Name << ", " << number;
        }
      }
    }
  }
}

}  // namespace
}  // namespace tessel
