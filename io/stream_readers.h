// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Big-endian readers and the text writer over a TIOStream. Once the input
// is exhausted the bytes a read could not deliver count as zero and the
// stream is marked PastEnd; nothing here throws for that.

#include <cstdint>
#include <string>
#include <string_view>

#include "io/file_buff.h"

namespace tessel {

// Two bytes, first most significant: 0 to 65535.
std::int32_t ReadWord(TIOStream& in);
// Four bytes, first most significant, as a two's-complement value.
std::int32_t ReadLong(TIOStream& in);
// n successive ReadWord results into a[0..n-1]; throws std::out_of_range
// when n exceeds the array's size (after reading that word).
void ReadWords(TIOStream& in, std::int32_t n, std::int32_t* a, std::int32_t size);
// Bytes up to the first zero byte (consumed, not part of the result). At
// the end of the input it returns what it has.
std::string ReadZString(TIOStream& in);

// Writes all bytes of text at the stream's position; longer texts than one
// transfer can carry go in pieces. Empty texts write nothing.
void WriteText(TIOStream& out, std::string_view text);

}  // namespace tessel
