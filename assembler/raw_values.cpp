// tessel: dumps X2 BOB model files as commented text.
#include "assembler/raw_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <compare>
#include <limits>
#include <system_error>
#include <utility>

#include "io/text_format.h"

namespace tessel {

namespace {

constexpr std::int64_t kLowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kHighest = std::numeric_limits<std::int32_t>::max();

// The integer of [first, last] nearest q, the larger of two equally near;
// the one nearest 0 when q is NaN.
std::int64_t NearestRaw(double q, std::int64_t first, std::int64_t last) {
  double nearest = 0;
  if (!std::isnan(q)) {
    nearest = std::round(q);  // halves away from zero: back up for a negative half
    if (q - nearest == 0.5) nearest += 1;
  }
  return static_cast<std::int64_t>(std::clamp(nearest, static_cast<double>(first), static_cast<double>(last)));
}

// The next raw FirstTrue asks about, strictly between below and above:
// while widening, step beyond the end that moved from the hint; then the
// middle.
std::int64_t NextProbe(std::int64_t below, std::int64_t above, bool widening, bool upward, std::int64_t step) {
  if (!widening) return below + (above - below) / 2;
  return upward ? std::min(below + step, above - 1) : std::max(above - step, below + 1);
}

// The first int32 raw for which holds is true, kHighest + 1 when there is
// none; holds turns from false to true once as the raw rises. The probes
// start at hint and move away from it in doubling steps until they pass
// the turn, then halve what is left between: a turn next to the hint costs
// two calls, one anywhere in the int32 range about 64.
template <typename THolds>
std::int64_t FirstTrue(const THolds& holds, std::int64_t hint) {
  std::int64_t below = kLowest - 1;   // the last raw known false
  std::int64_t above = kHighest + 1;  // the first raw known true
  const bool upward = !holds(hint);
  (upward ? below : above) = hint;
  bool widening = true;
  for (std::int64_t step = 1; above - below > 1; step *= 2) {
    const std::int64_t probe = NextProbe(below, above, widening, upward, step);
    const bool result = holds(probe);
    (result ? above : below) = probe;
    if (result == upward) widening = false;  // the turn lies between below and above
  }
  return above;
}

// The raws whose print is the wanted one, as one range. order(raw) tells
// whether the print of raw comes before the wanted one, is it or comes
// after it in the order of the raws (it never falls as the raw rises);
// the searches start at the guesses at the ends.
template <typename TOrder>
TRawRange RangeWhere(const TOrder& order, std::int64_t first_guess, std::int64_t last_guess) {
  const std::int64_t first = FirstTrue([&](std::int64_t raw) { return order(raw) >= 0; }, first_guess);
  const std::int64_t after = FirstTrue([&](std::int64_t raw) { return order(raw) > 0; }, last_guess);
  return {.First = first, .Last = after - 1};
}

// Guesses at the first and the last raw that print as value, from the
// values that lie within spread of it (half a unit of the last printed
// digit): at a scale of 0.001 one rounded integer stands for a thousand
// raws, and a fixed text at a tiny scale for millions.
std::pair<std::int64_t, std::int64_t> EndGuesses(double value, double spread, double scale) {
  const double a = (value - spread) / scale;
  const double b = (value + spread) / scale;
  return {NearestRaw(std::min(a, b), kLowest, kHighest), NearestRaw(std::max(a, b), kLowest, kHighest)};
}

// The value of a printed number: what the search compares the raws'
// values with; nothing when text is no number. NaN counts as 0, where it
// lies among the prints of an infinite scale (there only 0 times the scale
// is NaN); a number beyond the doubles counts as the largest double of its
// sign, short of the infinity.
std::optional<double> PrintedValue(std::string_view text) {
  const char* end = text.data() + text.size();
  double value = 0;
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (stop != end) return std::nullopt;
  if (error == std::errc::result_out_of_range) {
    return std::copysign(std::numeric_limits<double>::max(), text.starts_with('-') ? -1.0 : 1.0);
  }
  if (error != std::errc{}) return std::nullopt;
  return std::isnan(value) ? 0 : value;
}

// Half a unit of the last digit FixedText keeps of a value: of the sixth
// decimal, or of the tenth significant digit.
double HalfLastDigit(double value) {
  return 0.5 * std::max(1e-6, std::pow(10.0, std::floor(std::log10(std::fabs(value))) - 9));
}

// The dump's text of raw at scale, written into text.
std::string_view PrintedFixed(char (&text)[kMaxFixedText], std::int64_t raw, double scale) {
  const char* end = FormatFixed(text, static_cast<double>(raw) * scale);
  return {text, static_cast<std::size_t>(end - text)};
}

bool PrintsAs(std::int64_t raw, double scale, std::string_view wanted) {
  char text[kMaxFixedText];
  return PrintedFixed(text, raw, scale) == wanted;
}

// Where the FixedText of a raw lies against the wanted text. A print that
// is not the wanted one lies on the side its value lies: the wanted text
// is the print of its own value, and the values printing alike form one
// interval. Only the formatter decides which raws print the wanted text.
class TFixedOrder {
 public:
  TFixedOrder(std::string_view wanted, double value, double scale) : wanted_(wanted), value_(value), scale_(scale) {}

