// tessel: dumps X2 BOB model files as commented text.

#include "config/config_list.h"

#include <algorithm>

#include "config/text_case.h"

namespace tessel {

namespace {

// The order of key + "=" + value without making that text. Where one name
// ends and the other goes on, the "=" meets a character of the longer name,
// which is never "=" (a name ends at its first "=").
bool LessEntry(const TIniEntry& a, const TIniEntry& b) {
  const std::size_t common = std::min(a.Key.size(), b.Key.size());
  const int difference = CompareText(a.Key.substr(0, common), b.Key.substr(0, common));
  if (difference != 0) return difference < 0;
  if (a.Key.size() < b.Key.size()) return '=' < FoldCase(b.Key[common]);
  if (a.Key.size() > b.Key.size()) return FoldCase(a.Key[common]) < '=';
  return LessText(a.Value, b.Value);
}

}  // namespace

void TConfigList::Assign(TIniSection section) {
  text_ = std::move(section.Text);
  entries_ = std::move(section.Entries);
  IndexNames();
}

void TConfigList::Sort() {
  std::stable_sort(entries_.begin(), entries_.end(), LessEntry);
  IndexNames();
}

void TConfigList::Clear() { *this = TConfigList{}; }

void TConfigList::IndexNames() { by_name_ = KeyOrder(entries_); }

std::string_view TConfigList::Value(std::string_view key) const {
  const auto found = std::lower_bound(by_name_.begin(), by_name_.end(), key, [this](std::size_t at, std::string_view k) {
    return CompareText(entries_[at].Key, k) < 0;
  });
  if (found == by_name_.end() || !SameText(entries_[*found].Key, key)) return {};
  return entries_[*found].Value;
}

}  // namespace tessel
