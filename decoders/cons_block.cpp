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
  WriteText(out, text);

  const double k = Const('K').Value;
  for (std::int32_t i = 0; i < pair_count; ++i) {
    if (InputEnded(in, out)) break;
    text.clear();
    AppendInt(text, ReadLong(in));
    text += ';';
    const double scaled = static_cast<double>(ReadLong(in)) * k;
    AppendFixed(text, scaled);
    text += "; ";
    WriteText(out, text);
  }
  CheckClosingTag(in, out, "/CON");
}

}  // namespace tessel