  std::partial_ordering operator()(std::int64_t raw) const {
    if (PrintsAs(raw, scale_, wanted_)) return std::partial_ordering::equivalent;
    const double scaled = static_cast<double>(raw) * scale_;
    const double key = std::isnan(scaled) ? 0 : scaled;
    return scale_ < 0 ? value_ <=> key : key <=> value_;
  }

 private:
  std::string_view wanted_;
  double value_;
  double scale_;
};

// The place of the raw n in the order of NthRaw from the first raw, as an
// offset along the side taken first (negative: along the other side);
// first_side and second_side are the raws on either side.
std::int64_t OffsetAtPlace(std::int64_t n, std::int64_t first_side, std::int64_t second_side) {
  const std::int64_t shorter = std::min(first_side, second_side);
  if (n <= 2 * shorter) return n % 2 == 1 ? (n + 1) / 2 : -(n / 2);  // alternating
  const std::int64_t beyond = shorter + (n - 2 * shorter);           // only the longer side is left
  return first_side > second_side ? beyond : -beyond;
}

}  // namespace

TRawRange RawRangeForFixed(std::string_view text, double scale) {
  const std::optional<double> value = PrintedValue(text);
  if (!value) return {.Quotient = std::numeric_limits<double>::quiet_NaN()};
  const auto [first_guess, last_guess] = EndGuesses(*value, HalfLastDigit(*value), scale);
  TRawRange range = RangeWhere(TFixedOrder(text, *value, scale), first_guess, last_guess);
  range.Quotient = *value / scale;
  // The ends rule out what the order cannot tell from the wanted text: a
  // text that reads as a printed value but is written otherwise ("1.5"),
  // and NAN where 0 is printed.
  if (range.Empty() || (PrintsAs(range.First, scale, text) && PrintsAs(range.Last, scale, text))) return range;
  return {.Quotient = range.Quotient};
}

TRawRange RawRangeForRounded(std::int64_t printed, double scale) {
  const auto order = [printed, scale](std::int64_t raw) {
    const std::int64_t rounded = RoundHalfEven(static_cast<double>(raw) * scale);
    return scale < 0 ? printed <=> rounded : rounded <=> printed;
  };
  const auto value = static_cast<double>(printed);
  const auto [first_guess, last_guess] = EndGuesses(value, 0.5, scale);
  TRawRange range = RangeWhere(order, first_guess, last_guess);
  range.Quotient = value / scale;
  return range;
}

std::optional<std::int32_t> NearestRawForFixed(std::string_view text, double scale) {
  // The nearest raw, when it prints text, lies in the range, where it is
  // the raw NthRaw puts first: no other raw of the range is nearer.
  if (const std::optional<double> value = PrintedValue(text)) {
    const std::int64_t nearest = NearestRaw(*value / scale, kLowest, kHighest);
    if (PrintsAs(nearest, scale, text)) return static_cast<std::int32_t>(nearest);
  }
  return NthRaw(RawRangeForFixed(text, scale), 0);
}

std::optional<std::int32_t> NthRaw(const TRawRange& range, std::int64_t n) {
  if (n < 0 || n >= range.Size()) return std::nullopt;
  const std::int64_t center = NearestRaw(range.Quotient, range.First, range.Last);
  // The side of the quotient comes first: its next raw is the nearer.
  const bool upward_first = std::isnan(range.Quotient) || range.Quotient >= static_cast<double>(center);
  const std::int64_t above = range.Last - center;
  const std::int64_t below = center - range.First;
  const std::int64_t raw = upward_first ? center + OffsetAtPlace(n, above, below)
                                        : center - OffsetAtPlace(n, below, above);
  return static_cast<std::int32_t>(raw);
}

}  // namespace tessel
