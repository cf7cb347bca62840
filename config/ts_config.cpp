// tessel: dumps X2 BOB model files as commented text.

#include "config/ts_config.h"

#include <string_view>
#include <utility>
#include <vector>

#include "config/config_numbers.h"
#include "config/config_values.h"
#include "config/tag_formats.h"
#include "driver/report.h"
#include "io/cp1251.h"
#include "io/file_api.h"

namespace tessel {

namespace {

// Errors of a [Const] entry.
enum : std::int32_t {
  kConstNoComma = 3001,
  kConstBadKind = 3002,
  kConstBadName = 3003,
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

// "I" for "integer", "F" for "float", letter case counting; 0 for others.
char ConstKind(std::string_view text) {
  if (text == "integer") return 'I';
  if (text == "float") return 'F';
  return 0;
}

}  // namespace

std::int32_t SetConstant(const std::string& name, const std::string& value) {
  if (name.size() != 1) return kConstBadName;
  const std::size_t comma = value.find(',');
  if (comma == std::string::npos) return kConstNoComma;
  const char kind = ConstKind(TrimControls(std::string_view(value).substr(comma + 1)));
  if (kind == 0) return kConstBadKind;
  const double number = DecimalValue(std::string_view(value).substr(0, comma));
  Config.ConstTable[static_cast<unsigned char>(name[0])] = TConstEntry{kind, number};
  return 0;
}

std::string CleanValue(const std::string& value) {
  std::string text = value.substr(0, value.find(';'));
  std::erase(text, '"');
  std::erase(text, ' ');
  return std::string(TrimControls(text));
}

void ReadSystemSection(const TIniFile& ini) {
  TConfigList& list = Config.ConfigList;
  list.Assign(ini.ReadSection("System"));
  ReadText(list, "OutputExt", Config.OutputExt);
  ReadText(list, "Default", Config.FormatSection);
  ReadSwitch(list, "Verbose", Config.Verbose);
  ReadSwitch(list, "Convert", Config.Convert);
  ReadSwitch(list, "Warning", Config.Warning);
}

// The first bad entry ends the run.
void ReadConstSection(const TIniFile& ini) {
  TConfigList& list = Config.ConfigList;
  list.Assign(ini.ReadSection("Const"));
  for (int i = 0; i < list.Count(); ++i) {
    const std::string name = list.Name(i);
    // Every line of a key carries its first line's value, so the entry's
    // own value is the value by its name.
    const std::int32_t error = SetConstant(name, CleanValue(list.ValueAt(i)));
    if (error != 0) {
      Report(error, std::string(CP1251("неверная конфигурация параметра ")) + name);
      return;
    }
  }
}

// The section stays in ConfigList, sorted, for the extra-tag texts.
void ReadFormatSection(const TIniFile& ini) {
  TConfigList& list = Config.ConfigList;
  list.Assign(ini.ReadSection(Config.FormatSection));
  list.Sort();
  std::vector<std::pair<std::string, std::string>> entries;
  entries.reserve(static_cast<std::size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) entries.emplace_back(list.Name(i), CleanValue(list.ValueAt(i)));
  ParseFormats(entries);
}

void LoadConfigText(const std::string& text) {
  Config = TConfig{};
  const TIniFile ini(text);
  ReadSystemSection(ini);
  ReadConstSection(ini);
  ReadFormatSection(ini);
}

void LoadConfig(const std::string& config_name) { LoadConfigText(ReadWholeFile(config_name)); }

}  // namespace tessel
