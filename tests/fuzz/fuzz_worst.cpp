// tessel: dumps X2 BOB model files as commented text.
// libFuzzer target that searches for the worst inputs: the one whose dump
// is largest per input byte, and the one whose run is slowest per input
// byte. Each input is one whole run of tessel in memory (fuzz_input.h).
// Its two measures are handed to libFuzzer as features, one counter per
// step of each measure: an input that reaches a step no input reached
// before is kept in the corpus and mutated further, so the corpus climbs
// towards the worst. The worst input of each measure so far is written to
// the folder TESSEL_WORST_DIR (the current folder by default) as
// worst-dump.bin and worst-time.bin, with a line on standard error, and
// beside each its configuration and BOB file (.ini, .bob), for running
// tessel itself on them. The
// rules of robust_run.h hold here as in fuzz_run, the time bound aside:
// the search itself runs many processes on a loaded machine.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_input.h"
#include "heap_peak_operators.h"  // the heap of this binary is counted
#include "io/memory_files.h"
#include "io/text_pieces.h"
#include "robust_run.h"

namespace {

// The steps of the two measures, libFuzzer's extra features: it clears
// them before each input and counts a step reached for the first time as
// new.
constexpr std::size_t kSteps = 64;
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t DumpSteps[kSteps];
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t TimeSteps[kSteps];

// Inputs below these sizes say more about the fixed part than about the
// bytes: the dump's header and closing lines, the timer and the start-up.
constexpr std::size_t kMinDumpInput = 256;
constexpr std::size_t kMinTimeInput = 16 * 1024;

std::vector<std::string>& Configs() {
  static std::vector<std::string> configs;
  return configs;
}

// The dump's bytes per input byte beyond its fixed part.
double DumpPerByte(const tessel::robust::TRunResult& result, std::size_t size) {
  const auto dump = static_cast<double>(result.Dump != nullptr ? result.Dump->size() : 0);
  return (dump - tessel::robust::kDumpFixedBytes) / static_cast<double>(size);
}

double NanosPerByte(const tessel::robust::TRunResult& result, std::size_t size) {
  return static_cast<double>(result.Nanos) / static_cast<double>(size);
}

// Steps of half a byte per byte for the dump (its bound is 32), and of a
// quarter of a doubling for the time.
std::size_t DumpStep(double per_byte) { return static_cast<std::size_t>(std::clamp(per_byte * 2, 0.0, kSteps - 1.0)); }
std::size_t TimeStep(double nanos) {
  return static_cast<std::size_t>(std::clamp(4 * std::log2(std::max(nanos, 1.0)), 0.0, kSteps - 1.0));
}

std::string WorstDir() {
  const char* dir = std::getenv("TESSEL_WORST_DIR");
  return dir != nullptr && *dir != '\0' ? dir : ".";
}

void WriteFile(const std::string& path, std::string_view data) {
  std::ofstream(path, std::ios::binary).write(data.data(), static_cast<std::streamsize>(data.size()));
}

// Keeps the input as the worst of its measure when it beats worst.
void KeepIfWorse(double value, double& worst, const char* name, const char* unit, std::string_view data,
                 const tessel::fuzz::TFuzzInput& input) {
  if (value <= worst) return;
  worst = value;
  const std::string path = WorstDir() + "/" + name;
  WriteFile(path + ".bin", data);
  WriteFile(path + ".ini", input.ini);
  WriteFile(path + ".bob", input.bob);
  std::fprintf(stderr, "tessel worst: %s.bin %.2f %s (%zu bytes)\n", path.c_str(), value, unit, data.size());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Configs() = tessel::fuzz::FixedConfigsOrAbort(TESSEL_SOURCE_DIR);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static double worst_dump = 0;
  static double worst_time = 0;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tessel::fuzz::TFuzzInput input = tessel::fuzz::DecodeFuzzInput(bytes, Configs());
  tessel::TTableWriter tables(nullptr, std::size_t{1} << 30);  // in line: the time is the main thread's
  tessel::TMemoryFiles files;
  const tessel::robust::TRunResult result = tessel::robust::RunInMemory(files, input.ini, input.bob, &tables);
  const std::string broken = tessel::robust::BrokenRule(result);
  if (!broken.empty()) {
    std::fprintf(stderr, "tessel worst: %s (exit code %d)\n", broken.c_str(), result.ExitCode);
    std::abort();
  }
  if (size >= kMinDumpInput) {
    const double dump = DumpPerByte(result, size);
    DumpSteps[DumpStep(dump)] = 1;
    KeepIfWorse(dump, worst_dump, "worst-dump", "dump bytes per input byte", bytes, input);
  }
  if (size >= kMinTimeInput) {
    const double nanos = NanosPerByte(result, size);
    TimeSteps[TimeStep(nanos)] = 1;
    KeepIfWorse(nanos, worst_time, "worst-time", "ns per input byte", bytes, input);
  }
  return 0;
}
