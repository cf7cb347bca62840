// tessel: dumps X2 BOB model files as commented text.
#include "io/text_format.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

namespace tessel {

namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

// A decimal number as significant digits and the power of ten of the
// first one: value = 0.d1d2d3... * 10^(exponent + 1).
struct TDecimal {
  char digits[24];
  int count;
  int exponent;
  bool negative;
};

// The decimal expansion of x to 18 significant digits.
TDecimal Expand18(double x) {
  char text[40];
  const auto result = std::to_chars(text, text + sizeof text, x, std::chars_format::scientific, 17);
  TDecimal d{};
  const char* p = text;
  d.negative = *p == '-';
  if (d.negative) ++p;
  for (; p < result.ptr && *p != 'e'; ++p)
    if (*p != '.') d.digits[d.count++] = *p;
  int exponent = 0;
  std::from_chars(p + 1 + (p[1] == '+'), result.ptr, exponent);
  d.exponent = exponent;
  return d;
}

// Rounds the first keep digits half away from zero. Returns them as an
// integer (at most 11 digits after a carry); 0 when nothing is kept.
std::int64_t RoundDigits(const TDecimal& d, int keep) {
  if (keep < 0) return 0;
  std::int64_t n = 0;
  for (int i = 0; i < keep; ++i) n = n * 10 + (d.digits[i] - '0');
  if (keep < d.count && d.digits[keep] >= '5') ++n;
  return n;
}

void AppendUnsigned(std::string& line, std::uint64_t v) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, v);
  line.append(text, result.ptr);
}

// n * 10^scale in the exponent form: first digit, further digits without
// trailing zeros, "E" and the exponent.
void AppendExponentForm(std::string& line, bool negative, std::int64_t n, int scale) {
  char text[24];
  const auto end = std::to_chars(text, text + sizeof text, n).ptr;
  const int length = static_cast<int>(end - text);
  int last = length;
  while (last > 1 && text[last - 1] == '0') --last;
  if (negative) line.push_back('-');
  line.push_back(text[0]);
  if (last > 1) {
    line.push_back('.');
    line.append(text + 1, text + last);
  }
  line.push_back('E');
  AppendUnsigned(line, static_cast<std::uint64_t>(length - 1 + scale));
}

std::int64_t PowerOfTen(int n) {
  std::int64_t p = 1;
  while (n-- > 0) p *= 10;
  return p;
}

}  // namespace

void AppendTag(std::string& line, std::int32_t tag) {
  const auto v = static_cast<std::uint32_t>(tag);
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  line.append(bytes, 4);
}

void AppendHexByte(std::string& line, std::uint8_t b) {
  line.push_back(kHexDigits[b / 16]);
  line.push_back(kHexDigits[b % 16]);
}

void AppendHexWord(std::string& line, std::uint16_t w) {
  AppendHexByte(line, static_cast<std::uint8_t>(w >> 8));
  AppendHexByte(line, static_cast<std::uint8_t>(w));
}

void AppendHexLong(std::string& line, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  AppendHexWord(line, static_cast<std::uint16_t>(u >> 16));
  AppendHexWord(line, static_cast<std::uint16_t>(u));
}

void AppendInt(std::string& line, std::int64_t v) {
  char text[24];
  const auto result = std::to_chars(text, text + sizeof text, v);
  line.append(text, result.ptr);
}

void AppendFixed(std::string& line, double x) {
  if (std::isnan(x)) {
    line.append("NAN");
    return;
  }
  if (std::isinf(x)) {
    line.append(x < 0 ? "-INF" : "INF");
    return;
  }
  const TDecimal d = Expand18(x);
  // Six decimals keep exponent + 7 digits; ten significant digits keep 10.
  const int keep = std::min(d.exponent + 7, 10);
  const std::int64_t n = RoundDigits(d, keep);
  const int scale = d.exponent - keep + 1;  // value = n * 10^scale
  // In millionths; below ten thousand million the fixed form applies.
  constexpr std::int64_t kFixedLimit = 10000000000LL * 1000000LL;
  const std::int64_t millionths = scale + 6 <= 7 ? n * PowerOfTen(scale + 6) : kFixedLimit;
  if (millionths < kFixedLimit) {
    if (d.negative && millionths != 0) line.push_back('-');
    AppendUnsigned(line, static_cast<std::uint64_t>(millionths / 1000000));
    line.push_back('.');
    char decimals[7];
    std::int64_t fraction = millionths % 1000000;
    for (int i = 5; i >= 0; --i, fraction /= 10) decimals[i] = static_cast<char>('0' + fraction % 10);
    line.append(decimals, 6);
    return;
  }
  AppendExponentForm(line, d.negative, n, scale);
}

std::string TagText(std::int32_t tag) {
  std::string s;
  AppendTag(s, tag);
  return s;
}

std::string HexByte(std::uint8_t b) {
  std::string s;
  AppendHexByte(s, b);
  return s;
}

std::string HexWord(std::uint16_t w) {
  std::string s;
  AppendHexWord(s, w);
  return s;
}

std::string HexLong(std::int32_t v) {
  std::string s;
  AppendHexLong(s, v);
  return s;
}

std::string IntText(std::int64_t v) {
  std::string s;
  AppendInt(s, v);
  return s;
}

std::string FixedText(double x) {
  std::string s;
  AppendFixed(s, x);
  return s;
}

std::int64_t RoundHalfEven(double x) {
  constexpr double kLimit = 9223372036854775807.0;  // 2^63
  if (std::isnan(x)) return 0;
  if (x >= kLimit) return std::numeric_limits<std::int64_t>::max();
  if (x <= -kLimit) return std::numeric_limits<std::int64_t>::min();
  const double floor = std::floor(x);
  const double diff = x - floor;
  auto result = static_cast<std::int64_t>(floor);
  if (diff > 0.5 || (diff == 0.5 && (result % 2 != 0))) ++result;
  return result;
}

}  // namespace tessel
