// tessel: dumps X2 BOB model files as commented text.
// The INFO block: a free-text comment of the model or scene.

#include <string>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/exact_lines.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

void DumpINFO(TDecoder& d) {
  if (ExactOn(d)) WriteExactLine(d, "//@INFO", {});
  std::string line("// ");
  AppendInputText(d, line, ReadZString(d.In));  // CR and LF copied too, unless escaped
  line += "\r\n\r\n";
  WriteText(d.Out, line);
  CheckClosingTag(d, "/INF");
}

}  // namespace tessel
