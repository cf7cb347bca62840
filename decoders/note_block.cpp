// tessel: dumps X2 BOB model files as commented text.
// A path's note track: its length, "T", one line per entry and "-1;".

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/count_before_tag.h"
#include "decoders/exact_lines.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

void DumpNOTE(TDecoder& d) {
  const std::int32_t entry_count = ReadCountBeforeTag(d.In);
  std::string line("// Note track length ");
  AppendInt(line, entry_count);
  line += "\r\nT\r\n";
  WriteText(d.Out, line);

  for (std::int32_t i = 0; i < entry_count; ++i) {
    const std::int32_t value = ReadLong(d.In);
    std::string text = ReadZString(d.In);
    if (InputEnded(d)) break;  // the entry was cut short
    line.clear();
    AppendInt(line, value);
    line += "; ";
    AppendInputText(d, line, text);
    line += ";\r\n";
    WriteText(d.Out, line);
  }
  WriteText(d.Out, "-1;\r\n");
  CheckClosingTag(d, "/NOT");
  WriteText(d.Out, "\r\n");
}

}  // namespace tessel
