// tessel: dumps X2 BOB model files as commented text.
#include "io/input_cursor.h"

#include <algorithm>

namespace tessel {

std::string TInputCursor::ReadZString() {
  std::string text;
  for (;;) {
    const std::span<const std::uint8_t> b = Bytes(1);
    if (b.empty() || b[0] == 0) break;
    text.push_back(static_cast<char>(b[0]));
  }
  return text;
}

std::int64_t TInputCursor::BytesLeft() {
  if (ended_) return 0;
  return std::max<std::int64_t>(Size() - Position(), 0);
}

const std::uint8_t* TInputCursor::FixedThroughRead(std::int32_t n) {
  BytesThroughRead(static_cast<std::size_t>(n));
  copied_.resize(static_cast<std::size_t>(n));  // zero where the input ended
  return copied_.data();
}

// Grows the copy only by what was read, so that a count from the input
// never sizes it.
std::span<const std::uint8_t> TInputCursor::BytesThroughRead(std::size_t n) {
  copied_.clear();
  while (copied_.size() < n) {
    const std::size_t at = copied_.size();
    const auto wanted = static_cast<std::uint16_t>(std::min<std::size_t>(n - at, 0xFFFF));
    copied_.resize(at + wanted);
    std::uint16_t done = 0;
    file_->Read(copied_.data() + at, wanted, done);
    copied_.resize(at + done);
    if (done < wanted) {
      ended_ = true;
      break;
    }
  }
  return {copied_.data(), copied_.size()};
}

}  // namespace tessel
