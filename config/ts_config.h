// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Loading the .ini file into a TConfig.

#include <cstdint>
#include <string>
#include <string_view>

#include "config/config_values.h"
#include "config/ini_reader.h"

namespace tessel {

// A configuration that cannot be used: the code of its console message
// (above 3000: the run ends) and the message. Code 0: none.
struct TConfigError {
  std::int32_t Code = 0;
  std::string Message;
  explicit operator bool() const { return Code != 0; }
};

// Resets config to its defaults and reads the file at config_name: the
// [System] switches and texts, the [Const] table and the formats section.
// Returns the first error that makes the configuration unusable (a file in
// UTF-16 or with NUL bytes, an OutputExt that would leave the input's
// folder, a bad [Const] entry), its message led by config_name, which the
// run driver reports; reading stops there. An unreadable number or tag key throws TConvertError.
TConfigError LoadConfig(const std::string& config_name, TConfig& config);
// The same from the file's text, taken over (in-process runs), without the
// check of the file's form.
TConfigError LoadConfigText(std::string text, TConfig& config);

// Cuts a ";" comment, removes double quotes and blanks, trims codes 0..32.
std::string CleanValue(std::string_view value);

// Checks one [Const] entry (its value already cleaned) and sets the
// constant it names. Returns 0, or the entry's error: 3001 no "," in the
// value, 3002 a kind other than "integer" or "float", 3003 a name that is
// not one character. Throws TConvertError for a number it cannot read.
std::int32_t SetConstant(TConfig& config, const std::string& name, const std::string& value);

// The steps of loading, in this order; each leaves its section's entries in
// config.ConfigList, so after the last one it holds the formats section.
TConfigError ReadSystemSection(const TIniFile& ini, TConfig& config);
TConfigError ReadConstSection(const TIniFile& ini, TConfig& config);
void ReadFormatSection(const TIniFile& ini, TConfig& config);

}  // namespace tessel
