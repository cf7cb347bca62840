// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Texts written to the dump's stream. The input is read through
// TInputCursor (io/input_cursor.h).
//
// WriteText serves nearly every piece of the dump, so its common case, a
// transfer inside the stream's window, is inline; the rest goes through
// WriteLong.

#include <cstdint>
#include <cstring>
#include <string_view>

#include "io/file_buff.h"

namespace tessel {

// Writes all bytes of text at the stream's position; longer texts than one
// transfer can carry go in pieces. Empty texts write nothing.
inline void WriteText(TIOStream& out, std::string_view text) {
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
