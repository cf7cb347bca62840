// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The dump's stream: a window over the file written aside, and the text
// writer every line of the dump goes through.

#include <cstring>
#include <string_view>

#include "io/file_buff.h"

namespace tessel {

class TOutStream final : public TBufferedFile {
 public:
  using TBufferedFile::TBufferedFile;
};

// Writes all bytes of text at the stream's position: inside the window a
// memory copy, else through WriteLong. Empty texts write nothing.
inline void WriteText(TOutStream& out, std::string_view text) {
  if (text.empty()) return;
  if (text.size() <= 0xFFFF) {
    if (char* room = out.WriteWindow(static_cast<std::int32_t>(text.size()))) {
      std::memcpy(room, text.data(), text.size());
      out.Wrote(static_cast<std::int32_t>(text.size()));
      return;
    }
  }
  out.WriteLong(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace tessel
