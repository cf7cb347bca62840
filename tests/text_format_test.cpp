// tessel: dumps X2 BOB model files as commented text.
#include "io/text_format.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace tessel {
namespace {

struct FixedCase {
  double x;
  const char* text;
};

TEST(FixedText, RoundsToSixDecimalsOrTenSignificantDigits) {
  const FixedCase cases[] = {
      {0.5, "0.500000"},
      {0.0078125, "0.007813"},          // a half goes away from zero
      {-0.0078125, "-0.007813"},
      {-0.0000004, "0.000000"},         // rounds to zero: no sign
      {-0.0, "0.000000"},
      {0.0, "0.000000"},
      {0.00000051, "0.000001"},         // the first kept digit comes from rounding
      {0.0000005, "0.000000"},          // stored as 4.99999999999999977e-07
      {1.5, "1.500000"},
      {-2.0, "-2.000000"},
      {123456.789012345, "123456.789000"},  // ten significant digits: four decimals of its own
      {999999.99999999, "1000000.000000"},  // carry through all digits
      {9999999999.4, "9999999999.000000"},
      {1234567890.12, "1234567890.000000"},
      {25000000000.0, "2.5E10"},            // exponent form from ten thousand million on
      {21474836470.0, "2.147483647E10"},
      {-21474836470.0, "-2.147483647E10"},
      {10000000000.0, "1E10"},
      {9999999999.6, "1E10"},               // rounding reaches the exponent form
      {1e20, "1E20"},
      {123456789012345678.0, "1.23456789E17"},
      {0.1, "0.100000"},
      {1.0000005, "1.000001"},  // 18 digits: 1.00000050000000000
  };
  for (const auto& c : cases) EXPECT_EQ(FixedText(c.x), c.text) << "x = " << c.x;
}

TEST(FixedText, UsesTheEighteenDigitExpansionForHalves) {
  // 0.0000035 expands to 3.49999999999999995e-06: below the half.
  EXPECT_EQ(FixedText(0.0000035), "0.000003");
  // 0.0000045 expands to 4.50000000000000011e-06: above it.
  EXPECT_EQ(FixedText(0.0000045), "0.000005");
  // 2.675 expands to 2.67499999999999982: the six decimals see no half.
  EXPECT_EQ(FixedText(2.675), "2.675000");
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  const std::pair<double, std::int64_t> cases[] = {
      {1.5, 2}, {2.5, 2}, {3.5, 4}, {-1.5, -2}, {-2.5, -2}, {0.5, 0}, {-0.5, 0},
      {2.4999, 2}, {2.5001, 3}, {-2.5001, -3}, {0.0, 0}, {7.0, 7},
      {2147483647.5, 2147483648LL}, {-2147483648.5, -2147483648LL}, {1e19, INT64_MAX}, {-1e19, INT64_MIN},
  };
  for (const auto& [x, expected] : cases) EXPECT_EQ(RoundHalfEven(x), expected) << "x = " << x;
}

TEST(IntegerTexts, DecimalAndHexadecimalForms) {
  EXPECT_EQ(IntText(-5), "-5");
  EXPECT_EQ(IntText(0), "0");
  EXPECT_EQ(IntText(-2147483648LL), "-2147483648");
  EXPECT_EQ(IntText(2147483647), "2147483647");
  EXPECT_EQ(HexByte(10), "0A");
  EXPECT_EQ(HexWord(255), "00FF");
  EXPECT_EQ(HexLong(255), "000000FF");
  EXPECT_EQ(HexLong(-1), "FFFFFFFF");
  EXPECT_EQ(HexLong(0x424F4231), "424F4231");
}

// The sign is taken apart from the digits, without a branch: every digit
// count with either sign, and the ends of the 64-bit range, against the
// standard library's text.
TEST(IntegerTexts, DecimalFormEqualsTheStandardOneAtEveryLengthAndSign) {
  std::vector<std::int64_t> values = {0, INT64_MAX, INT64_MIN, INT64_MIN + 1};
  for (std::int64_t power = 1;; power *= 10) {  // 1 to 10^18
    for (const std::int64_t v : {power - 1, power, 7 * power + 3}) {
      values.push_back(v);
      values.push_back(-v);
    }
    if (power > INT64_MAX / 10) break;
  }
  for (const std::int64_t v : values) {
    char expected[24];
    const auto end = std::to_chars(expected, expected + sizeof expected, v).ptr;
    EXPECT_EQ(IntText(v), std::string(expected, end)) << v;
  }
}

TEST(TagText, GivesTheFourBytesUnchanged) {
  EXPECT_EQ(TagText(0x424F4231), "BOB1");
  EXPECT_EQ(TagText(0x41004243), std::string("A\0BC", 4));
  EXPECT_EQ(TagText(-1), "\xFF\xFF\xFF\xFF");
}

}  // namespace
}  // namespace tessel
