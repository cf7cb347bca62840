// tessel: dumps X2 BOB model files as commented text.
// A path's constants: "K <count>; " and the pairs, each raw value scaled by
// the constant K, all on the open header line.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

void DumpCONS(TIOStream& in, TIOStream& out) {
  const std::int32_t pair_count = ReadLong(in);
  std::string text("K ");
  AppendInt(text, pair_count);
  text += "; ";
  if (!InputEnded(in, out)) WriteText(out, text);

  const double k = Const('K').Value;
  for (std::int32_t i = 0; i < pair_count; ++i) {
    const std::int32_t integer = ReadLong(in);
    const std::int32_t raw = ReadLong(in);
    if (InputEnded(in, out)) break;  // the pair was cut short
    text.clear();
    AppendInt(text, integer);
    text += ';';
    AppendFixed(text, static_cast<double>(raw) * k);
    text += "; ";
    WriteText(out, text);
  }
  CheckClosingTag(in, out, "/CON");
}

}  // namespace tessel
