// tessel: dumps X2 BOB model files as commented text.
// A path's name: "N <name>; " on the open header line.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

void DumpNAME(TDecoder& d) {
  std::string line("N ");
  line += ReadZString(d.In);
  line += "; ";
  if (!InputEnded(d)) {  // a name cut short is left out
    if (d.Geometry != nullptr) d.Geometry->PathName(std::string_view(line).substr(2, line.size() - 4));
    WriteText(d.Out, line);
  }
  CheckClosingTag(d, "/NAM");
}

}  // namespace tessel
