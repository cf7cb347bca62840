// tessel: dumps X2 BOB model files as commented text.
#include "fuzz_input.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "golden_case_ini.h"
#include "robust_run.h"

namespace tessel::fuzz {

namespace {

namespace fs = std::filesystem;

// Binary mode keeps the line ends as they are in the file. A file that cannot be opened gives an
// empty string, which FixedConfigsOrAbort relies on.
std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Applies the two bits of one switch: On, Off, or the configuration's own.
std::string WithSwitchBits(const std::string& ini, std::uint8_t bits, std::string_view key) {
  if (bits == 1) return robust::WithSwitch(ini, key, "On");
  if (bits == 2) return robust::WithSwitch(ini, key, "Off");
  return ini;
}

}  // namespace

std::vector<std::string> FixedConfigs(const std::string& source_dir) {
  std::vector<fs::path> case_dirs;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(source_dir) / "tests" / "golden", error)) {
    case_dirs.push_back(entry.path());
  }
  // Directory order is unspecified, and an input's first byte picks a configuration by index, so
  // without the sort the same input could mean another configuration elsewhere.
  std::sort(case_dirs.begin(), case_dirs.end());
  std::vector<std::string> configs{"", ReadFile(fs::path(source_dir) / "tessel.ini")};
  for (const fs::path& dir : case_dirs) {
    std::optional<std::string> text = golden::CaseIni(dir);
    if (text && std::find(configs.begin(), configs.end(), *text) == configs.end()) configs.push_back(std::move(*text));
  }
  return configs;
}

std::vector<std::string> FixedConfigsOrAbort(const std::string& source_dir) {
  std::vector<std::string> configs = FixedConfigs(source_dir);
  // Slot 1 holds the text of tessel.ini, so an empty one means it could not be read from
  // source_dir.
  if (configs.size() < 2 || configs[1].empty()) {
    std::fprintf(stderr, "tessel fuzz: no configurations found under %s\n", source_dir.c_str());
    std::abort();
  }
  return configs;
}

TFuzzInput DecodeFuzzInput(std::string_view data, const std::vector<std::string>& configs) {
  const std::uint8_t config = data.empty() ? 0 : static_cast<std::uint8_t>(data[0]);
  const std::uint8_t switches = data.size() < 2 ? 0 : static_cast<std::uint8_t>(data[1]);
  data.remove_prefix(std::min<std::size_t>(data.size(), 2));
  TFuzzInput input;
  // configs must not be empty, as the modulo would divide by zero.
  input.ini = configs[config % configs.size()];
  if ((switches & kOwnText) != 0) {
    const std::size_t end = std::min(data.find('\0'), data.size());
    input.ini.append("\n").append(data.substr(0, end));
    // Skips the zero byte too: for "A=1", 00, "BOB", end is 3 and 4 bytes go. Without a zero byte
    // end is the size, and the min keeps remove_prefix within the data.
    data.remove_prefix(std::min(end + 1, data.size()));
  }
  // The switches act on the text with the own lines already added. Switches 0x46 give Convert Off
  // (2), Verbose On (1), Warning unchanged (0) and own text.
  input.ini = WithSwitchBits(input.ini, switches & 3, "Convert");
  input.ini = WithSwitchBits(input.ini, (switches >> 2) & 3, "Verbose");
  input.ini = WithSwitchBits(input.ini, (switches >> 4) & 3, "Warning");
  input.bob = data;
  return input;
}

std::string EncodeFuzzInput(std::uint8_t config, std::uint8_t switches, std::string_view own_text,
                            std::string_view bob) {
  std::string data{static_cast<char>(config), static_cast<char>(switches)};
  // own_text must hold no zero byte, or decoding ends it there and gives its rest to the BOB
  // bytes. Without kOwnText it is dropped.
  if ((switches & kOwnText) != 0) data.append(own_text).push_back('\0');
  data.append(bob);
  return data;
}

}  // namespace tessel::fuzz
