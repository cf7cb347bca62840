// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The exact texts of tags and numbers in the dump. Locale-independent:
// the decimal separator is always ".". The Append forms write straight into
// a line being built; the Text forms return a new string.

#include <cstdint>
#include <string>

namespace tessel {

// The four bytes of tag, most significant first, each unchanged.
std::string TagText(std::int32_t tag);
// Upper-case hexadecimal, zero-filled, no prefix: 2, 4 and 8 digits.
std::string HexByte(std::uint8_t b);
std::string HexWord(std::uint16_t w);
std::string HexLong(std::int32_t v);
// Plain decimal: "-" only before negative values.
std::string IntText(std::int64_t v);
// Six decimals, at most ten significant digits, halves away from zero;
// the exponent form from ten thousand million on; never "-0.000000".
std::string FixedText(double x);
// The nearest integer, a half going to the even neighbour. Values beyond
// the 64-bit range saturate.
std::int64_t RoundHalfEven(double x);

void AppendTag(std::string& line, std::int32_t tag);
void AppendHexByte(std::string& line, std::uint8_t b);
void AppendHexWord(std::string& line, std::uint16_t w);
void AppendHexLong(std::string& line, std::int32_t v);
void AppendInt(std::string& line, std::int64_t v);
void AppendFixed(std::string& line, double x);

}  // namespace tessel
