// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The formats section's lines, "key=value" each, as the configuration
// reader delivered them. Repeated texts are kept.

#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class TConfigList {
 public:
  // Replaces the content with entries, in the order given.
  void Assign(std::vector<std::string> entries);
  // Ascending order of the whole texts, without regard to letter case.
  void Sort();
  void Clear();
  int Count() const { return static_cast<int>(lines_.size()); }
  const std::string& Line(int index) const { return lines_[index]; }
  // The text before the first "=" of the entry at index.
  std::string Name(int index) const;
  // The text after the first "=" of the first entry whose name equals key
  // without regard to letter case; empty when there is none.
  std::string Value(std::string_view key) const;
  // The text after the first "=" of the entry at index. The reader gives
  // every entry of a key its first line's value, so this equals
  // Value(Name(index)) without searching the list.
  std::string ValueAt(int index) const;

 private:
  std::vector<std::string> lines_;
};

}  // namespace tessel
