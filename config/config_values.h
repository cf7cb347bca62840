// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The configuration of a run. LoadConfig writes it once before the input is
// opened; every decoder reads it and nobody changes it afterwards.

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>

#include "config/config_list.h"
#include "config/tag_formats.h"

namespace tessel {

// A number or tag key in the configuration that cannot be converted.
class TConvertError : public std::runtime_error {
 public:
  explicit TConvertError(const std::string& message) : std::runtime_error(message) {}
};

struct TConstEntry {
  char Kind = 0;       // 'I' declared integer, 'F' declared float, 0 undefined
  double Value = 0.0;  // 0 while undefined
};

struct TConfig {
  bool Verbose = false;
  bool Convert = false;
  bool Warning = true;
  bool Offsets = false;  // message lines carry the input offset they report
  std::string OutputExt = ".dmp";
  std::string FormatSection = "Dump";
  std::array<TConstEntry, 256> ConstTable{};  // one entry per character code
  TConfigList ConfigList;                     // the formats section, sorted
  TFmt FormatTable;                           // the "$" entries of it
};

// The run's configuration, owned here.
extern TConfig Config;

// The constant named by character c.
inline const TConstEntry& Const(char c) {
  return Config.ConstTable[static_cast<unsigned char>(c)];
}

}  // namespace tessel
