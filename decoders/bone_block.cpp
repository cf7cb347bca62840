// tessel: dumps X2 BOB model files as commented text.
// The BONE block: the body's bone names, written as they are read.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/exact_lines.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

void DumpBONE(TDecoder& d, TBodyModel& body) {
  const std::int32_t bone_count = ReadLong(d.In);
  std::string line("BONES: ");
  AppendInt(line, bone_count);
  line += ";\r\n";
  if (!InputEnded(d)) WriteText(d.Out, line);  // no count cut short is shown
  for (std::int32_t k = 0; k < bone_count; ++k) {
    const std::string name = ReadZString(d.In);
    if (InputEnded(d)) break;  // the name was cut short
    body.BoneNames.append(name).push_back('\0');
    line.clear();
    AppendInputText(d, line, name);
    line += ";  // ";
    AppendInt(line, k);
    line += "\r\n";
    WriteText(d.Out, line);
  }
  CheckClosingTag(d, "/BON");
  WriteText(d.Out, "\r\n");
}

}  // namespace tessel
