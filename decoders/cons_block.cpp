// tessel: dumps X2 BOB model files as commented text.
// A path's constants: "K <count>; " and the pairs, each raw value scaled by
// the constant K, all on the open header line.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/exact_lines.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// With the Exact lines, the raw value stands after its scaled text: "@" and
// the value as read, which no constant K can lose.
void AppendExactRaw(std::string& text, std::int32_t raw) {
  text += '@';
  AppendInt(text, raw);
}

}  // namespace

void DumpCONS(TDecoder& d) {
  const std::int32_t pair_count = ReadLong(d.In);
  std::string text("K ");
  AppendInt(text, pair_count);
  text += "; ";
  if (!InputEnded(d)) WriteText(d.Out, text);

  const double k = d.Config.Const('K').Value;
  for (std::int32_t i = 0; i < pair_count; ++i) {
    const std::int32_t integer = ReadLong(d.In);
    const std::int32_t raw = ReadLong(d.In);
    if (InputEnded(d)) break;  // the pair was cut short
    text.clear();
    AppendInt(text, integer);
    text += ';';
    AppendFixed(text, static_cast<double>(raw) * k);
    if (ExactOn(d)) AppendExactRaw(text, raw);
    text += "; ";
    WriteText(d.Out, text);
  }
  CheckClosingTag(d, "/CON");
}

}  // namespace tessel
