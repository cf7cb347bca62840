// tessel: dumps X2 BOB model files as commented text.
// A path's name: "N <name>; " on the open header line.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "io/stream_readers.h"

namespace tessel {

void DumpNAME(TIOStream& in, TIOStream& out) {
  std::string line("N ");
  line += ReadZString(in);
  line += "; ";
  if (!InputEnded(in, out)) WriteText(out, line);  // a name cut short is left out
  CheckClosingTag(in, out, "/NAM");
}

}  // namespace tessel
