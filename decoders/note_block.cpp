// tessel: dumps X2 BOB model files as commented text.
// A path's note track: its length, "T", one line per entry and "-1;".

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/count_before_tag.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

void DumpNOTE(TIOStream& in, TIOStream& out) {
  const std::int32_t entry_count = ReadCountBeforeTag(in);
  std::string line("// Note track length ");
  AppendInt(line, entry_count);
  line += "\r\nT\r\n";
  WriteText(out, line);

  for (std::int32_t i = 0; i < entry_count; ++i) {
    const std::int32_t value = ReadLong(in);
    std::string text = ReadZString(in);
    if (InputEnded(in, out)) break;  // the entry was cut short
    line.clear();
    AppendInt(line, value);
    line += "; ";
    line += text;
    line += ";\r\n";
    WriteText(out, line);
  }
  WriteText(out, "-1;\r\n");
  CheckClosingTag(in, out, "/NOT");
  WriteText(out, "\r\n");
}

}  // namespace tessel
