// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The layout of a fuzz input, shared by the fuzz target and the tool that
// makes its seed corpus. A fuzz input says both what the configuration is
// and what the BOB file holds:
//
//   byte 0     which fixed configuration (taken modulo their number)
//   byte 1     switches: two bits each for Convert, Verbose and Warning
//              (1 sets On, 2 sets Off, 0 and 3 keep the configuration's),
//              and bit 6: a text of configuration lines follows
//   [text 00]  with bit 6: lines added after the fixed configuration, up to
//              the first zero byte (or the end of the input)
//   the rest   the BOB file's bytes
//
// So the decoders see every golden configuration in every form, and the
// configuration reader sees texts of its own mutated at will.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tessel::fuzz {

enum : std::uint8_t {
  kConvertOn = 1,
  kConvertOff = 2,
  kVerboseOn = 1 << 2,
  kVerboseOff = 2 << 2,
  kWarningOn = 1 << 4,
  kWarningOff = 2 << 4,
  kOwnText = 1 << 6,
};

// The fixed configurations: an empty one (every default), the shipped
// tessel.ini and every distinct configuration of the golden cases (a
// case's own or the shared one it names), in the order of their folders'
// names.
std::vector<std::string> FixedConfigs(const std::string& source_dir);
// The same for a fuzz target's start: one that finds none (the source
// folder moved) cannot fuzz the decoders, and aborts with a message.
std::vector<std::string> FixedConfigsOrAbort(const std::string& source_dir);

struct TFuzzInput {
  std::string ini;
  std::string bob;
};

TFuzzInput DecodeFuzzInput(std::string_view data, const std::vector<std::string>& configs);

// The fuzz input that decodes to configuration config with the switches
// and own text given, and the BOB bytes bob.
std::string EncodeFuzzInput(std::uint8_t config, std::uint8_t switches, std::string_view own_text,
                            std::string_view bob);

}  // namespace tessel::fuzz
