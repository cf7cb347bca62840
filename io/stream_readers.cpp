// tessel: dumps X2 BOB model files as commented text.
#include "io/stream_readers.h"

#include <stdexcept>

namespace tessel {

namespace {

// Reads count bytes into bytes (zero-filled first); a short read marks the
// input as run past its end.
void ReadExactly(TIOStream& in, std::uint8_t* bytes, std::uint16_t count) {
  in.MarkShortReadStart();
  std::uint16_t done = 0;
  in.Read(bytes, count, done);
  if (done < count) in.MarkPastEnd();
  in.MarkShortReadEnd();
}

}  // namespace

namespace stream_detail {

std::int32_t ReadWordThroughRead(TIOStream& in) {
  std::uint8_t b[2] = {0, 0};
  ReadExactly(in, b, 2);
  return b[0] << 8 | b[1];
}

std::int32_t ReadLongThroughRead(TIOStream& in) {
  std::uint8_t b[4] = {0, 0, 0, 0};
  ReadExactly(in, b, 4);
  return BigEndianLong(b);
}

void WriteTextThroughWrite(TIOStream& out, std::string_view text) {
  out.WriteLong(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
}

}  // namespace stream_detail

void ReadWords(TIOStream& in, std::int32_t n, std::int32_t* a, std::int32_t size) {
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t word = ReadWord(in);
    if (i >= size) throw std::out_of_range("ReadWords: index beyond the array");
    a[i] = word;
  }
}

std::string ReadZString(TIOStream& in) {
  std::string text;
  for (;;) {
    char c = 0;
    std::uint16_t done = 0;
    in.Read(&c, 1, done);
    if (done == 0) {
      in.MarkPastEnd();
      break;
    }
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace tessel
