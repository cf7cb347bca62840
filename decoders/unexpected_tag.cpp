// tessel: dumps X2 BOB model files as commented text.
#include "decoders/unexpected_tag.h"

#include <string>

#include "decoders/block_frame.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

void WriteUnexpectedTag(TIOStream& in, TIOStream& out, std::string_view expected, std::int32_t tag,
                        std::string_view format_error) {
  const std::int64_t offset = OffsetOfLast(in, 4);
  std::string line = MessageStart(expected, offset);
  AppendTag(line, tag);
  line += "\r\n";
  line += MessageStart(format_error, offset);
  WriteText(out, line);
}

}  // namespace tessel
