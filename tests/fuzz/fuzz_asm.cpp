// tessel: dumps X2 BOB model files as commented text.
// libFuzzer target: one assembly of a dump per input (the configuration it
// was made with and the dump's text both come from it, asm_fuzz_input.h),
// which must keep the assembler's bounds: no crash or sanitizer report, a
// model within its size bound and only without errors, the listed errors
// at most TDumpCursor::kListedErrors and each at a place of the text, a
// time linear in the dump, and the same model and errors when its tables
// are read in pieces of a few rows. A broken bound aborts with a "tessel fuzz:"
// line, so that libFuzzer keeps the input as a crash.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "asm_fuzz_input.h"
#include "assembler/assemble.h"
#include "config/ts_config.h"
#include "fuzz_input.h"
#include "io/table_writer.h"

namespace {

// The assembly's time: at most this much per dump byte and a fixed part.
// Far above what any dump needs in the fuzzer's sanitizer build with a
// fuzzing process on every core (the 233 MB dumps of the benchmark take
// 7 ns a byte in the Release build, about ten times that there), so that
// only an assembly whose time grows faster than its dump breaks it: one
// that is quadratic in a line's length reaches it at about a MB.
constexpr std::int64_t kNanosPerDumpByte = 1'000;
constexpr std::int64_t kFixedNanos = 1'000'000'000;

std::vector<std::string>& Configs() {
  static std::vector<std::string> configs;
  return configs;
}

// The configuration loaded from its text, once per text; nullptr for one
// the loader refuses (no dump was made with it).
const tessel::TConfig* LoadedConfig(const std::string& ini) {
  static std::map<std::string, tessel::TConfig> loaded;
  static std::map<std::string, bool> refused;
  if (const auto found = loaded.find(ini); found != loaded.end()) return &found->second;
  if (refused.contains(ini)) return nullptr;
  tessel::TConfig config;
  bool usable = false;
  try {
    usable = !tessel::LoadConfigText(ini, config);
  } catch (const tessel::TConvertError&) {
  }
  if (!usable) {
    refused[ini] = true;
    return nullptr;
  }
  return &loaded.emplace(ini, std::move(config)).first->second;
}

void ShowText(const char* what, std::string_view text) {
  std::fprintf(stderr, "---- %s (%zu bytes):\n%.*s\n", what, text.size(),
               static_cast<int>(std::min<std::size_t>(text.size(), 4000)), text.data());
}

[[noreturn]] void Fail(const std::string& broken, const tessel::fuzz::TAsmFuzzInput& input,
                       const tessel::TAssembled& result) {
  std::fprintf(stderr, "tessel fuzz: %s (%zu errors counted)\n", broken.c_str(), result.ErrorCount);
  ShowText("configuration", input.Ini);
  ShowText("dump", input.Dump);
  for (const tessel::TDumpError& error : result.Errors) {
    std::fprintf(stderr, "%lld:%lld: %s\n", static_cast<long long>(error.Line), static_cast<long long>(error.Column),
                 error.Message.c_str());
  }
  std::abort();
}

std::string TooSlow(std::int64_t nanos, std::size_t dump_size) {
  const std::int64_t bound = kNanosPerDumpByte * static_cast<std::int64_t>(dump_size) + kFixedNanos;
  if (nanos <= bound) return {};
  return "assembly of " + std::to_string(nanos / 1000000) + " ms for " + std::to_string(dump_size) +
         " dump bytes, above the bound " + std::to_string(bound / 1000000) + " ms";
}

// The tables read in pieces of a few rows, one after another, give what
// the reading in one go gave.
bool SameInPieces(std::string_view dump, const tessel::TConfig& config, const tessel::TAssembled& whole) {
  constexpr std::size_t kTinyPieces = 32;
  tessel::TTableWriter in_line(nullptr, 1);
  const tessel::TAssembled pieces = tessel::AssembleDump(dump, config, &in_line, kTinyPieces);
  if (pieces.Model != whole.Model || pieces.ErrorCount != whole.ErrorCount) return false;
  if (pieces.Errors.size() != whole.Errors.size()) return false;
  for (std::size_t i = 0; i < whole.Errors.size(); ++i) {
    const tessel::TDumpError& a = pieces.Errors[i];
    const tessel::TDumpError& b = whole.Errors[i];
    if (a.Line != b.Line || a.Column != b.Column || a.Message != b.Message) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Configs() = tessel::fuzz::FixedConfigsOrAbort(TESSEL_SOURCE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tessel::fuzz::TAsmFuzzInput input = tessel::fuzz::DecodeAsmFuzzInput(bytes, Configs());
  const tessel::TConfig* config = LoadedConfig(input.Ini);
  if (config == nullptr) return 0;
  const auto start = std::chrono::steady_clock::now();
  const tessel::TAssembled result = tessel::AssembleDump(input.Dump, *config);
  const std::int64_t nanos =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  std::string broken = tessel::fuzz::BrokenAsmRule(input.Dump, result);
  if (broken.empty()) broken = TooSlow(nanos, input.Dump.size());
  if (broken.empty() && !SameInPieces(input.Dump, *config, result)) {
    broken = "the dump read with its tables in pieces gives another model or other errors";
  }
  if (!broken.empty()) Fail(broken, input, result);
  return 0;
}
