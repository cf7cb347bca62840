// tessel: dumps X2 BOB model files as commented text.
// The raws found back from printed numbers: every raw lies in the range of
// its own print, the range is exactly the raws that print alike, and the
// raws of a range come nearest the quotient first.

#include "assembler/raw_values.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "io/text_format.h"
#include "tools/random_sequence.h"

namespace tessel {
namespace {

constexpr std::int64_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kMax = std::numeric_limits<std::int32_t>::max();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string Fixed(std::int64_t raw, double scale) { return FixedText(static_cast<double>(raw) * scale); }
std::int64_t Rounded(std::int64_t raw, double scale) { return RoundHalfEven(static_cast<double>(raw) * scale); }

// The raws the property tests try at each scale: the edges of int32 and
// random raws of every magnitude.
std::vector<std::int64_t> SampleRaws() {
  std::vector<std::int64_t> raws = {0, 1, -1, 2, -2, kMin, kMin + 1, kMax, kMax - 1};
  TRandomSequence random(0x5EED);
  for (int i = 0; i < 3000; ++i) {
    const auto any = static_cast<std::int32_t>(static_cast<std::uint32_t>(random.Next()));
    raws.push_back(any >> (random.Next() % 32));
  }
  return raws;
}

// The range of print(raw) holds raw, its ends print alike and the raws just
// outside it print otherwise.
template <typename TPrint, typename TFind>
testing::AssertionResult RangeIsOwnPrint(std::int64_t raw, TPrint print, TFind find) {
  const auto printed = print(raw);
  const TRawRange range = find(printed);
  const auto failure = [&] {
    return testing::AssertionFailure() << "raw " << raw << " prints " << testing::PrintToString(printed)
                                       << ", range " << range.First << " to " << range.Last << ": ";
  };
  if (raw < range.First || raw > range.Last) return failure() << "the raw lies outside";
  if (print(range.First) != printed || print(range.Last) != printed) return failure() << "an end prints otherwise";
  if (range.First > kMin && print(range.First - 1) == printed) return failure() << "the raw below prints alike";
  if (range.Last < kMax && print(range.Last + 1) == printed) return failure() << "the raw above prints alike";
  return testing::AssertionSuccess();
}

class RawValuesAtScale : public testing::TestWithParam<double> {};

TEST_P(RawValuesAtScale, EveryRawLiesInTheExactRangeOfItsPrint) {
  const double scale = GetParam();
  const auto fixed = [scale](std::int64_t raw) { return Fixed(raw, scale); };
  const auto rounded = [scale](std::int64_t raw) { return Rounded(raw, scale); };
  const auto find_fixed = [scale](const std::string& text) { return RawRangeForFixed(text, scale); };
  const auto find_rounded = [scale](std::int64_t printed) { return RawRangeForRounded(printed, scale); };
  for (const std::int64_t raw : SampleRaws()) {
    ASSERT_TRUE(RangeIsOwnPrint(raw, fixed, find_fixed)) << "FixedText at scale " << scale;
    ASSERT_TRUE(RangeIsOwnPrint(raw, rounded, find_rounded)) << "RoundHalfEven at scale " << scale;
  }
}

// The quick answer for the nearest raw is the search's first raw, for
// prints of real raws and for texts a modder typed (more digits, fewer,
// none that any raw prints).
TEST_P(RawValuesAtScale, NearestRawForFixedIsTheRangesFirstRaw) {
  const double scale = GetParam();
  std::vector<std::string> texts = {"1.5", "0.0000001", "-0.000000", "12345678901234567890.000000", "abc", ""};
  for (const std::int64_t raw : SampleRaws()) texts.push_back(Fixed(raw, scale));
  for (const std::string& text : texts) {
    EXPECT_EQ(NearestRawForFixed(text, scale), NthRaw(RawRangeForFixed(text, scale), 0)) << text << " at " << scale;
  }
}

// Against every raw of two windows, one about 0 and one at the top of
// int32: the raws of a window that print a text are exactly the window's
// part of that text's range (which assumes nothing about the order of the
// prints).
TEST_P(RawValuesAtScale, RangesHoldExactlyTheRawsThatPrintAlike) {
  const double scale = GetParam();
  using TWindow = std::pair<std::int64_t, std::int64_t>;
  for (const auto& [low, high] : {TWindow{-1500, 1500}, TWindow{kMax - 1500, kMax}}) {
    std::map<std::string, std::set<std::int64_t>> raws_of_text;
    for (std::int64_t raw = low; raw <= high; ++raw) raws_of_text[Fixed(raw, scale)].insert(raw);
    for (const auto& [text, raws] : raws_of_text) {
      const TRawRange range = RawRangeForFixed(text, scale);
      const std::int64_t first = std::max(range.First, low);
      const std::int64_t last = std::min(range.Last, high);
      ASSERT_EQ(*raws.begin(), first) << text << " at scale " << scale;
      ASSERT_EQ(*raws.rbegin(), last) << text << " at scale " << scale;
      ASSERT_EQ(static_cast<std::int64_t>(raws.size()), last - first + 1) << text << " at scale " << scale;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RawScales, RawValuesAtScale,
                         testing::Values(1.0, 0.5, 0.001, 1e-7, 0.0078125, 0.0, -0.5, 3.0, 1e10, -0.001, 2.54,
                                         1e-12, 1e300));

struct TFixedCase {
  const char* text;
  double scale;
  std::int64_t first;
  std::int64_t last;  // first > last: no raw prints the text
};

TEST(RawValues, FixedTextsOfHandPickedCases) {
  const TFixedCase cases[] = {
      {"1.500000", 0.5, 3, 3},
      {"1.500000", -0.5, -3, -3},
      {"1000000001.000000", 0.5, 2000000001, 2000000002},     // 1000000000.5 goes away from zero
      {"-1000000001.000000", 0.5, -2000000002, -2000000001},  // and so does its negative
      {"1E10", 10.0, 1000000000, 1000000000},
      {"2.147483647E19", 1e10, kMax, kMax},
      {"0.000000", 0.0, kMin, kMax},
      {"INF", kInf, 1, kMax},
      {"-INF", kInf, kMin, -1},
      {"NAN", kInf, 0, 0},
      {"NAN", kNaN, kMin, kMax},
      // No raw prints these.
      {"0.250000", 0.5, 0, -1},
      {"1.5", 0.5, 0, -1},
      {"-0.000000", 0.5, 0, -1},
      {"1.500000 ", 0.5, 0, -1},
      {"1.000000", 0.0, 0, -1},
      {"0.000000", kInf, 0, -1},
      {"NAN", 0.5, 0, -1},
      {"3000000000.000000", 1.0, 0, -1},
      {"", 1.0, 0, -1},
      {"x", 1.0, 0, -1},
  };
  for (const TFixedCase& c : cases) {
    const TRawRange range = RawRangeForFixed(c.text, c.scale);
    SCOPED_TRACE(testing::Message() << "\"" << c.text << "\" at scale " << c.scale);
    if (c.first > c.last) {
      EXPECT_TRUE(range.Empty()) << range.First << " to " << range.Last;
    } else {
      EXPECT_EQ(range.First, c.first);
      EXPECT_EQ(range.Last, c.last);
    }
  }
}

struct TRoundedCase {
  std::int64_t printed;
  double scale;
  std::int64_t first;
  std::int64_t last;  // first > last: no raw prints the value
};

TEST(RawValues, RoundedValuesOfHandPickedCases) {
  const TRoundedCase cases[] = {
      {2, 0.5, 3, 5},    // 1.5 and 2.5 both go to the even 2
      {1, 0.5, 2, 2},    // 0.5 and 1.5 go elsewhere
      {0, 0.5, -1, 1},
      {-2, 0.5, -5, -3},
      {2, -0.5, -5, -3},
      {0, 0.0, kMin, kMax},
      {std::numeric_limits<std::int64_t>::max(), kInf, 1, kMax},
      {0, kNaN, kMin, kMax},
      {3, 0.0, 0, -1},
      {1, 3.0, 0, -1},
      {3000000000, 1.0, 0, -1},
  };
  for (const TRoundedCase& c : cases) {
    const TRawRange range = RawRangeForRounded(c.printed, c.scale);
    SCOPED_TRACE(testing::Message() << c.printed << " at scale " << c.scale);
    if (c.first > c.last) {
      EXPECT_TRUE(range.Empty()) << range.First << " to " << range.Last;
    } else {
      EXPECT_EQ(range.First, c.first);
      EXPECT_EQ(range.Last, c.last);
    }
  }
}

TEST(RawValues, NthRawBeginsAtTheQuotientAndTakesEachRawOnce) {
  EXPECT_EQ(NthRaw(RawRangeForFixed("1.500000", 0.5), 0), 3);
  const TRawRange two = RawRangeForRounded(2, 0.5);  // 3 to 5 about 4
  EXPECT_EQ(NthRaw(two, 0), 4);
  EXPECT_EQ(NthRaw(two, 1), 5);
  EXPECT_EQ(NthRaw(two, 2), 3);
  EXPECT_EQ(NthRaw(two, 3), std::nullopt);
  EXPECT_EQ(NthRaw(two, -1), std::nullopt);
  EXPECT_EQ(NthRaw(RawRangeForFixed("0.250000", 0.5), 0), std::nullopt);

  const TRawRange all = RawRangeForFixed("0.000000", 0.0);  // no quotient: about 0
  EXPECT_EQ(NthRaw(all, 0), 0);
  EXPECT_EQ(NthRaw(all, 1), 1);
  EXPECT_EQ(NthRaw(all, 2), -1);
  EXPECT_EQ(NthRaw(all, all.Size() - 1), kMin);
  EXPECT_EQ(NthRaw(all, all.Size()), std::nullopt);
}

TEST(RawValues, NthRawGoesByDistanceFromTheQuotient) {
  const TRawRange ranges[] = {
      {2, 9, 5.0},   {2, 9, 5.3},  {2, 9, 5.7},  {2, 9, 5.5}, {-9, -2, -5.5},
      {2, 9, 8.6},   {2, 9, 30.0}, {2, 9, -7.0}, {7, 7, 7.0}, {-3, 4, kNaN},
  };
  for (const TRawRange& range : ranges) {
    SCOPED_TRACE(testing::Message() << range.First << " to " << range.Last << " about " << range.Quotient);
    const double center = std::isnan(range.Quotient) ? 0 : range.Quotient;
    std::set<std::int64_t> seen;
    double last_distance = 0;
    std::int64_t last_raw = 0;
    for (std::int64_t n = 0; n < range.Size(); ++n) {
      const std::optional<std::int32_t> raw = NthRaw(range, n);
      ASSERT_TRUE(raw.has_value()) << n;
      EXPECT_TRUE(*raw >= range.First && *raw <= range.Last) << *raw;
      EXPECT_TRUE(seen.insert(*raw).second) << *raw << " a second time";
      const double distance = std::fabs(*raw - center);
      EXPECT_GE(distance, last_distance) << *raw << " after " << last_raw;
      if (n > 0 && distance == last_distance) {
        EXPECT_LT(*raw, last_raw) << "the larger of two as near first";
      }
      last_distance = distance;
      last_raw = *raw;
    }
    EXPECT_EQ(NthRaw(range, range.Size()), std::nullopt);
  }
}

}  // namespace
}  // namespace tessel
