// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The formats section's lines, "key=value" each, as the configuration
// reader delivered them. Repeated texts are kept. The keys and values stay
// in the file's text, which the list keeps; an index by key, made whenever
// the order changes, answers Value without a search through the list.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_reader.h"

namespace tessel {

class TConfigList {
 public:
  // Replaces the content with the section's entries, in their order.
  void Assign(TIniSection section);
  // Ascending order of the whole "key=value" texts, without regard to
  // letter case; texts equal but for case keep their order.
  void Sort();
  void Clear();
  int Count() const { return static_cast<int>(entries_.size()); }
  // The text before the first "=" of the entry at index.
  std::string_view Name(int index) const { return entries_[static_cast<std::size_t>(index)].Key; }
  // The text after the first "=" of the first entry whose name equals key
  // without regard to letter case; empty when there is none.
  std::string_view Value(std::string_view key) const;
  // The text after the first "=" of the entry at index. The reader gives
  // every entry of a key its first line's value, so this equals
  // Value(Name(index)) without searching the list.
  std::string_view ValueAt(int index) const { return entries_[static_cast<std::size_t>(index)].Value; }

 private:
  void IndexNames();

  std::shared_ptr<const std::string> text_;  // what the entries point into
  std::vector<TIniEntry> entries_;
  // Positions of entries_ in ascending order of their names; equal names
  // by position, so the first of them is the first in the list.
  std::vector<std::size_t> by_name_;
};

}  // namespace tessel
