// tessel: dumps X2 BOB model files as commented text.

#include "config/config_numbers.h"

#include <charconv>
#include <string>

#include "config/config_values.h"
#include "config/message_value.h"
#include "io/text_format.h"

namespace tessel {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Returns i unchanged when no digit stands there, so a caller gets the number of digits by
// subtracting its start.
std::size_t SkipDigits(std::string_view text, std::size_t i) {
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i;
}

std::size_t SkipSign(std::string_view text, std::size_t i) {
  return (i < text.size() && (text[i] == '+' || text[i] == '-')) ? i + 1 : i;
}

// The decimal form alone; the conversion to binary is from_chars's, which
// would also take "inf" or "nan" and refuses a leading "+".
bool IsDecimalNumber(std::string_view text) {
  std::size_t i = SkipSign(text, 0);
  const std::size_t mantissa = i;
  i = SkipDigits(text, i);
  // Digits on both sides of the point are counted together: "1." and ".5" each give 1, while "."
  // or a lone sign gives 0 and is refused.
  std::size_t digits = i - mantissa;
  if (i < text.size() && text[i] == '.') {
    const std::size_t fraction = ++i;
    i = SkipDigits(text, i);
    digits += i - fraction;
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e')) {
    // Marks the place after the exponent's sign, so "1e" and "1e+" both leave i here and fail.
    const std::size_t exponent = i = SkipSign(text, i + 1);
    i = SkipDigits(text, i);
    if (i == exponent) return false;
  }
  return i == text.size();
}

[[noreturn]] void NotFloat(std::string_view text) {
  throw TConvertError("'" + MessageValue(text) + "' is not a valid floating point value");
}

[[noreturn]] void NotInteger(std::string_view text) {
  throw TConvertError("'" + MessageValue(text) + "' is not a valid integer value");
}

}  // namespace

double DecimalValue(std::string_view text) {
  if (!IsDecimalNumber(text)) NotFloat(text);
  std::string_view digits = text;
  // The check above ensures at least one digit, so front() has a character to read.
  if (digits.front() == '+') digits.remove_prefix(1);
  double value = 0.0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // A well-formed text can still fail here: "1e999" is out of a double's range.
  if (error != std::errc() || end != digits.data() + digits.size()) NotFloat(text);
  return value;
}

std::int32_t HexTagValue(std::string_view key) {
  if (key.size() < 2 || key.front() != '$') NotInteger(key);
  std::uint32_t value = 0;
  int significant = 0;
  for (const char c : key.substr(1)) {
    const int digit = HexDigitValue(c);
    if (digit < 0) NotInteger(key);
    // Zeros count only once a nonzero digit has come: "$00A0" has two significant digits.
    if (value != 0 || digit != 0) ++significant;
    // Refusing the ninth before the shift keeps the first significant digit from being pushed out
    // of the 32 bits.
    if (significant > 8) NotInteger(key);
    value = (value << 4) | static_cast<std::uint32_t>(digit);
  }
  // Tags from "$80000000" up come out negative: "$FFFFFFFF" gives -1.
  return static_cast<std::int32_t>(value);
}

}  // namespace tessel
