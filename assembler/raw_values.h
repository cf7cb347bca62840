// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The raw 32-bit values behind the numbers of a converted dump. The dump
// prints FixedText(raw * scale) or RoundHalfEven(raw * scale) for a raw
// value of the file and a configured constant; many raws can print the
// same text, and the raws that print one text always lie in one interval
// (the print only rises, or only falls, with the raw). These functions find
// that interval with the formatter itself, so that every raw they give
// prints exactly the text the dump holds.
//
// Choosing raws: NthRaw(range, 0) is the raw nearest the printed value
// divided by the scale (the value a modder expects: "1.500000" at scale 0.5
// gives 3); NthRaw(range, 1), 2, ... give the other raws of the range in
// order of their distance from that quotient, each once, and nothing when
// n reaches the range's size. Rows that print alike take n = 0, 1, 2, ...
// to get distinct raws.

#include <cstdint>
#include <optional>
#include <string_view>

namespace tessel {

struct TRawRange {
  // The raws First to Last, both included; none when First > Last.
  std::int64_t First = 0;
  std::int64_t Last = -1;
  // The printed value divided by the scale: where NthRaw starts. NaN where
  // it has no meaning (a scale of 0, or a text that is no number); NthRaw
  // then starts at the raw nearest 0.
  double Quotient = 0;

  bool Empty() const { return First > Last; }
  std::int64_t Size() const { return Empty() ? 0 : Last - First + 1; }
};

// Every int32 raw for which FixedText(raw * scale) is text.
TRawRange RawRangeForFixed(std::string_view text, double scale);

// Every int32 raw for which RoundHalfEven(raw * scale) is printed.
TRawRange RawRangeForRounded(std::int64_t printed, double scale);

// NthRaw(RawRangeForFixed(text, scale), 0), found at once where the raw
// nearest the printed value over scale prints text (as a rule it does),
// else by the search.
std::optional<std::int32_t> NearestRawForFixed(std::string_view text, double scale);

// The raw of range at place n in the order of distance from its Quotient
// (the larger raw first where two are equally far); nothing when n is
// negative or not below range.Size().
std::optional<std::int32_t> NthRaw(const TRawRange& range, std::int64_t n);

}  // namespace tessel
