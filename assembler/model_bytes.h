// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The bytes of a model as the assembler builds them: big-endian 32-bit and
// 16-bit values, four-character tags and zero-ended texts.

#include <cstdint>
#include <string>
#include <string_view>

namespace tessel {

class TModelBytes {
 public:
  void Long(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    bytes_.append(bytes, 4);
  }
  void Word(std::uint16_t value) {
    const char bytes[2] = {static_cast<char>(value >> 8), static_cast<char>(value)};
    bytes_.append(bytes, 2);
  }
  // Writes a word over the two bytes at offset, written before.
  void PutWord(std::size_t offset, std::uint16_t value) {
    bytes_[offset] = static_cast<char>(value >> 8);
    bytes_[offset + 1] = static_cast<char>(value);
  }
  // Writes a 32-bit value over the four bytes at offset, written before.
  void PutLong(std::size_t offset, std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes_[offset + static_cast<std::size_t>(i)] = static_cast<char>(v >> (24 - 8 * i));
  }
  // The four characters of a tag, first character first.
  void Tag(std::string_view tag) { bytes_.append(tag.substr(0, 4)); }
  // The text and its zero byte; the text holds no zero byte.
  void ZString(std::string_view text) {
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  void Append(const TModelBytes& other) { bytes_.append(other.bytes_); }

  const std::string& Bytes() const { return bytes_; }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

}  // namespace tessel
