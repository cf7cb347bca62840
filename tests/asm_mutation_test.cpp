// tessel: dumps X2 BOB model files as commented text.
// The assembler on damaged dumps: every golden input dumped in the plain
// and the converted form, with Exact off and on, and many deterministic
// mutations of each dump (cut short at every length, bytes flipped, lines
// deleted, doubled and swapped, digits changed) assembled back. Whatever a
// dump holds, the assembly keeps the bounds of fuzz/asm_fuzz_input.h: a
// model within its size bound and only without errors, at most the listed
// errors, each at a line and a column of the text. Crashes and memory
// faults are the sanitizer build's to catch.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "config/ts_config.h"
#include "fuzz/asm_fuzz_input.h"
#include "golden_case_ini.h"
#include "io/memory_files.h"
#include "robust_run.h"
#include "tools/bob_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// Dumps up to this size are cut at every length, longer ones at about this
// many lengths spread over them (the sanitizer build takes some 200 µs an
// assembly, and the cuts are the most of them).
constexpr std::size_t kEveryCutUpTo = 320;
// Bytes flipped per dump, each with every mask.
constexpr std::size_t kFlippedBytes = 24;
constexpr std::uint8_t kFlipMasks[] = {0x01, 0x20, 0x80};
// A number too large for the 32 bits of any value the dump shows.
constexpr std::string_view kTooLarge = "4294967296";

struct TDump {
  std::string Name;  // the case and the form
  std::string Text;
  TConfig Config;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The dump of bob with the configuration ini, as the dump and the loaded
// configuration; false when the configuration is refused.
bool DumpOf(const std::string& ini, const std::string& bob, TDump& dump) {
  TMemoryFiles files;
  const robust::TRunResult run = robust::RunInMemory(files, ini, bob);
  if (run.Dump == nullptr) return false;
  dump.Text = *run.Dump;
  try {
    return !LoadConfigText(ini, dump.Config);
  } catch (const TConvertError&) {
    return false;
  }
}

// Every golden input in the plain and the converted form, Exact off and on.
std::vector<TDump> LoadGoldenDumps() {
  using namespace fuzz;
  std::vector<TDump> dumps;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TESSEL_SOURCE_DIR) / "tests" / "golden")) {
    const fs::path dir = entry.path();
    if (!fs::exists(dir / "input.txt")) continue;
    const std::string ini = golden::CaseIni(dir).value_or("");
    const std::string bob = BuildFixture(ReadFile(dir / "input.txt"));
    for (const std::uint8_t convert : {kAsmConvertOff, kAsmConvertOn}) {
      for (const std::uint8_t exact : {kAsmExactOff, kAsmExactOn}) {
        TDump dump;
        dump.Name = dir.filename().string() + (convert == kAsmConvertOn ? ", converted" : ", plain") +
                    (exact == kAsmExactOn ? ", Exact" : "");
        if (DumpOf(AsmConfigText(ini, static_cast<std::uint8_t>(convert | exact)), bob, dump)) dumps.push_back(dump);
      }
    }
  }
  std::sort(dumps.begin(), dumps.end(), [](const TDump& a, const TDump& b) { return a.Name < b.Name; });
  return dumps;
}

const std::vector<TDump>& GoldenDumps() {
  static const std::vector<TDump> dumps = LoadGoldenDumps();
  return dumps;
}

// ---- the mutations ---------------------------------------------------------------

// The dump's lines, each with its line end.
std::vector<std::string_view> LinesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size() - 1) + 1;
    lines.push_back(text.substr(0, end));
    text.remove_prefix(end);
  }
  return lines;
}

std::string Joined(const std::vector<std::string_view>& lines) {
  std::string text;
  for (const std::string_view line : lines) text.append(line);
  return text;
}

std::vector<std::string> Unchanged(std::string_view text) { return {std::string(text)}; }

std::vector<std::string> Cuts(std::string_view text) {
  const std::size_t step = text.size() <= kEveryCutUpTo ? 1 : text.size() / kEveryCutUpTo + 1;
  std::vector<std::string> cuts;
  for (std::size_t size = 0; size < text.size(); size += step) cuts.emplace_back(text.substr(0, size));
  return cuts;
}

