// tessel: dumps X2 BOB model files as commented text.

#include "config/config_list.h"

#include <algorithm>

#include "config/text_case.h"

namespace tessel {

namespace {

std::string_view NameOf(std::string_view line) { return line.substr(0, line.find('=')); }

}  // namespace

void TConfigList::Assign(std::vector<std::string> entries) { lines_ = std::move(entries); }

// Texts equal but for letter case keep their order.
void TConfigList::Sort() {
  std::stable_sort(lines_.begin(), lines_.end(),
                   [](const std::string& a, const std::string& b) { return LessText(a, b); });
}

void TConfigList::Clear() { lines_.clear(); }

std::string TConfigList::Name(int index) const { return std::string(NameOf(lines_[index])); }

std::string TConfigList::ValueAt(int index) const {
  const std::string& line = lines_[index];
  return line.substr(std::min(line.size(), NameOf(line).size() + 1));
}

std::string TConfigList::Value(std::string_view key) const {
  for (const std::string& line : lines_) {
    if (SameText(NameOf(line), key)) return line.substr(std::min(line.size(), key.size() + 1));
  }
  return {};
}

}  // namespace tessel
