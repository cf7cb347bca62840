// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The configuration of a run. LoadConfig builds it once; the run owns it
// and passes it to every decoder as const.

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
  bool Exact = false;    // the plain form keeps all the input holds ("//@" lines)
  std::string OutputExt = ".dmp";
  std::string FormatSection = "Dump";
  std::array<TConstEntry, 256> ConstTable{};  // one entry per character code
  TConfigList ConfigList;                     // the formats section, sorted
  TFmt FormatTable;                           // the "$" entries of it

  // The constant named by character c.
  const TConstEntry& Const(char c) const { return ConstTable[static_cast<unsigned char>(c)]; }
};

}  // namespace tessel