// Bytes at spread places (a step prime to most sizes), each flipped with
// every mask.
std::vector<std::string> Flips(std::string_view text) {
  std::vector<std::string> flips;
  for (std::size_t k = 0; k < std::min(kFlippedBytes, text.size()); ++k) {
    const std::size_t at = (k * 7919 + 3) % text.size();
    for (const std::uint8_t mask : kFlipMasks) {
      std::string flipped(text);
      flipped[at] = static_cast<char>(static_cast<std::uint8_t>(flipped[at]) ^ mask);
      flips.push_back(std::move(flipped));
    }
  }
  return flips;
}

// Each line left out, or doubled, once.
std::vector<std::string> LinesEdited(std::string_view text, bool doubled) {
  const std::vector<std::string_view> lines = LinesOf(text);
  std::vector<std::string> edited;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::vector<std::string_view> copy = lines;
    if (doubled) {
      copy.insert(copy.begin() + static_cast<std::ptrdiff_t>(i), lines[i]);
    } else {
      copy.erase(copy.begin() + static_cast<std::ptrdiff_t>(i));
    }
    edited.push_back(Joined(copy));
  }
  return edited;
}

std::vector<std::string> Deletions(std::string_view text) { return LinesEdited(text, false); }
std::vector<std::string> Doublings(std::string_view text) { return LinesEdited(text, true); }

// Each line swapped with the next.
std::vector<std::string> Swaps(std::string_view text) {
  const std::vector<std::string_view> lines = LinesOf(text);
  std::vector<std::string> swapped;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
    std::vector<std::string_view> copy = lines;
    std::swap(copy[i], copy[i + 1]);
    swapped.push_back(Joined(copy));
  }
  return swapped;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Each number's last digit made the next one (9 becomes 0), and each
// number made one too large for 32 bits.
std::vector<std::string> DigitChanges(std::string_view text) {
  std::vector<std::string> changed;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (!IsDigit(text[i]) || (i > 0 && IsDigit(text[i - 1]))) continue;
    std::size_t end = i;
    while (end < text.size() && IsDigit(text[end])) ++end;
    std::string next(text);
    next[end - 1] = static_cast<char>('0' + (text[end - 1] - '0' + 1) % 10);
    changed.push_back(std::move(next));
    changed.push_back(std::string(text.substr(0, i)).append(kTooLarge).append(text.substr(end)));
  }
  return changed;
}

struct TMutation {
  const char* Name;
  std::function<std::vector<std::string>(std::string_view)> Make;
};

void PrintTo(const TMutation& mutation, std::ostream* out) { *out << mutation.Name; }

// ---- the check ----------------------------------------------------------------------

// "" when the assembly of text kept its bounds, else the broken one.
std::string AssemblyBroke(std::string_view text, const TConfig& config) {
  try {
    return fuzz::BrokenAsmRule(text, AssembleDump(text, config));
  } catch (const std::exception& error) {
    return std::string("the assembly threw: ") + error.what();
  }
}

class AsmMutationTest : public ::testing::TestWithParam<TMutation> {};

TEST_P(AsmMutationTest, EveryMutationKeepsTheBounds) {
  ASSERT_GT(GoldenDumps().size(), 100u) << "the golden cases' dumps are missing";
  std::size_t assembled = 0;
  int failures = 0;
  for (const TDump& dump : GoldenDumps()) {
    const std::vector<std::string> mutated = GetParam().Make(dump.Text);
    for (std::size_t i = 0; i < mutated.size() && failures < 10; ++i) {
      const std::string broken = AssemblyBroke(mutated[i], dump.Config);
      if (!broken.empty()) ++failures;
      EXPECT_EQ(broken, "") << dump.Name << ", mutation " << i << " of " << mutated.size() << ":\n" << mutated[i];
    }
    assembled += mutated.size();
  }
  EXPECT_GE(assembled, GoldenDumps().size()) << "the mutation made hardly any dumps";
}

INSTANTIATE_TEST_SUITE_P(Dumps, AsmMutationTest,
                         ::testing::Values(TMutation{"Unchanged", Unchanged}, TMutation{"CutShort", Cuts}, TMutation{"BytesFlipped", Flips},
                                           TMutation{"LineDeleted", Deletions}, TMutation{"LineDoubled", Doublings},
                                           TMutation{"LinesSwapped", Swaps}, TMutation{"DigitsChanged", DigitChanges}),
                         [](const ::testing::TestParamInfo<TMutation>& info) { return info.param.Name; });

}  // namespace
}  // namespace tessel
