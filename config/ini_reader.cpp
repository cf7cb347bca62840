// tessel: dumps X2 BOB model files as commented text.

#include "config/ini_reader.h"

#include <algorithm>
#include <cstdint>

#include "config/text_case.h"

namespace tessel {

namespace {

constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16LittleMark = "\xFF\xFE";
constexpr std::string_view kUtf16BigMark = "\xFE\xFF";

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

bool IsLineEnd(char c) { return c == '\n' || c == '\r'; }

std::string_view TrimBlanks(std::string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The text up to the first CR or LF, taken off the front of text with that
// one line end. CR LF thus leaves an empty line behind, which no reader of
// lines minds.
std::string_view NextLine(std::string_view& text) {
  std::size_t end = 0;
  while (end < text.size() && !IsLineEnd(text[end])) ++end;
  const std::string_view line = text.substr(0, end);
  text.remove_prefix(std::min(text.size(), end + 1));
  return line;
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

// Calls on_entry(line, position of its first "=") for every line of the
// section that holds "=", in file order; other lines are not entries.
template <typename TOnEntry>
void ForEachEntryLine(std::string_view lines, std::string_view section, TOnEntry on_entry) {
  bool inside = false;
  while (!lines.empty()) {
    const std::string_view line = TrimBlanks(NextLine(lines));
    if (line.empty() || line.front() == ';') continue;
    if (line.front() == '[') {
      inside = SameText(SectionName(line), section);
      continue;
    }
    const std::size_t equals = line.find('=');
    if (inside && equals != std::string_view::npos) on_entry(line, equals);
  }
}

TIniEntry EntryOf(std::string_view line, std::size_t equals) {
  return {TrimBlanks(line.substr(0, equals)), Unquote(TrimBlanks(line.substr(equals + 1)))};
}

// The first eight folded bytes of a key as one number, zeros after its
// end: keys whose heads differ stand in the order of their heads, so most
// comparisons of a sort need not reach into the text.
std::uint64_t KeyHead(std::string_view key) {
  std::uint64_t head = 0;
  for (std::size_t i = 0; i < 8; ++i) head = (head << 8) | (i < key.size() ? FoldCase(key[i]) : 0u);
  return head;
}

struct TKeyRank {
  std::uint64_t Head;
  std::size_t Position;
};

// Every entry takes the value of the first entry of its key: n log n,
// however often keys repeat.
void GiveFirstValues(std::vector<TIniEntry>& entries) {
  const std::vector<std::size_t> order = KeyOrder(entries);
  std::size_t first = 0;
  for (std::size_t i = 1; i < order.size(); ++i) {
    TIniEntry& entry = entries[order[i]];
    if (SameText(entry.Key, entries[order[first]].Key)) {
      entry.Value = entries[order[first]].Value;
    } else {
      first = i;
    }
  }
}

}  // namespace

std::vector<std::size_t> KeyOrder(const std::vector<TIniEntry>& entries) {
  std::vector<TKeyRank> ranks(entries.size());
  for (std::size_t i = 0; i < ranks.size(); ++i) ranks[i] = {KeyHead(entries[i].Key), i};
  std::sort(ranks.begin(), ranks.end(), [&entries](const TKeyRank& a, const TKeyRank& b) {
    if (a.Head != b.Head) return a.Head < b.Head;
    const int difference = CompareText(entries[a.Position].Key, entries[b.Position].Key);
    return difference < 0 || (difference == 0 && a.Position < b.Position);
  });
  std::vector<std::size_t> order(ranks.size());
  for (std::size_t i = 0; i < ranks.size(); ++i) order[i] = ranks[i].Position;
  return order;
}

TIniForm IniForm(std::string_view text) {
  if (text.starts_with(kUtf16LittleMark) || text.starts_with(kUtf16BigMark)) return TIniForm::Utf16;
  if (text.find('\0') != std::string_view::npos) return TIniForm::NotText;
  return TIniForm::Text;
}

TIniFile::TIniFile(std::string text) : text_(std::make_shared<const std::string>(std::move(text))), lines_(*text_) {
  if (lines_.starts_with(kUtf8Mark)) lines_.remove_prefix(kUtf8Mark.size());
}

// The entries are counted first, so the list is made once at its size.
TIniSection TIniFile::ReadSection(std::string_view section) const {
  TIniSection result{text_, {}};
  std::size_t count = 0;
  ForEachEntryLine(lines_, section, [&count](std::string_view, std::size_t) { ++count; });
  result.Entries.reserve(count);
  ForEachEntryLine(lines_, section, [&result](std::string_view line, std::size_t equals) {
    result.Entries.push_back(EntryOf(line, equals));
  });
  GiveFirstValues(result.Entries);
  return result;
}

}  // namespace tessel
