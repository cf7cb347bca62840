// tessel: dumps X2 BOB model files as commented text.
#include "decoders/unexpected_tag.h"

#include <string>

#include "decoders/block_frame.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

// Call this straight after reading the tag, before any further read: both messages take their
// offset from the last four bytes read.
void WriteUnexpectedTag(TDecoder& d, std::string_view expected, std::int32_t tag,
                        std::string_view format_error) {
  const std::int64_t offset = OffsetOfLast(d.In, 4);
  std::string line = MessageStart(d.Config, expected, offset);
  AppendTag(line, tag);
  line += "\r\n";
  // No line end is added here, so format_error must bring its own.
  line += MessageStart(d.Config, format_error, offset);
  WriteText(d.Out, line);
}

}  // namespace tessel
