// tessel: dumps X2 BOB model files as commented text.
// The INFO block: a free-text comment of the model or scene.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "io/stream_readers.h"

namespace tessel {

void DumpINFO(TIOStream& in, TIOStream& out) {
  std::string line("// ");
  line += ReadZString(in);  // copied byte for byte, CR and LF included
  line += "\r\n\r\n";
  WriteText(out, line);
  CheckClosingTag(in, out, "/INF");
}

}  // namespace tessel
