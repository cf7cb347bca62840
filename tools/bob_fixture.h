// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Builds the bytes of a BOB test input from a readable description.
//
// Tokens are separated by white space:
//   # ...              comment to the end of the line
//   'BOB1'             four characters as four bytes (a tag)
//   w:N   l:N          16-bit / 32-bit big-endian number; N is decimal or
//                      0x hexadecimal, a leading minus gives two's complement
//   "text"  z"text"    the text's bytes as written (UTF-8), z adds a zero byte;
//                      escapes \\ \" \' \r \n \t \0 \xHH (also inside tags)
//   x:0A0BFF           raw bytes in hexadecimal
//   repeat N { ... }   the tokens inside, N times (blocks nest)

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessel {

// A mistake in a description, with the line (counted from 1) it stands on.
class TFixtureError : public std::runtime_error {
 public:
  TFixtureError(int line, const std::string& message);
  int Line() const { return line_; }
  // The message without the line.
  const std::string& Detail() const { return detail_; }

 private:
  int line_;
  std::string detail_;
};

// The largest input a description may produce, so that a mistyped repeat
// count fails instead of filling the disk.
inline constexpr std::size_t kMaxFixtureBytes = std::size_t{1} << 30;

// The bytes that the description stands for; throws TFixtureError.
std::string BuildFixture(std::string_view text);

}  // namespace tessel
