// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The one way the decoders read the input: a cursor over the input file's
// window. Values are big-endian. Once a read runs past the end of the
// input, the bytes it could not deliver read as zero and the cursor stays
// Ended; nothing here throws for that, and a decoder asks once, where it
// matters.
//
// Every value of the input is read here, so a read that lies inside the
// window is inline, a pointer bump; the rest goes through the file's Read.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "io/file_buff.h"

namespace tessel {

// The 32-bit value of four bytes, first most significant, as a
// two's-complement value.
inline std::int32_t BigEndianLong(const std::uint8_t* b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                                   static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]));
}

// The 16-bit value of two bytes, first most significant: 0 to 65535.
inline std::int32_t BigEndianWord(const std::uint8_t* b) { return b[0] << 8 | b[1]; }

class TInputCursor {
 public:
  explicit TInputCursor(TBufferedFile& file) : file_(&file) {}

  // Two bytes: 0 to 65535.
  std::int32_t ReadWord() { return BigEndianWord(Fixed(2)); }
  // Four bytes as a two's-complement value.
  std::int32_t ReadLong() { return BigEndianLong(Fixed(4)); }
  // Bytes up to the first zero byte (consumed, not part of the result). At
  // the end of the input it returns what it has.
  std::string ReadZString();

  // The next n bytes, contiguous: straight from the window when it holds
  // them, else copied out of the file. Fewer when the input ends first
  // (the cursor is then Ended). Valid until the next read.
  std::span<const std::uint8_t> Bytes(std::size_t n) {
    if (n <= static_cast<std::size_t>(file_->WindowLeft())) {
      const std::uint8_t* b = file_->ReadWindow(static_cast<std::int32_t>(n));
      file_->Skip(static_cast<std::int32_t>(n));
      return {b, n};
    }
    return BytesThroughRead(n);
  }

  // Whether a read has run past the end of the input.
  bool Ended() const { return ended_; }
  // True once, the first time it is asked after the input ended: the dump
  // says where the input ran out only once.
  bool FirstEndReport() {
    if (!ended_ || end_reported_) return false;
    end_reported_ = true;
    return true;
  }

  std::int64_t Position() const { return file_->BufferOffset() + file_->BufferPos(); }
  std::int64_t Size() { return file_->Size(); }
  bool AtEnd() { return Position() >= Size(); }
  // Bytes left after the position (0 once Ended): the most a count read
  // from the input may size a table by.
  std::int64_t BytesLeft();
  void Seek(std::int64_t pos) { file_->Seek(pos); }

 private:
  // n (2 or 4) bytes, zero where the input ended.
  const std::uint8_t* Fixed(std::int32_t n) {
    if (const std::uint8_t* b = file_->ReadWindow(n)) {
      file_->Skip(n);
      return b;
    }
    return FixedThroughRead(n);
  }
  const std::uint8_t* FixedThroughRead(std::int32_t n);
  std::span<const std::uint8_t> BytesThroughRead(std::size_t n);

  TBufferedFile* file_;
  std::vector<std::uint8_t> copied_;  // bytes not in the window, as read
  bool ended_ = false;
  bool end_reported_ = false;
};

}  // namespace tessel
