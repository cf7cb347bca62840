// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The exact texts of tags and numbers in the dump. Locale-independent:
// the decimal separator is always ".". The Format forms write into a
// character buffer and return the end of what they wrote (the writers of
// io/text_writer.h put them straight into the dump's window); the Append
// forms add to a line being built; the Text forms return a new string.

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace tessel {

// The four bytes of tag, most significant first, each unchanged.
std::string TagText(std::int32_t tag);
// Upper-case hexadecimal, zero-filled, no prefix: 2, 4 and 8 digits.
std::string HexByte(std::uint8_t b);
std::string HexWord(std::uint16_t w);
std::string HexLong(std::int32_t v);
// The value of a hexadecimal digit of either case; -1 for any other byte.
inline int HexDigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
// Plain decimal: "-" only before negative values.
std::string IntText(std::int64_t v);
// Six decimals, at most ten significant digits, halves away from zero;
// the exponent form from ten thousand million on; never "-0.000000".
std::string FixedText(double x);
// RoundHalfEven, below with the integer texts: the nearest integer, a half
// going to the even neighbour.

void AppendTag(std::string& line, std::int32_t tag);
void AppendHexByte(std::string& line, std::uint8_t b);
void AppendHexWord(std::string& line, std::uint16_t w);
void AppendHexLong(std::string& line, std::int32_t v);
void AppendInt(std::string& line, std::int64_t v);
void AppendFixed(std::string& line, double x);

// The room FormatInt and FormatFixed need: they may store bytes of no
// meaning after their text, never beyond these counts.
inline constexpr std::size_t kMaxIntText = 24;
inline constexpr std::size_t kMaxFixedText = 40;

// The text of FixedText. Most values are decided exactly from the binary
// value itself; the few whose rounding depends on the 18-digit decimal
// expansion (ties within 10^-8 of a half), the exponent form, values
// below 10^-7 that are not zero, and NaN and infinities go through
// FormatFixedByDigits.
char* FormatFixed(char* p, double x);
// FixedText by its definition, digit by digit: the decimal expansion of x
// to 18 significant digits, rounded half away from zero.
char* FormatFixedByDigits(char* p, double x);

// ---- the integer texts, inline: they are written for nearly every value --

namespace text_detail {

inline constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

inline constexpr std::uint64_t kPowersOfTen[] = {1ULL,
                                                 10ULL,
                                                 100ULL,
                                                 1000ULL,
                                                 10000ULL,
                                                 100000ULL,
                                                 1000000ULL,
                                                 10000000ULL,
                                                 100000000ULL,
                                                 1000000000ULL,
                                                 10000000000ULL,
                                                 100000000000ULL,
                                                 1000000000000ULL,
                                                 10000000000000ULL,
                                                 100000000000000ULL,
                                                 1000000000000000ULL,
                                                 10000000000000000ULL,
                                                 100000000000000000ULL,
                                                 1000000000000000000ULL,
                                                 10000000000000000000ULL};

// The number of decimal digits of v (1 for 0).
inline int DecimalDigits(std::uint64_t v) {
  // v | 1 has as many digits as v (powers of ten are even) and is never 0.
  const std::uint64_t w = v | 1;
  // The bit length times 1233 / 4096 (just above log10(2)) is the number
  // of digits or one less.
  const int estimate = (64 - std::countl_zero(w)) * 1233 >> 12;
  return estimate + (w >= kPowersOfTen[estimate] ? 1 : 0);
}

// Writes the digits of v backwards, two at a time, ending at end.
template <typename T>
inline void WriteDigitsBackwards(char* end, T v) {
  while (v >= 100) {
    const auto pair = static_cast<unsigned>(v % 100);
    v /= 100;
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * pair, 2);
  }
  if (v >= 10) {
    std::memcpy(end - 2, kDigitPairs + 2 * static_cast<unsigned>(v), 2);
  } else {
    end[-1] = static_cast<char>('0' + v);
  }
}

// The eight digits of n < 10^8, leading zeros included, as eight bytes
// of digit values 0 to 9 in memory order (the first digit in the lowest
// byte). All digits come from a few multiplications on the whole word at
// once, without a branch or a table: the magnitudes of the values in a dump
// are too mixed for a branch to be foreseen, and digits stored one by one
// and then moved as a block would stall the store buffer.
inline std::uint64_t EightDigits(std::uint32_t n) {
  // Two lanes of 32 bits: the first and the last four digits.
  const std::uint64_t fours = n / 10000 | std::uint64_t{n % 10000} << 32;
  // Four lanes of 16 bits, two digits each (5243 / 2^19 divides by 100
  // exactly below 43699).
  const std::uint64_t high_pairs = (fours * 5243 >> 19) & 0x0000007F0000007FULL;
  const std::uint64_t pairs = high_pairs | (fours - high_pairs * 100) << 16;
  // Eight lanes of 8 bits (103 / 2^10 divides by 10 exactly below 179).
  const std::uint64_t tens = (pairs * 103 >> 10) & 0x000F000F000F000FULL;
  return tens | (pairs - tens * 10) << 8;
}

inline constexpr std::uint64_t kZeroDigits = 0x3030303030303030ULL;  // eight '0'

// The characters of EightDigits.
inline std::uint64_t EightDigitBytes(std::uint32_t n) { return EightDigits(n) + kZeroDigits; }

// Stores the eight bytes of EightDigitBytes at p, lowest first.
inline void StoreDigitBytes(char* p, std::uint64_t bytes) {
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(p, &bytes, 8);
  } else {
    for (int i = 0; i < 8; ++i) p[i] = static_cast<char>(bytes >> (8 * i));
  }
}

