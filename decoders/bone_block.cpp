// tessel: dumps X2 BOB model files as commented text.
// The BONE block: the body's bone names, written as they are read.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

void DumpBONE(TIOStream& in, TIOStream& out) {
  const std::int32_t bone_count = ReadLong(in);
  std::string line("BONES: ");
  AppendInt(line, bone_count);
  line += ";\r\n";
  if (!InputEnded(in, out)) WriteText(out, line);  // no count cut short is shown
  for (std::int32_t k = 0; k < bone_count; ++k) {
    line = ReadZString(in);
    if (InputEnded(in, out)) break;  // the name was cut short
    line += ";  // ";
    AppendInt(line, k);
    line += "\r\n";
    WriteText(out, line);
  }
  CheckClosingTag(in, out, "/BON");
  WriteText(out, "\r\n");
}

}  // namespace tessel
