// tessel: dumps X2 BOB model files as commented text.
// Makes the fuzzer's seed corpus from the golden cases: for every case with
// an input, its BOB bytes under its own configuration as it stands, with
// Convert switched over, and once more with its configuration given as a
// text of its own (so that the configuration reader has real lines to
// mutate). Given a second folder, it also writes there the worst inputs
// of bench/worst/ (about 1 MB each) under their configuration, with Convert
// on and off: the seeds of the fuzzing with long inputs.
// With --asm it writes the seeds of the assembler's target fuzz_asm
// instead: the dump of every golden case's input under its configuration,
// in the plain and the converted form, each with Exact off and on.
// Usage: make_fuzz_corpus <output folder> [<folder for long seeds>]
//        make_fuzz_corpus --asm <output folder>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "asm_fuzz_input.h"
#include "fuzz_input.h"
#include "golden_case_ini.h"
#include "io/memory_files.h"
#include "tools/bob_fixture.h"

namespace {

namespace fs = std::filesystem;
using tessel::fuzz::EncodeFuzzInput;

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteSeed(const fs::path& dir, const std::string& name, const std::string& data) {
  std::ofstream(dir / name, std::ios::binary) << data;
}

// The position of the case's configuration among the fixed ones (0, the
// empty one, for a case without a configuration).
std::uint8_t ConfigIndex(const std::vector<std::string>& configs, const fs::path& case_dir) {
  const std::optional<std::string> ini = tessel::golden::CaseIni(case_dir);
  if (!ini) return 0;
  for (std::size_t i = 1; i < configs.size(); ++i) {
    if (configs[i] == *ini) return static_cast<std::uint8_t>(i);
  }
  return 0;
}

// The worst inputs of bench/worst/, each under worst.ini as a text of its
// own, with Convert on and off; returns the number of seeds written.
int WriteLongSeeds(const fs::path& out) {
  fs::create_directories(out);
  const fs::path dir = fs::path(TESSEL_SOURCE_DIR) / "bench" / "worst";
  const std::string ini = ReadFile(dir / "worst.ini");
  int seeds = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    if (entry.path().extension() != ".txt") continue;
    const std::string name = "worst_" + entry.path().stem().string();
    const std::string bob = tessel::BuildFixture(ReadFile(entry.path()));
    WriteSeed(out, name + ".convert_on", EncodeFuzzInput(0, tessel::fuzz::kConvertOn | tessel::fuzz::kOwnText, ini, bob));
    WriteSeed(out, name + ".convert_off", EncodeFuzzInput(0, tessel::fuzz::kConvertOff | tessel::fuzz::kOwnText, ini, bob));
    seeds += 2;
  }
  return seeds;
}

// The dumps of one golden input in both forms, each with Exact off and on,
// as seeds of fuzz_asm; returns the number of seeds written (an input
// whose configuration is refused has no dump).
int WriteAsmSeeds(const fs::path& out, const std::string& name, const std::string& bob,
                  const std::vector<std::string>& configs, std::uint8_t config) {
  using namespace tessel::fuzz;
  int seeds = 0;
  for (const std::uint8_t convert : {kAsmConvertOff, kAsmConvertOn}) {
    for (const std::uint8_t exact : {kAsmExactOff, kAsmExactOn}) {
      const auto switches = static_cast<std::uint8_t>(convert | exact);
      tessel::TMemoryFiles files;
      const tessel::robust::TRunResult run =
          tessel::robust::RunInMemory(files, AsmConfigText(configs[config], switches), bob);
      if (run.Dump == nullptr) continue;
      WriteSeed(out, name + (convert == kAsmConvertOn ? ".converted" : ".plain") + (exact == kAsmExactOn ? ".exact" : ""),
                EncodeAsmFuzzInput(config, switches, *run.Dump));
      ++seeds;
    }
  }
  return seeds;
}

struct TGoldenInput {
  std::string Name;
  std::string Bob;
  std::uint8_t Config = 0;
};

std::vector<TGoldenInput> GoldenInputs(const std::vector<std::string>& configs) {
  std::vector<TGoldenInput> inputs;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TESSEL_SOURCE_DIR) / "tests" / "golden")) {
    const fs::path dir = entry.path();
    if (!fs::exists(dir / "input.txt")) continue;
    inputs.push_back({dir.filename().string(), tessel::BuildFixture(ReadFile(dir / "input.txt")), ConfigIndex(configs, dir)});
  }
  return inputs;
}

}  // namespace

int main(int argc, char** argv) {
  const bool assembler = argc == 3 && std::string(argv[1]) == "--asm";
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: make_fuzz_corpus <output folder> [<folder for long seeds>]\n"
                         "       make_fuzz_corpus --asm <output folder>\n");
    return 2;
  }
  const std::vector<std::string> configs = tessel::fuzz::FixedConfigs(TESSEL_SOURCE_DIR);
  if (configs.size() > 256) {
    std::fprintf(stderr, "make_fuzz_corpus: more configurations than one byte can choose\n");
    return 1;
  }
  const fs::path out(argv[assembler ? 2 : 1]);
  fs::create_directories(out);
  int seeds = 0;
  for (const TGoldenInput& golden : GoldenInputs(configs)) {
    const std::string& name = golden.Name;
    const std::string& bob = golden.Bob;
    const std::uint8_t config = golden.Config;
    if (assembler) {
      seeds += WriteAsmSeeds(out, name, bob, configs, config);
      continue;
    }
    WriteSeed(out, name, EncodeFuzzInput(config, 0, "", bob));
    WriteSeed(out, name + ".convert_on", EncodeFuzzInput(config, tessel::fuzz::kConvertOn, "", bob));
    WriteSeed(out, name + ".convert_off", EncodeFuzzInput(config, tessel::fuzz::kConvertOff, "", bob));
    WriteSeed(out, name + ".own_text", EncodeFuzzInput(0, tessel::fuzz::kOwnText, configs[config], bob));
    seeds += 4;
  }
  std::printf("make_fuzz_corpus: %d seeds in %s\n", seeds, out.string().c_str());
  if (argc == 3 && !assembler) std::printf("make_fuzz_corpus: %d long seeds in %s\n", WriteLongSeeds(argv[2]), argv[2]);
  return 0;
}
