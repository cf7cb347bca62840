// tessel: dumps X2 BOB model files as commented text.
// What every block reader of the assembler shares: comment lines, INFO
// texts, the input's texts with their Exact escapes, table rows and the
// raw values behind scaled numbers.

#include <cstdint>
#include <string>

#include "assembler/block_texts.h"
#include "assembler/raw_values.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// The framing lines of Verbose=On that begin as an INFO text does.
bool AtFramingLine(const TAssembly& a) {
  if (!a.Config.Verbose) return false;
  // Each entry holds its CR LF, so only a whole line matches: an INFO text such as "// PATH of the
  // ship" is not taken for framing.
  for (const std::string_view line :
       {"// End BOB1\r\n", "// End BODY \r\n", "// Next BODY\r\n", "// End CUT \r\n", "// PATH\r\n", "// End PATH\r\n"}) {
    if (a.Dump.Peek(line)) return true;
  }
  return false;
}

}  // namespace

// Without Exact an INFO text has no mark of its own and is known by its shape: a "// " line with
// an empty line after it.
bool AtInfo(const TAssembly& a) {
  if (a.Exact) return a.Dump.Peek("//@INFO\r\n");
  return a.Dump.AtLineStart() && a.Dump.Peek("// ") && a.Dump.NextLineEmpty() && !AtFramingLine(a);
}

// Lines beginning "//@" or "//# body " carry data for other readers, so the loop stops at them. A
// caller that passes info_may_stand as false loses an INFO text here as a plain comment.
void SkipComments(TAssembly& a, bool info_may_stand) {
  while (a.Dump.AtLineStart() && a.Dump.Peek("//") && !a.Dump.Peek("//@") && !a.Dump.Peek("//# body ")) {
    if (info_may_stand && AtInfo(a)) return;
    a.Dump.SkipLine();
  }
}

// at is the dump position of shown's first byte, so at + i places an error on the exact character.
// Bad characters are recorded and left out, and reading goes on.
std::string InputText(TAssembly& a, std::string_view shown, std::size_t at) {
  std::string text;
  text.reserve(shown.size());
  for (std::size_t i = 0; i < shown.size(); ++i) {
    char c = shown[i];
    if (a.Exact && c == '%') {
      // The bound covers both digits, and low is read only when high is valid, so a text ending in
      // "%4" gives -1 instead of reading past the end.
      const int high = i + 2 < shown.size() ? HexDigitValue(shown[i + 1]) : -1;
      const int low = high >= 0 ? HexDigitValue(shown[i + 2]) : -1;
      if (low < 0) {
        a.Dump.ErrorAt(at + i, "a '%' in a text must begin an escape of two hexadecimal digits (%25 for '%')");
        continue;
      }
      // "%41" gives 4 * 16 + 1 = 65, the letter A.
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    // Tested after decoding, so that "%00" is caught too: a zero byte would end the text early in
    // the model.
    if (c == '\0') {
      a.Dump.ErrorAt(at + i, "a text of the model cannot hold a zero byte");
      continue;
    }
    text += c;
  }
  return text;
}

std::optional<std::uint32_t> UpperHexValue(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : digits) {
    if (c >= 'a' && c <= 'f') return std::nullopt;  // the dump writes upper case
    const int digit = HexDigitValue(c);
    if (digit < 0) return std::nullopt;
    // Eight digits fill the 32 bits exactly; "1F" gives 1, then 1 * 16 + 15 = 31.
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value;
}

std::string_view RowNumberText(std::string_view line) {
  // The last mark counts, so an earlier "// " within the row does no harm.
  const std::size_t mark = line.rfind("// ");
  if (mark == std::string_view::npos) return {};
  const std::string_view number = line.substr(mark + 3);
  return number.find_first_not_of("0123456789") == std::string_view::npos ? number : std::string_view();
}

bool TRowCheck::Numbered(const TAssembly& a) const { return !RowNumberText(a.Dump.LineFrom(start_)).empty(); }

bool RowEnd(TAssembly& a, std::int32_t i) {
  const std::size_t at = a.Dump.Position();
  std::int32_t number = 0;
  if (!a.Dump.Expect("// ", "\"// \" and the row's number") || !a.Dump.Int32(number, "the row's number")) {
    return false;
  }
  // A wrong number is recorded but does not make the result false, which tells only whether the
  // row's end could be read.
  if (number != i) {
    a.Dump.ErrorAt(at, "the row is numbered " + std::to_string(number) + " where row " + std::to_string(i) +
                           " stands: a row is missing or one too many");
  }
  return a.Dump.LineEnd();
}

std::int32_t RequiredInt32(TAssembly& a, std::string_view what) {
  std::int32_t value = 0;
  // Int32 has already recorded the error, so the exception needs no message.
  if (!a.Dump.Int32(value, what)) throw TStructureLost();
  return value;
}

bool FieldEnd(TAssembly& a, std::string_view what) {
  if (a.Dump.Take("; ")) return true;  // the message is built only for an error
  return a.Dump.Expect("; ", "\"; \" after " + std::string(what));
}

bool Field(TAssembly& a, std::int32_t& value, std::string_view what) {
  return a.Dump.Int32(value, what) && FieldEnd(a, what);
}

std::optional<std::int32_t> FixedRaw(TAssembly& a, std::string_view shown, double scale, std::size_t at,
                                     std::string_view scale_name) {
  const std::optional<std::int32_t> raw = NearestRawForFixed(shown, scale);
  if (!raw) {
    a.Dump.ErrorAt(at, "no 32-bit value times " + std::string(scale_name) + " prints as " + std::string(shown));
  }
  return raw;
}

std::optional<std::int32_t> TakeFixedRaw(TAssembly& a, std::string_view stop, double scale,
                                         std::string_view scale_name) {
  // Kept before TakeUntil moves the cursor, so an error points at the number. The stop itself is
  // left for the caller to take.
  const std::size_t at = a.Dump.Position();
  const std::optional<std::string_view> shown = a.Dump.TakeUntil(stop);
  if (!shown) {
    a.Dump.Error("expected a number in fixed digits and \"" + std::string(stop) + "\"");
    return std::nullopt;
  }
  return FixedRaw(a, *shown, scale, at, scale_name);
}

}  // namespace tessel
