// tessel: dumps X2 BOB model files as commented text.
#include "decoders/unexpected_tag.h"

#include <string>

#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

void WriteUnexpectedTag(TIOStream& out, std::string_view expected, std::int32_t tag, std::string_view format_error) {
  std::string line(expected);
  AppendTag(line, tag);
  line += "\r\n";
  line += format_error;
  WriteText(out, line);
}

}  // namespace tessel
