// tessel: dumps X2 BOB model files as commented text.
// libFuzzer target: one whole run of tessel in memory per input (the
// configuration and the BOB bytes both come from it, fuzz_input.h), which
// must keep every rule of robust_run.h: exit 0 with a dump within its bound
// or exit 1 for a refused configuration, the heap and the time within
// their bounds, the input and the configuration unchanged. Each input also
// runs with its tables and frame runs cut into pieces of three rows (one
// more per 4 KiB of a long input) on two workers, and must give the same
// dump. A broken rule aborts, so that libFuzzer keeps the input as a crash.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fuzz_input.h"
#include "heap_peak_operators.h"  // the heap of this binary is counted
#include "io/memory_files.h"
#include "io/text_pieces.h"
#include "robust_run.h"

namespace {

std::vector<std::string>& Configs() {
  static std::vector<std::string> configs;
  return configs;
}

void ShowText(const char* what, std::string_view text) {
  std::fprintf(stderr, "---- %s (%zu bytes):\n%.*s\n", what, text.size(),
               static_cast<int>(std::min<std::size_t>(text.size(), 4000)), text.data());
}

[[noreturn]] void Fail(const std::string& broken, const tessel::fuzz::TFuzzInput& input,
                       const tessel::robust::TRunResult& result) {
  std::fprintf(stderr, "tessel fuzz: %s (exit code %d)\n", broken.c_str(), result.ExitCode);
  ShowText("configuration", input.ini);
  ShowText("standard output", result.Out);
  ShowText("standard error", result.Err);
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  Configs() = tessel::fuzz::FixedConfigsOrAbort(TESSEL_SOURCE_DIR);
  return 0;
}

std::string DumpOf(const tessel::robust::TRunResult& result) {
  return result.Dump != nullptr ? *result.Dump : std::string();
}

// The exit code and the dump of the run with its pieces formatted on
// workers, for comparison. Pieces of three rows hand a long input's tables
// to the workers a few hundred thousand times, which takes longer than the
// run itself many times over: they grow with the input.
std::pair<int, std::string> RunInPieces(const tessel::fuzz::TFuzzInput& input, std::size_t size) {
  static tessel::TPieceWorkers workers(2);
  tessel::TTableWriter tables(&workers, std::max<std::size_t>(3, size / 4096));
  tessel::TMemoryFiles files;
  const tessel::robust::TRunResult result = tessel::robust::RunInMemory(files, input.ini, input.bob, &tables);
  return {result.ExitCode, DumpOf(result)};
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const tessel::fuzz::TFuzzInput input = tessel::fuzz::DecodeFuzzInput(bytes, Configs());
  tessel::TTableWriter tables(nullptr, std::size_t{1} << 30);  // in line, each piece as it comes
  tessel::TMemoryFiles files;
  const tessel::robust::TRunResult result = tessel::robust::RunInMemory(files, input.ini, input.bob, &tables);
  std::string broken = tessel::robust::BrokenRule(result);
  if (broken.empty()) broken = tessel::robust::TooSlow(result, static_cast<std::int64_t>(size));
  if (!broken.empty()) Fail(broken, input, result);
  const auto [exit_code, dump] = RunInPieces(input, size);
  if (exit_code != result.ExitCode || dump != DumpOf(result)) {
    ShowText("dump in one piece", DumpOf(result));
    ShowText("dump in pieces", dump);
    Fail("the dump in pieces differs from the dump in one piece", input, result);
  }
  return 0;
}
