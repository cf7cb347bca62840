// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The two kinds of number a configuration file holds: the decimal values of
// constants and the hexadecimal tags of format keys. A text that is not such
// a number throws TConvertError quoting it (its start, when it is long).

#include <cstdint>
#include <string_view>

namespace tessel {

// An optional sign, decimal digits with "." as separator (digits on at least
// one side of it: "1." and ".5" are numbers), an optional exponent of "E" or
// "e" and a signed or unsigned integer. Nothing else, no blanks. A value too
// large for a 64-bit float, or so small that it would round to zero, is no
// number either.
double DecimalValue(std::string_view text);

// "$" and hexadecimal digits, at most eight of them significant (leading
// zeros are free); the 32-bit value, read as signed.
std::int32_t HexTagValue(std::string_view key);

}  // namespace tessel
