// tessel: dumps X2 BOB model files as commented text.
// What every block reader of the assembler shares: comment lines, INFO
// texts and the input's texts with their Exact escapes.

#include <cstdint>
#include <string>

#include "assembler/block_texts.h"

namespace tessel {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

}  // namespace

bool AtInfo(const TAssembly& a) {
  if (a.Exact) return a.Dump.Peek("//@INFO\r\n");
  return a.Dump.AtLineStart() && a.Dump.Peek("// ") && a.Dump.NextLineEmpty();
}

void SkipComments(TAssembly& a, bool info_may_stand) {
  while (a.Dump.AtLineStart() && a.Dump.Peek("//") && !a.Dump.Peek("//@") && !a.Dump.Peek("//# body ")) {
    if (info_may_stand && AtInfo(a)) return;
    a.Dump.SkipLine();
  }
}

std::string InputText(TAssembly& a, std::string_view shown, std::size_t at) {
  std::string text;
  text.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    char c = shown[i];
    if (a.Exact && c == '%') {
      const int high = i + 2 < shown.size() ? HexDigit(shown[i + 1]) : -1;
      const int low = high >= 0 ? HexDigit(shown[i + 2]) : -1;
      if (low < 0) {
        a.Dump.ErrorAt(at + i, "a '%' in a text must begin an escape of two hexadecimal digits (%25 for '%')");
        continue;
      }
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') {
      a.Dump.ErrorAt(at + i, "a text of the model cannot hold a zero byte");
      continue;
    }
    text += c;
  }
  return text;
}

}  // namespace tessel
