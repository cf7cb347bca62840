// tessel: dumps X2 BOB model files as commented text.
#include "decoders/exact_lines.h"

#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// Appends text, each byte of escaped as '%' and its two hexadecimal digits.
void AppendEscaped(std::string& line, std::string_view text, std::string_view escaped) {
  for (const char c : text) {
    if (escaped.find(c) == std::string_view::npos) {
      line += c;
      continue;
    }
    line += '%';
    AppendHexByte(line, static_cast<std::uint8_t>(c));
  }
}

// The bytes of a text that would end its line, and the escape's own mark.
constexpr char kTextEscapes[] = {'\r', '\n', '%'};
// A name ends at its ';' as well.
constexpr char kNameEscapes[] = {'\r', '\n', '%', ';'};

void AppendText(const TDecoder& d, std::string& line, std::string_view text, std::string_view escaped) {
  if (ExactOn(d)) {
    AppendEscaped(line, text, escaped);
  } else {
    line += text;
  }
}

}  // namespace

void WriteExactLine(TDecoder& d, std::string_view keyword, std::initializer_list<std::int64_t> values) {
  if (d.In.PastEnd()) return;
  std::string line(keyword);
  for (const std::int64_t v : values) {
    line += ' ';
    AppendInt(line, v);
  }
  line += "\r\n";
  WriteText(d.Out, line);
}

void AppendInputText(const TDecoder& d, std::string& line, std::string_view text) {
  AppendText(d, line, text, std::string_view(kTextEscapes, sizeof kTextEscapes));
}

void AppendInputName(const TDecoder& d, std::string& line, std::string_view name) {
  AppendText(d, line, name, std::string_view(kNameEscapes, sizeof kNameEscapes));
}

}  // namespace tessel
