// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Big-endian readers and the text writer over a TIOStream. Once the input
// is exhausted the bytes a read could not deliver count as zero and the
// stream is marked PastEnd; nothing here throws for that.
//
// The readers and WriteText serve every value of the input and nearly
// every piece of the dump, so their common case, a transfer inside the
// stream's window, is inline; the rest goes through Read and Write.

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "io/file_buff.h"

namespace tessel {

namespace stream_detail {
std::int32_t ReadWordThroughRead(TIOStream& in);
std::int32_t ReadLongThroughRead(TIOStream& in);
void WriteTextThroughWrite(TIOStream& out, std::string_view text);
}  // namespace stream_detail

// The 32-bit value of four bytes, first most significant, as a
// two's-complement value.
inline std::int32_t BigEndianLong(const std::uint8_t* b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                                   static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]));
}

// Two bytes, first most significant: 0 to 65535.
inline std::int32_t ReadWord(TIOStream& in) {
  if (const std::uint8_t* b = in.ReadWindow(2)) {
    in.Skip(2);
    return b[0] << 8 | b[1];
  }
  return stream_detail::ReadWordThroughRead(in);
}

// Four bytes, first most significant, as a two's-complement value.
inline std::int32_t ReadLong(TIOStream& in) {
  if (const std::uint8_t* b = in.ReadWindow(4)) {
    in.Skip(4);
    return BigEndianLong(b);
  }
  return stream_detail::ReadLongThroughRead(in);
}

// n successive ReadLong results into a[0..n-1]; when the window holds all
// of them, straight from the window.
inline void ReadLongs(TIOStream& in, std::int32_t* a, std::int32_t n) {
  if (const std::uint8_t* b = in.ReadWindow(4 * n)) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = BigEndianLong(b + 4 * i);
    in.Skip(4 * n);
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) a[i] = ReadLong(in);
}

// n successive ReadWord results into a[0..n-1]; throws std::out_of_range
// when n exceeds the array's size (after reading that word).
void ReadWords(TIOStream& in, std::int32_t n, std::int32_t* a, std::int32_t size);
// Bytes up to the first zero byte (consumed, not part of the result). At
// the end of the input it returns what it has.
std::string ReadZString(TIOStream& in);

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
  stream_detail::WriteTextThroughWrite(out, text);
}

}  // namespace tessel