// The room FormatUnsigned needs at p: it may store up to this many bytes
// there, of which those after the digits have no meaning (the writer's
// next bytes replace them, or they lie beyond what is written).
inline constexpr std::size_t kDigitStore = 20;

}  // namespace text_detail

// The decimal digits of v, without sign. Stores up to kDigitStore bytes
// at p.
inline char* FormatUnsigned(char* p, std::uint64_t v) {
  if (v < 100000000) {
    const std::uint64_t digits = text_detail::EightDigits(static_cast<std::uint32_t>(v));
    // The leading zeros are the low bytes, up to the first digit that is
    // not 0 (the last digit counts in any case): shifted out.
    const int zeros = std::countr_zero(digits | std::uint64_t{1} << 56) / 8;
    text_detail::StoreDigitBytes(p, (digits + text_detail::kZeroDigits) >> (8 * zeros));
    return p + 8 - zeros;
  }
  if (v < 10000000000ULL) {
    const auto high = static_cast<std::uint32_t>(v / 100000000);
    if (high >= 10) {
      std::memcpy(p, text_detail::kDigitPairs + 2 * high, 2);
      p += 2;
    } else {
      *p++ = static_cast<char>('0' + high);
    }
    text_detail::StoreDigitBytes(p, text_detail::EightDigitBytes(static_cast<std::uint32_t>(v - std::uint64_t{high} * 100000000)));
    return p + 8;
  }
  char* end = p + text_detail::DecimalDigits(v);
  text_detail::WriteDigitsBackwards(end, v);
  return end;
}

namespace text_detail {
// RoundHalfEven for values outside the range of RoundHalfEven's short cut.
std::int64_t RoundHalfEvenFar(double x);
}  // namespace text_detail

// The nearest integer, a half going to the even neighbour. Values beyond
// the 64-bit range saturate; NaN gives 0.
//
// Inline: the converted tables round millions of values. The integer part
// toward zero and the rest are exact for every double below 2^63 in
// magnitude, so the rounding looks at the exact fraction, whatever the
// processor's rounding mode.
inline std::int64_t RoundHalfEven(double x) {
  if (!(x > -9.2e18 && x < 9.2e18)) return text_detail::RoundHalfEvenFar(x);
  const auto whole = static_cast<std::int64_t>(x);
  const double rest = x - static_cast<double>(whole);
  // Without a branch, as the integer texts: the rests are as mixed as the
  // values. Past a half away from zero; at a half to the even neighbour.
  const std::int64_t odd = whole & 1;
  return whole + (rest > 0.5) - (rest < -0.5) + ((rest == 0.5) & odd) - ((rest == -0.5) & odd);
}

namespace text_detail {
// The two hexadecimal digits of every byte value: "00" to "FF".
inline constexpr auto kHexPairs = [] {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::array<char, 512> pairs{};
  for (int b = 0; b < 256; ++b) {
    pairs[2 * b] = kDigits[b / 16];
    pairs[2 * b + 1] = kDigits[b % 16];
  }
  return pairs;
}();
}  // namespace text_detail

// The last digits (2, 4 or 8) hexadecimal digits of v, upper case, most
// significant first: HexByte, HexWord and HexLong.
inline char* FormatHex(char* p, std::uint32_t v, int digits) {
  for (int shift = 4 * digits - 8; shift >= 0; shift -= 8, p += 2) {
    std::memcpy(p, text_detail::kHexPairs.data() + 2 * (v >> shift & 0xFF), 2);
  }
  return p;
}

// The text of IntText. Stores at most kMaxIntText bytes at p.
//
// The sign is taken without a branch: in a table the signs of the values
// follow no pattern, and a branch on them is mistaken every other value.
inline char* FormatInt(char* p, std::int64_t v) {
  const auto sign = static_cast<std::uint64_t>(v >> 63);  // all ones when negative
  const std::uint64_t magnitude = (static_cast<std::uint64_t>(v) ^ sign) - sign;
  *p = '-';
  return FormatUnsigned(p + (sign & 1), magnitude);
}

}  // namespace tessel
