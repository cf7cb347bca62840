// tessel: dumps X2 BOB model files as commented text.
// FormatFixed decides most values from their binary form; it must give the
// text of the digit-by-digit definition (FormatFixedByDigits) for every
// double. These tests compare the two over the values the dump meets
// (32-bit integers times the configured constants) and over the places
// where a short cut goes wrong first: halves, powers of ten, the limits of
// the fixed form.

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "io/text_format.h"
#include "tools/random_sequence.h"

namespace tessel {
namespace {

std::string Fast(double x) {
  char text[kMaxFixedText];
  return std::string(text, FormatFixed(text, x));
}

std::string ByDigits(double x) {
  char text[kMaxFixedText];
  return std::string(text, FormatFixedByDigits(text, x));
}

class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : sequence_(seed) {}
  std::uint64_t Next() { return sequence_.Next(); }
  std::int32_t Int32() { return static_cast<std::int32_t>(static_cast<std::uint32_t>(Next())); }
  // An integer of random magnitude: small values are as common as large.
  std::int32_t AnyMagnitude() { return Int32() >> (Next() % 32); }

 private:
  TRandomSequence sequence_;
};

// Compares the two on x and its two neighbours; counts mismatches so that
// a fault shows a few examples rather than thousands of lines.
class TComparer {
 public:
  void Check(double x) {
    for (const double y : {std::nextafter(x, -INFINITY), x, std::nextafter(x, INFINITY)}) {
      const std::string fast = Fast(y);
      const std::string digits = ByDigits(y);
      if (fast == digits) continue;
      if (++mismatches_ <= 10) {
        ADD_FAILURE() << "x = " << std::hexfloat << y << std::defaultfloat << " (" << y << "): FormatFixed gives "
                      << fast << ", the definition " << digits;
      }
    }
  }
  int Mismatches() const { return mismatches_; }

 private:
  int mismatches_ = 0;
};

TEST(FormatFixed, EqualsTheDefinitionForIntegersTimesConstants) {
  const double constants[] = {1.0,     0.5,    0.25,   0.1,   0.01,    0.001,  0.0001, 0.00001, 0.000001,
                              1e-7,    5e-7,   3e-7,   1.5,   2.5,     10.0,   25.4,   100.0,  1000.0,
                              0.015625, 1.0 / 65536, 1.0 / 3, 2.0 / 3, 0.3,   0.7,    1e-3 / 3, 4.656612873077393e-10,
                              123.456, 7.0,    0.0078125, 3.14159265358979, 1e5, 1e9};
  TRandom random(1);
  TComparer comparer;
  for (const double c : constants) {
    for (int i = 0; i < 8000; ++i) {
      const std::int32_t v = i < 2000 ? i - 1000 : random.AnyMagnitude();
      comparer.Check(static_cast<double>(v) * c);
      comparer.Check(static_cast<double>(v) * -c);
    }
  }
  EXPECT_EQ(comparer.Mismatches(), 0);
}

TEST(FormatFixed, EqualsTheDefinitionForRandomConstantsAndBitPatterns) {
  TRandom random(2);
  TComparer comparer;
  for (int i = 0; i < 100000; ++i) {
    // A constant of random digits and magnitude, as a configuration holds.
    const double c = static_cast<double>(random.Next() % 1000000) * std::pow(10.0, -static_cast<int>(random.Next() % 12));
    comparer.Check(static_cast<double>(random.AnyMagnitude()) * c);
  }
  for (int i = 0; i < 100000; ++i) {
    // Every exponent from 2^-40 to 2^40, random mantissas.
    const std::uint64_t exponent = 1023 - 40 + random.Next() % 81;
    const std::uint64_t bits = exponent << 52 | (random.Next() & ((std::uint64_t{1} << 52) - 1));
    comparer.Check(std::bit_cast<double>(bits | (random.Next() & 1) << 63));
  }
  EXPECT_EQ(comparer.Mismatches(), 0);
}

TEST(FormatFixed, EqualsTheDefinitionAtHalvesPowersOfTenAndLimits) {
  TComparer comparer;
  TRandom random(3);
  // Halves of the last kept digit, exact or as near as a double gets: the
  // six decimals below 10^4, fewer above, where ten digits come first.
  for (int digits = -6; digits <= 3; ++digits) {
    const double unit = std::pow(10.0, digits);
    for (int i = 0; i < 3000; ++i) {
      const double n = static_cast<double>(random.Next() % 10000000000ULL);
      comparer.Check((n + 0.5) * unit);
      comparer.Check(-(n + 0.5) * unit);
    }
  }
  for (int e = -12; e <= 12; ++e) {
    const double p = std::pow(10.0, e);
    for (const double x : {p, 0.5 * p, 5 * p, 9.9999999995 * p, 9.99999999995 * p, 0.999999999999999 * p}) {
      comparer.Check(x);
      comparer.Check(-x);
    }
  }
  const double limits[] = {0.0,    -0.0,   1e-7,  5e-7,  4.9999999999e-7, 5.0000000001e-7, 1e-6,
                           9999999999.4,   9999999999.5,  9999999999.6,   1e10,   21474836470.0, 2147483647.0,
                           -2147483648.0,  std::numeric_limits<double>::min(),  std::numeric_limits<double>::denorm_min(),
                           std::numeric_limits<double>::max(),  INFINITY, -INFINITY, NAN};
  for (const double x : limits) comparer.Check(x);
  EXPECT_EQ(comparer.Mismatches(), 0);
}

// RoundHalfEven decides from the exact fraction; the processor's own
// rounding to nearest, ties to even (the default mode), is the reference.
TEST(RoundHalfEven, EqualsRoundingToNearestEven) {
  TRandom random(4);
  int mismatches = 0;
  for (int i = 0; i < 300000; ++i) {
    const double x = i % 3 == 0   ? (static_cast<double>(random.AnyMagnitude()) + 0.5) * (i % 2 == 0 ? 1 : -1)
                     : i % 3 == 1 ? static_cast<double>(random.AnyMagnitude()) * 0.25
                                  : static_cast<double>(random.Int32()) * 1e-3 * static_cast<double>(random.Next() % 1000);
    const auto expected = static_cast<std::int64_t>(std::nearbyint(x));
    if (RoundHalfEven(x) != expected && ++mismatches <= 10) ADD_FAILURE() << "x = " << x;
  }
  for (const double x : {4503599627370495.5, -4503599627370495.5, 4503599627370497.0, 9.1e18, -9.1e18, 0.49999999999999994,
                         -0.49999999999999994}) {
    EXPECT_EQ(RoundHalfEven(x), static_cast<std::int64_t>(std::nearbyint(x))) << "x = " << x;
  }
}

}  // namespace
}  // namespace tessel
