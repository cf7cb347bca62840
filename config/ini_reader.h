// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Reader of the configuration file's ini form: "[Section]" lines open a
// section, "key=value" lines inside it are its entries. Section names and
// keys are matched without regard to ASCII letter case.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

// What a configuration file's bytes are. A UTF-8 byte-order mark is text
// (the reader passes over it); either UTF-16 mark is UTF-16; a NUL byte
// anywhere makes it no text.
enum class TIniForm { Text, Utf16, NotText };
TIniForm IniForm(std::string_view text);

// One entry: key and value point into the file's text.
struct TIniEntry {
  std::string_view Key;
  std::string_view Value;
};

// The entries of one section and the file's text they point into, which
// they keep alive.
struct TIniSection {
  std::shared_ptr<const std::string> Text;
  std::vector<TIniEntry> Entries;
};

// Positions of entries in ascending order of their keys without regard to
// letter case; equal keys by position, so the first entry of a key heads
// its run.
std::vector<std::size_t> KeyOrder(const std::vector<TIniEntry>& entries);

class TIniFile {
 public:
  // Takes the whole file's text; lines end in CR LF, LF or CR alone.
  explicit TIniFile(std::string text);

  // The entries of the section in file order; a missing section has none.
  // A key that stands more than once yields one entry per line, each
  // carrying the value of the key's first line (the same bytes, not a
  // copy). A section whose header appears twice goes on at its second
  // header. Each call reads the text anew, in one pass.
  TIniSection ReadSection(std::string_view section) const;

 private:
  std::shared_ptr<const std::string> text_;
  std::string_view lines_;  // the text after a UTF-8 byte-order mark
};

}  // namespace tessel
