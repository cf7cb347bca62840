// tessel: dumps X2 BOB model files as commented text.
#include "io/text_format.h"

#include <charconv>
#include <cmath>
#include <limits>

namespace tessel {

namespace {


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

char* FormatText(char* p, std::string_view text) {
  std::memcpy(p, text.data(), text.size());
  return p + text.size();
}

// n * 10^scale in the exponent form: first digit, further digits without
// trailing zeros, "E" and the exponent.
char* FormatExponentForm(char* p, bool negative, std::int64_t n, int scale) {
  char text[24];
  const char* end = FormatUnsigned(text, static_cast<std::uint64_t>(n));
  const int length = static_cast<int>(end - text);
  int last = length;
  while (last > 1 && text[last - 1] == '0') --last;
  if (negative) *p++ = '-';
  *p++ = text[0];
  if (last > 1) {
    *p++ = '.';
    p = FormatText(p, std::string_view(text + 1, static_cast<std::size_t>(last - 1)));
  }
  *p++ = 'E';
  return FormatUnsigned(p, static_cast<std::uint64_t>(length - 1 + scale));
}

// The fixed form of millionths / 10^6: "-" when negative and not zero,
// the integer part, "." and exactly six decimals.
char* FormatMillionths(char* p, bool negative, std::uint64_t millionths) {
  using text_detail::kZeroDigits;
  using text_detail::StoreDigitBytes;
  *p = '-';
  p += negative && millionths != 0 ? 1 : 0;
  if (millionths < 100000000) {
    // Below 100 one word holds all digits: two integer digits, the first
    // left out when it is 0, and the six decimals.
    const std::uint64_t bytes = text_detail::EightDigits(static_cast<std::uint32_t>(millionths)) + kZeroDigits;
    const int zero = (bytes & 0xFF) == '0' ? 1 : 0;
    StoreDigitBytes(p, bytes >> (8 * zero));
    p += 2 - zero;
    *p = '.';
    StoreDigitBytes(p + 1, bytes >> 16);
    return p + 7;
  }
  // Sixteen digits in two words, without a branch: the first eight
  // integer digits, then the last two and the six decimals.
  const auto high = static_cast<std::uint32_t>(millionths / 100000000);
  const std::uint64_t high_digits = text_detail::EightDigits(high);
  const std::uint64_t low_bytes =
      text_detail::EightDigits(static_cast<std::uint32_t>(millionths % 100000000)) + kZeroDigits;
  // The integer part without leading zeros, one digit at least: from high
  // (nothing when it is 0) and the first two digits of low.
  const int high_zeros = std::countr_zero(high_digits | std::uint64_t{1} << 56) / 8;
  StoreDigitBytes(p, (high_digits + kZeroDigits) >> (8 * high_zeros));
  p += 8 - high_zeros - (high == 0 ? 1 : 0);
  const int low_zero = high == 0 && (low_bytes & 0xFF) == '0' ? 1 : 0;
  StoreDigitBytes(p, low_bytes >> (8 * low_zero));
  p += 2 - low_zero;
  *p = '.';
  StoreDigitBytes(p + 1, low_bytes >> 16);
  return p + 7;
}

// ---- the exact short cut of FormatFixed ------------------------------------

// The product of a 53-bit mantissa and a power of ten up to 10^6, in two
// 64-bit halves.
struct TWide {
  std::uint64_t high;
  std::uint64_t low;
};

TWide MultiplyWide(std::uint64_t m, std::uint32_t factor) {
#if defined(__SIZEOF_INT128__)
  __extension__ using TUint128 = unsigned __int128;
  const TUint128 product = static_cast<TUint128>(m) * factor;
  return {static_cast<std::uint64_t>(product >> 64), static_cast<std::uint64_t>(product)};
#else
  const std::uint64_t low = (m & 0xFFFFFFFFu) * factor;
  const std::uint64_t high = (m >> 32) * factor + (low >> 32);
  return {high >> 32, high << 32 | (low & 0xFFFFFFFFu)};
#endif
}

// t = value / 2^shift, split into its integer part, the first 64 bits of
// its fraction and whether any further fraction bit is set.
struct TSplit {
  std::uint64_t whole;
  std::uint64_t fraction;
  bool sticky;
};

TSplit SplitAt(TWide value, int shift) {
  if (shift < 64) {
    return {value.low >> shift | value.high << (64 - shift), value.low << (64 - shift), false};
  }
  const int below = shift - 64;  // fraction bits in the high half
  const std::uint64_t fraction = below == 0 ? value.low : value.high << (64 - below) | value.low >> below;
  const bool sticky = below != 0 && (value.low << (64 - below)) != 0;
  return {below == 0 ? value.high : value.high >> below, fraction, sticky};
}

// The number of decimals the value keeps of its own: six, or fewer where
// ten significant digits come first. 0 <= a < 10^10.
int OwnDecimals(double a) {
  return 6 - (a >= 1e4) - (a >= 1e5) - (a >= 1e6) - (a >= 1e7) - (a >= 1e8) - (a >= 1e9);
}

// Where the 18-digit expansion could decide the rounding: the fraction
// lies within 2^-26 (about 1.5 * 10^-8) of a half. The expansion changes
// the value by at most half a unit of its 18th digit, which is below 10^-8
// of the last kept digit.
constexpr std::uint64_t kHalf = std::uint64_t{1} << 63;
constexpr std::uint64_t kTieZone = std::uint64_t{1} << 38;

// Writes the fixed form of x and returns true when x can be decided
// exactly from its binary value, false (writing nothing) otherwise.
// The value in units of its last kept digit, 10^-k, rounded half away
// from zero, from the exact product of its mantissa and 10^k; false when
// the 18-digit expansion could decide the rounding.
bool RoundExactly(double a, int k, std::uint64_t& n) {
  // a = m * 2^-shift with 19 <= shift <= 76 for 10^-7 <= a < 10^10.
  const auto bits = std::bit_cast<std::uint64_t>(a);
  const std::uint64_t m = (bits & ((std::uint64_t{1} << 52) - 1)) | std::uint64_t{1} << 52;
  const int shift = 1075 - static_cast<int>(bits >> 52);
  const TSplit t = SplitAt(MultiplyWide(m, static_cast<std::uint32_t>(text_detail::kPowersOfTen[k])), shift);
  const std::uint64_t distance = t.fraction > kHalf ? t.fraction - kHalf : kHalf - t.fraction;
  const bool exact_half = t.fraction == kHalf && !t.sticky;
  if (distance <= kTieZone && !exact_half) return false;
  // An exact half has at most eleven significant digits, so the expansion
  // holds it unchanged and it goes away from zero.
  n = t.whole + (t.fraction >= kHalf ? 1 : 0);
  return true;
}

// The same from the product a * 10^k in double arithmetic, which is off
// by at most half a unit in its last place, 2^-20 below 2^34: when its
// fraction lies further than 2^-19 from a half, neither that error nor the
// 18-digit expansion (below 10^-8) can bring the value to the other side
// of the half, and the rounding of the product is that of the value. A
// few values in a million are left to RoundExactly.
bool RoundQuickly(double a, int k, std::uint64_t& n) {
  constexpr double kMargin = 1.0 / (1 << 19);
  const double t = a * static_cast<double>(text_detail::kPowersOfTen[k]);  // below 10^10
  const auto whole = static_cast<std::uint64_t>(t);
  const double fraction = t - static_cast<double>(whole);
  if (std::fabs(fraction - 0.5) <= kMargin) return false;
  n = whole + (fraction > 0.5 ? 1 : 0);
  return true;
}

bool FormatFixedExactly(char*& p, double x) {
  const double a = std::fabs(x);
  if (a < 1e-7) {
    if (a != 0) return false;  // the slow path keeps values this small simple
    p = FormatText(p, "0.000000");
    return true;
  }
  if (!(a < 1e10)) return false;  // the exponent form, NaN and infinities
  const int k = a < 1e4 ? 6 : OwnDecimals(a);
  std::uint64_t n = 0;  // in units of 10^-k
  if (!RoundQuickly(a, k, n) && !RoundExactly(a, k, n)) return false;
  const std::uint64_t millionths = n * text_detail::kPowersOfTen[6 - k];
  if (millionths >= 10000000000ULL * 1000000ULL) return false;  // rounded up to the exponent form
  p = FormatMillionths(p, std::signbit(x), millionths);
  return true;
}

}  // namespace

char* FormatFixedByDigits(char* p, double x) {
  if (std::isnan(x)) return FormatText(p, "NAN");
  if (std::isinf(x)) return FormatText(p, x < 0 ? "-INF" : "INF");
  const TDecimal d = Expand18(x);
  // Six decimals keep exponent + 7 digits; ten significant digits keep 10.
  const int keep = std::min(d.exponent + 7, 10);
  const std::int64_t n = RoundDigits(d, keep);
  const int scale = d.exponent - keep + 1;  // value = n * 10^scale
  // In millionths; below ten thousand million the fixed form applies.
  constexpr std::int64_t kFixedLimit = 10000000000LL * 1000000LL;
  const std::int64_t millionths =
      scale + 6 <= 7 ? n * static_cast<std::int64_t>(text_detail::kPowersOfTen[scale + 6]) : kFixedLimit;
  if (millionths < kFixedLimit) return FormatMillionths(p, d.negative, static_cast<std::uint64_t>(millionths));
  return FormatExponentForm(p, d.negative, n, scale);
}

char* FormatFixed(char* p, double x) {
  if (FormatFixedExactly(p, x)) return p;
  return FormatFixedByDigits(p, x);
}

void AppendTag(std::string& line, std::int32_t tag) {
  const auto v = static_cast<std::uint32_t>(tag);
  const char bytes[4] = {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                         static_cast<char>(v)};
  line.append(bytes, 4);
}

void AppendHexByte(std::string& line, std::uint8_t b) {
  char text[2];
  line.append(text, FormatHex(text, b, 2));
}

void AppendHexWord(std::string& line, std::uint16_t w) {
  char text[4];
  line.append(text, FormatHex(text, w, 4));
}

void AppendHexLong(std::string& line, std::int32_t v) {
  char text[8];
  line.append(text, FormatHex(text, static_cast<std::uint32_t>(v), 8));
}

void AppendInt(std::string& line, std::int64_t v) {
  char text[kMaxIntText];
  line.append(text, FormatInt(text, v));
}

void AppendFixed(std::string& line, double x) {
  char text[kMaxFixedText];
  line.append(text, FormatFixed(text, x));
}

namespace {
// The text that an Append form writes, as a string of its own.
template <typename T>
std::string TextOf(void (*append)(std::string&, T), T value) {
  std::string s;
  append(s, value);
  return s;
}
}  // namespace

std::string TagText(std::int32_t tag) { return TextOf(AppendTag, tag); }
std::string HexByte(std::uint8_t b) { return TextOf(AppendHexByte, b); }
std::string HexWord(std::uint16_t w) { return TextOf(AppendHexWord, w); }
std::string HexLong(std::int32_t v) { return TextOf(AppendHexLong, v); }
std::string IntText(std::int64_t v) { return TextOf(AppendInt, v); }
std::string FixedText(double x) { return TextOf(AppendFixed, x); }

std::int64_t text_detail::RoundHalfEvenFar(double x) {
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
