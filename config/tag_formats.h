// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Formats of tagged parameter records: how many 32-bit values follow a tag
// and how each is written.

#include <cstdint>
#include <string>
#include <vector>

#include "config/config_list.h"

namespace tessel {

struct TConfig;

struct TFmtGroup {
  std::int32_t Count = 0;   // values of the record in this group, never negative
  bool Scaled = false;      // multiplied by Scale before writing
  bool AsFloat = false;     // a scaled value is written with six decimals
  double Scale = 0.0;       // copied from the constants table
};

struct TIFmt {
  std::int32_t Tag = 0;
  std::int32_t GroupCount = 0;  // always Groups.size()
  bool Warn = false;            // doubtful format, warned about in the dump
  std::vector<TFmtGroup> Groups;
};

// In ascending order of Tag; equal tags in the order they were added.
using TFmt = std::vector<TIFmt>;

// Adds the format of one formats-section entry when key begins with "$".
// Throws TConvertError for a "$" key that is no hexadecimal tag.
void ParseFormat(TConfig& config, const std::string& key, const std::string& text);
// ParseFormat for a whole section in n log n, and without moving formats
// about: FormatOrder gives the "$" entries of the list in the order their
// formats take in the table (by tag, equal tags in list order), and
// AppendFormat for each in that order builds the table that ParseFormat
// for every entry in list order would have built.
struct TFormatPlace {
  std::int32_t Tag;
  int Index;  // the entry's position in the list
};
// Throws TConvertError for the first "$" key in list order that is no
// hexadecimal tag.
std::vector<TFormatPlace> FormatOrder(const TConfigList& list);
// Adds a format at the end of config's FormatTable.
void AppendFormat(TConfig& config, std::int32_t tag, const std::string& text);
// Position in table of an entry with this tag, or -1.
std::int32_t FindFormat(const TFmt& table, std::int32_t tag);

// The readers of a format text; positions count characters from 1.
std::int32_t ReadNumber(std::size_t& position, const std::string& text);
bool ReadGroup(std::size_t& position, const std::string& text, std::int32_t& count, char& letter);

}  // namespace tessel
