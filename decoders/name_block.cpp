// tessel: dumps X2 BOB model files as commented text.
// A path's name: "N <name>; " on the open header line.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/exact_lines.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

void DumpNAME(TDecoder& d) {
  const std::string name = ReadZString(d.In);
  if (!InputEnded(d)) {  // a name cut short is left out
    if (d.Geometry != nullptr) d.Geometry->PathName(name);
    std::string line("N ");
    AppendInputName(d, line, name);
    line += "; ";
    WriteText(d.Out, line);
  }
  CheckClosingTag(d, "/NAM");
}

}  // namespace tessel
