// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Reader of the configuration file's ini form: "[Section]" lines open a
// section, "key=value" lines inside it are its entries. Section names and
// keys are matched without regard to ASCII letter case.

#include <string>
#include <string_view>
#include <vector>

namespace tessel {

class TIniFile {
 public:
  // Takes the whole file's text; lines end in CR LF or LF.
  explicit TIniFile(std::string_view text);

  // The entries of the section as "key=value" texts, in file order; a
  // missing section has none. A key that stands more than once yields one
  // entry per line, each carrying the value of the key's first line. A
  // section whose header appears twice goes on at its second header.
  std::vector<std::string> ReadSection(std::string_view section) const;

 private:
  struct TLine {
    std::string Section;  // the section the line stands in
    std::string Key;
    std::string Value;
  };
  void AddLine(std::string_view line, std::string& section);

  std::vector<TLine> lines_;  // the entries of all sections, in file order
};

}  // namespace tessel
