// tessel: dumps X2 BOB model files as commented text.

#include "config/tag_formats.h"

#include <algorithm>
#include <limits>

#include "config/config_numbers.h"
#include "config/config_values.h"

namespace tessel {

namespace {

constexpr std::int64_t kMaxCount = std::numeric_limits<std::int32_t>::max();

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where a new format goes: after every format whose tag is less or equal,
// so the table stays ascending and a repeated tag follows its earlier
// entries.
TFmt::iterator InsertionPlace(TFmt& table, std::int32_t tag) {
  return std::upper_bound(table.begin(), table.end(), tag,
                          [](std::int32_t t, const TIFmt& entry) { return t < entry.Tag; });
}

// With Convert off every letter counts as "I": the values stay raw.
TFmtGroup MakeGroup(const TConfig& config, std::int32_t count, char letter) {
  if (!config.Convert) letter = 'I';
  const TConstEntry& constant = config.Const(letter);
  TFmtGroup group;
  group.Count = count;
  group.Scaled = letter != 'I';
  group.AsFloat = constant.Kind != 'I';
  group.Scale = constant.Value;
  return group;
}

// Keys of other entries (the extra-tag texts among them) are no formats.
bool IsFormatKey(std::string_view key) { return !key.empty() && key.front() == '$'; }

TIFmt NewFormat(std::int32_t tag) {
  TIFmt format;
  format.Tag = tag;
  return format;
}

// How many groups the text holds from position on.
std::size_t GroupsFrom(std::size_t position, const std::string& text) {
  std::int32_t count = 0;
  char letter = 0;
  std::size_t groups = 0;
  while (ReadGroup(position, text, count, letter)) ++groups;
  return groups;
}

// The optional "-" and the groups of a format text. The groups are counted
// first, so each format holds room for its own groups only.
void ReadFormatText(const TConfig& config, TIFmt& format, const std::string& text) {
  std::size_t position = 1;
  if (!text.empty() && text.front() == '-') {
    format.Warn = config.Warning && config.Convert;
    position = 2;
  }
  format.Groups.reserve(GroupsFrom(position, text));
  std::int32_t count = 0;
  char letter = 0;
  while (ReadGroup(position, text, count, letter)) format.Groups.push_back(MakeGroup(config, count, letter));
  format.GroupCount = static_cast<std::int32_t>(format.Groups.size());
}

}  // namespace

void ParseFormat(TConfig& config, const std::string& key, const std::string& text) {
  if (!IsFormatKey(key)) return;
  TFmt& table = config.FormatTable;
  const std::int32_t tag = HexTagValue(key);
  ReadFormatText(config, *table.insert(InsertionPlace(table, tag), NewFormat(tag)), text);
}

std::vector<TFormatPlace> FormatOrder(const TConfigList& list) {
  std::vector<TFormatPlace> places;
  for (int i = 0; i < list.Count(); ++i) {
    if (IsFormatKey(list.Name(i))) places.push_back({HexTagValue(list.Name(i)), i});
  }
  std::sort(places.begin(), places.end(), [](const TFormatPlace& a, const TFormatPlace& b) {
    return a.Tag < b.Tag || (a.Tag == b.Tag && a.Index < b.Index);
  });
  return places;
}

void AppendFormat(TConfig& config, std::int32_t tag, const std::string& text) {
  ReadFormatText(config, config.FormatTable.emplace_back(NewFormat(tag)), text);
}

// Both comparisons are made in every round, so a round that meets an equal
// tag ends the search: among equal tags, the first one met is found.
std::int32_t FindFormat(const TFmt& table, std::int32_t tag) {
  if (table.empty()) return -1;
  std::int64_t left = 0;
  std::int64_t right = static_cast<std::int64_t>(table.size()) - 1;
  std::int64_t middle = 0;
  do {
    middle = (left + right) / 2;
    if (tag <= table[middle].Tag) right = middle - 1;
    if (tag >= table[middle].Tag) left = middle + 1;
  } while (left <= right);
  return left - 1 > right ? static_cast<std::int32_t>(middle) : -1;
}

// Digits from position on; -1 when there are none or their value exceeds
// the 32-bit range. The position moves past all of them either way.
std::int32_t ReadNumber(std::size_t& position, const std::string& text) {
  const std::size_t first = position;
  std::int64_t value = 0;
  while (position <= text.size() && IsDigit(text[position - 1])) {
    if (value <= kMaxCount) value = value * 10 + (text[position - 1] - '0');
    ++position;
  }
  if (position == first || value > kMaxCount) return -1;
  return static_cast<std::int32_t>(value);
}

// A count and the one character after it, its letter.
bool ReadGroup(std::size_t& position, const std::string& text, std::int32_t& count, char& letter) {
  if (position > text.size()) return false;
  count = ReadNumber(position, text);
  if (count < 0 || position > text.size()) return false;
  letter = text[position - 1];
  ++position;
  return true;
}

}  // namespace tessel
