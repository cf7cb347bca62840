// tessel: dumps X2 BOB model files as commented text.

#include "config/ts_config.h"

#include <string_view>
#include <utility>
#include <vector>

#include "config/config_numbers.h"
#include "config/config_values.h"
#include "config/message_value.h"
#include "config/tag_formats.h"
#include "io/cp1251.h"
#include "io/file_api.h"
#include "io/process.h"

namespace tessel {

namespace {

// Errors of a [Const] entry.
enum : std::int32_t {
  kConstNoComma = 3001,
  kConstBadKind = 3002,
  kConstBadName = 3003,
};

// Errors of the file as a whole and of [System].
enum : std::int32_t {
  kOutputExtOutside = 3004,
  kConfigUtf16 = 3005,
  kConfigNotText = 3006,
};

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string_view TrimControls(std::string_view text) {
  while (!text.empty() && IsControlOrBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsControlOrBlank(text.back())) text.remove_suffix(1);
  return text;
}

std::string CleanedValue(const TConfigList& list, std::string_view key) {
  return CleanValue(list.Value(key));
}

// A text or switch of [System] keeps its default while its value is empty.
void ReadText(const TConfigList& list, std::string_view key, std::string& text) {
  std::string value = CleanedValue(list, key);
  if (!value.empty()) text = std::move(value);
}

void ReadSwitch(const TConfigList& list, std::string_view key, bool& on) {
  const std::string value = CleanedValue(list, key);
  if (!value.empty()) on = value == "On";
}

// The dump is written beside the input: an extension that names another
// folder, a drive or a stream of the file is refused.
TConfigError CheckOutputExt(const std::string& ext) {
  if (ext.find_first_of("/\\:") == std::string::npos && ext.find("..") == std::string::npos) return {};
  return {kOutputExtOutside, "OutputExt '" + MessageValue(ext) +
                                 "' may not hold \"/\", \"\\\", \":\" or \"..\": the dump is written beside the input."};
}

// Only 8-bit text is read: UTF-16 and files that are no text are refused.
TConfigError CheckConfigForm(std::string_view text) {
  switch (IniForm(text)) {
    case TIniForm::Utf16:
      return {kConfigUtf16, "the configuration is UTF-16; save it as ANSI or UTF-8 text."};
    case TIniForm::NotText:
      return {kConfigNotText, "the configuration is not text (it holds NUL bytes)."};
    default:
      return {};
  }
}

// "I" for "integer", "F" for "float", letter case counting; 0 for others.
char ConstKind(std::string_view text) {
  if (text == "integer") return 'I';
  if (text == "float") return 'F';
  return 0;
}

}  // namespace

std::int32_t SetConstant(TConfig& config, const std::string& name, const std::string& value) {
  if (name.size() != 1) return kConstBadName;
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return kConstNoComma;
  const char kind = ConstKind(TrimControls(std::string_view(value).substr(comma + 1)));
  if (kind == 0) return kConstBadKind;
  const double number = DecimalValue(std::string_view(value).substr(0, comma));
  config.ConstTable[static_cast<unsigned char>(name[0])] = TConstEntry{kind, number};
  return 0;
}

std::string CleanValue(std::string_view value) {
  std::string text(value.substr(0, value.find(';')));
  std::erase(text, '"');
  std::erase(text, ' ');
  return std::string(TrimControls(text));
}

TConfigError ReadSystemSection(const TIniFile& ini, TConfig& config) {
  TConfigList& list = config.ConfigList;
  list.Assign(ini.ReadSection("System"));
  ReadText(list, "OutputExt", config.OutputExt);
  ReadText(list, "Default", config.FormatSection);
  ReadSwitch(list, "Verbose", config.Verbose);
  ReadSwitch(list, "Convert", config.Convert);
  ReadSwitch(list, "Warning", config.Warning);
  ReadSwitch(list, "Offsets", config.Offsets);
  ReadSwitch(list, "Exact", config.Exact);
  return CheckOutputExt(config.OutputExt);
}

// The first bad entry ends the reading.
TConfigError ReadConstSection(const TIniFile& ini, TConfig& config) {
  TConfigList& list = config.ConfigList;
  list.Assign(ini.ReadSection("Const"));
  for (int i = 0; i < list.Count(); ++i) {
    const std::string name(list.Name(i));
    // Every line of a key carries its first line's value, so the entry's
    // own value is the value by its name.
    const std::int32_t error = SetConstant(config, name, CleanValue(list.ValueAt(i)));
    if (error != 0) return {error, std::string(CONSOLE_TEXT("неверная конфигурация параметра ")) + MessageValue(name)};
  }
  return {};
}

// The section stays in ConfigList, sorted, for the extra-tag texts.
void ReadFormatSection(const TIniFile& ini, TConfig& config) {
  TConfigList& list = config.ConfigList;
  list.Assign(ini.ReadSection(config.FormatSection));
  list.Sort();
  const std::vector<TFormatPlace> places = FormatOrder(list);
  config.FormatTable.reserve(places.size());
  for (const TFormatPlace& place : places) AppendFormat(config, place.Tag, CleanValue(list.ValueAt(place.Index)));
}

TConfigError LoadConfigText(std::string text, TConfig& config) {
  config = TConfig{};
  const TIniFile ini(std::move(text));
  if (TConfigError error = ReadSystemSection(ini, config); error) return error;
  if (TConfigError error = ReadConstSection(ini, config); error) return error;
  ReadFormatSection(ini, config);
  return {};
}

TConfigError LoadConfig(const std::string& config_name, TConfig& config) {
  std::string text = ReadWholeFile(config_name);
  TConfigError error = CheckConfigForm(text);
  if (error) {
    config = TConfig{};
  } else {
    error = LoadConfigText(std::move(text), config);
  }
  if (error) error.Message = config_name + ": " + error.Message;  // which file, when there are several
  return error;
}

}  // namespace tessel
