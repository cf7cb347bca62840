// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The assembler's fuzz input and the bounds every assembly keeps, shared by
// the fuzz target fuzz_asm, the tool that makes its seeds and the mutation
// test of the golden dumps. A fuzz input says which configuration the dump
// was made with and what the dump holds:
//
//   byte 0     which fixed configuration (taken modulo their number, the
//              same list as fuzz_input.h's)
//   byte 1     switches: two bits each for Convert, Verbose, Exact and
//              Warning (1 sets On, 2 sets Off, 0 and 3 keep the
//              configuration's)
//   the rest   the dump's text
//
// The bounds, for a dump of n bytes (whatever it holds):
//   - a model of at most 8 * n + 32 bytes, written only when no error is
//     counted, and no error listed when it is written;
//   - at most TDumpCursor::kListedErrors errors listed, and never fewer
//     counted than listed;
//   - every listed error at a line and a column inside the text, with a
//     message;
//   - (the fuzzer only) a time linear in n.
//
// Why 8 bytes per dump byte: every reader of the assembler takes dump bytes
// for what it writes, and the densest text is an empty material table. A
// model of two of them is the dump's text "\r\n\r\n" (each table's empty
// line, no material line before it, and a BODY block counts as one of the
// two counted blocks only by its header line): 4 dump bytes become BOB1,
// two MAT5 blocks of count 0 and /BOB, 32 bytes. The next densest are far
// below: the values of a STAT frame ("0;", 2 bytes for a 32-bit value: 2
// per byte), a CONS block of no constant ("K 0; ", 5 bytes for 12: 2.4), a
// path's empty NAME ("N ; ", 4 bytes for 9: 2.25). The fixed part is the
// one model that may close the dump without Verbose: its material table's
// empty line and an empty BODY block the dump shows no line of (2 bytes for
// 30), beside the dump's header line end, which writes nothing.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/assemble.h"
#include "robust_run.h"

namespace tessel::fuzz {

enum : std::uint8_t {
  kAsmConvertOn = 1,
  kAsmConvertOff = 2,
  kAsmVerboseOn = 1 << 2,
  kAsmVerboseOff = 2 << 2,
  kAsmExactOn = 1 << 4,
  kAsmExactOff = 2 << 4,
  kAsmWarningOn = 1 << 6,
  kAsmWarningOff = 2 << 6,
};

inline constexpr std::int64_t kModelBytesPerDumpByte = 8;
inline constexpr std::int64_t kModelFixedBytes = 32;

struct TAsmFuzzInput {
  std::string Ini;
  std::string_view Dump;
};

// The configuration text with the two bits of one switch applied.
inline std::string SwitchBits(const std::string& ini, std::uint8_t bits, std::string_view key) {
  if (bits == 1) return robust::WithSwitch(ini, key, "On");
  if (bits == 2) return robust::WithSwitch(ini, key, "Off");
  return ini;
}

// The configuration text that the switch byte makes of a fixed one.
inline std::string AsmConfigText(const std::string& ini, std::uint8_t switches) {
  std::string text = SwitchBits(ini, switches & 3, "Convert");
  text = SwitchBits(text, (switches >> 2) & 3, "Verbose");
  text = SwitchBits(text, (switches >> 4) & 3, "Exact");
  return SwitchBits(text, (switches >> 6) & 3, "Warning");
}

inline TAsmFuzzInput DecodeAsmFuzzInput(std::string_view data, const std::vector<std::string>& configs) {
  const std::uint8_t config = data.empty() ? 0 : static_cast<std::uint8_t>(data[0]);
  const std::uint8_t switches = data.size() < 2 ? 0 : static_cast<std::uint8_t>(data[1]);
  data.remove_prefix(std::min<std::size_t>(data.size(), 2));
  return {AsmConfigText(configs[config % configs.size()], switches), data};
}

inline std::string EncodeAsmFuzzInput(std::uint8_t config, std::uint8_t switches, std::string_view dump) {
  std::string data{static_cast<char>(config), static_cast<char>(switches)};
  data.append(dump);
  return data;
}

inline std::int64_t ModelSizeBound(std::size_t dump_size) {
  return kModelBytesPerDumpByte * static_cast<std::int64_t>(dump_size) + kModelFixedBytes;
}

// "" when the error stands at a line and a column of the text (the column
// at most one past the line's last byte, its line feed), else what is
// wrong with its place.
inline std::string MisplacedError(std::string_view dump, const TDumpError& error) {
  std::size_t start = 0;
  for (std::int64_t line = 1; line < error.Line && start <= dump.size(); ++line) {
    const std::size_t lf = dump.find('\n', start);
    start = lf == std::string_view::npos ? dump.size() + 1 : lf + 1;
  }
  const std::size_t end = std::min(dump.find('\n', std::min(start, dump.size())), dump.size());
  const std::string place = std::to_string(error.Line) + ":" + std::to_string(error.Column);
  if (error.Line < 1 || start > dump.size()) return "error at " + place + ": no such line";
  if (error.Column < 1 || start + static_cast<std::size_t>(error.Column) - 1 > end) {
    return "error at " + place + ": no such column (the line has " + std::to_string(end - start) + " bytes)";
  }
  if (error.Message.empty()) return "error at " + place + " without a message";
  return {};
}

// What an assembly of dump must have given: "" when it kept every bound
// (above), else the broken one.
inline std::string BrokenAsmRule(std::string_view dump, const TAssembled& result) {
  if (result.Errors.size() > TDumpCursor::kListedErrors) {
    return std::to_string(result.Errors.size()) + " errors listed, more than " +
           std::to_string(TDumpCursor::kListedErrors);
  }
  if (result.ErrorCount < result.Errors.size()) return "fewer errors counted than listed";
  if (result.ErrorCount != 0 && !result.Model.empty()) return "a model together with errors";
  const auto size = static_cast<std::int64_t>(result.Model.size());
  if (size > ModelSizeBound(dump.size())) {
    return "model of " + std::to_string(size) + " bytes above the bound " + std::to_string(ModelSizeBound(dump.size()));
  }
  for (const TDumpError& error : result.Errors) {
    if (std::string misplaced = MisplacedError(dump, error); !misplaced.empty()) return misplaced;
  }
  return {};
}

}  // namespace tessel::fuzz
