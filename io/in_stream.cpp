// tessel: dumps X2 BOB model files as commented text.
#include "io/in_stream.h"

#include <cstring>
#include <stdexcept>

namespace tessel {

void TInStream::ReadExactly(std::uint8_t* bytes, std::uint16_t count) {
  short_read_start_ = Position();
  const std::uint16_t done = ReadSome(bytes, count);
  if (done < count) {
    // Asked for 4 bytes with 1 left, this clears the last 3, so the caller gets zeros there, not
    // stale memory.
    std::memset(bytes + done, 0, count - done);
    past_end_ = true;
  }
  short_read_end_ = Position();
}

std::uint16_t TInStream::ReadSome(void* bytes, std::uint16_t count) {
  std::uint16_t done = 0;
  file_.Read(bytes, count, done);
  return done;
}

void ReadWords(TInStream& in, std::int32_t n, std::int32_t* a, std::int32_t size) {
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t word = ReadWord(in);
    // Checked after the read: with n = 5 and size = 3, three words are stored and a fourth
    // consumed before the throw.
    if (i >= size) throw std::out_of_range("ReadWords: index beyond the array");
    a[i] = word;
  }
}

std::string ReadZString(TInStream& in) {
  std::string text;
  for (;;) {
    char c = 0;
    // Text cut off before its zero byte is still returned; the past-end mark records the missing
    // terminator.
    if (in.ReadSome(&c, 1) == 0) {
      in.MarkPastEnd();
      break;
    }
    if (c == 0) break;
    text.push_back(c);
  }
  return text;
}

}  // namespace tessel
