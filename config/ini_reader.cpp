// tessel: dumps X2 BOB model files as commented text.

#include "config/ini_reader.h"

#include <unordered_map>

#include "config/text_case.h"

namespace tessel {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// One pair of matching quotes around the whole value is not part of it.
std::string_view Unquote(std::string_view value) {
  if (value.size() >= 2 && value.front() == value.back() && (value.front() == '"' || value.front() == '\'')) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The name of a "[name]" line: the text up to the first "]" (or the line's
// end), blanks trimmed. Whatever follows the "]" is ignored.
std::string_view SectionName(std::string_view line) {
  line.remove_prefix(1);
  return TrimBlanks(line.substr(0, line.find(']')));
}

}  // namespace

TIniFile::TIniFile(std::string_view text) {
  std::string section;
  bool in_section = false;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    line = TrimBlanks(line);
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      section = SectionName(line);
      in_section = true;
    } else if (in_section) {
      AddLine(line, section);
    }
  }
}

// A line inside a section is an entry when it holds "="; others are passed
// over.
void TIniFile::AddLine(std::string_view line, std::string& section) {
  const std::size_t equals = line.find('=');
  if (equals == std::string_view::npos) return;
  TLine entry;
  entry.Section = section;
  entry.Key = TrimBlanks(line.substr(0, equals));
  entry.Value = Unquote(TrimBlanks(line.substr(equals + 1)));
  lines_.push_back(std::move(entry));
}

std::vector<std::string> TIniFile::ReadSection(std::string_view section) const {
  std::vector<std::string> entries;
  std::unordered_map<std::string, const std::string*> first_values;  // by folded key
  for (const TLine& line : lines_) {
    if (!SameText(line.Section, section)) continue;
    const auto first = first_values.try_emplace(FoldedText(line.Key), &line.Value).first;
    entries.push_back(line.Key + "=" + *first->second);
  }
  return entries;
}

}  // namespace tessel
