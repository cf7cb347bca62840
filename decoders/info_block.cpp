// tessel: dumps X2 BOB model files as commented text.
// The INFO block: a free-text comment of the model or scene.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

void DumpINFO(TDecoder& d) {
  std::string line("// ");
  line += ReadZString(d.In);  // copied byte for byte, CR and LF included
  line += "\r\n\r\n";
  WriteText(d.Out, line);
  CheckClosingTag(d, "/INF");
}

}  // namespace tessel
