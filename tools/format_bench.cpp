// tessel: dumps X2 BOB model files as commented text.
//
// The cost of one number's text, each form on values mixed as a dump's
// tables mix them: signs and magnitudes in no order, so that a branch on
// either is as hard to foresee as in a real table. Every number is written
// into a window of 64 KiB followed by a separator, as a row writes it;
// std::to_chars is the yardstick. Items per second are numbers per second.
//
//   format_bench --benchmark_min_time=0.5

#include <benchmark/benchmark.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "io/text_format.h"

namespace {

constexpr std::size_t kValues = 1 << 20;

// Raw values of a plain table: uniform in +-2 million, as the benchmark
// model's positions are (one to seven digits, either sign).
const std::vector<std::int32_t>& RawValues() {
  static const std::vector<std::int32_t> values = [] {
    std::mt19937 random(1);
    std::uniform_int_distribution<std::int32_t> value(-2000000, 2000000);
    std::vector<std::int32_t> v(kValues);
    for (std::int32_t& x : v) x = value(random);
    return v;
  }();
  return values;
}

// Scaled values of a converted table: magnitudes spread evenly over 10^-3
// to 10^4 (two thirds below 100, as in the benchmark scene), either sign,
// in thousandths.
const std::vector<double>& ScaledValues() {
  static const std::vector<double> values = [] {
    std::mt19937 random(2);
    std::uniform_real_distribution<double> exponent(-3.0, 4.0);
    std::bernoulli_distribution negative(0.5);
    std::vector<double> v(kValues);
    for (double& x : v) {
      x = std::round(std::pow(10.0, exponent(random)) * 1000.0) * 0.001;
      if (negative(random)) x = -x;
    }
    return v;
  }();
  return values;
}

// Writes every value's text by format(p, value) and a separator, over and
// over into the same window.
template <typename TValue, typename TFormat>
void WriteAll(benchmark::State& state, const std::vector<TValue>& values, const TFormat& format) {
  static char window[64 * 1024 + 64];
  char* const last = window + 64 * 1024;
  for (auto _ : state) {
    char* p = window;
    for (const TValue x : values) {
      if (p > last) p = window;
      p = format(p, x);
      *p++ = ';';
    }
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * values.size()));
}

void IntText(benchmark::State& state) {
  WriteAll(state, RawValues(), [](char* p, std::int32_t x) { return tessel::FormatInt(p, x); });
}
void IntTextByToChars(benchmark::State& state) {
  WriteAll(state, RawValues(), [](char* p, std::int32_t x) { return std::to_chars(p, p + 24, x).ptr; });
}
void FixedText(benchmark::State& state) {
  WriteAll(state, ScaledValues(), [](char* p, double x) { return tessel::FormatFixed(p, x); });
}
void FixedTextByToChars(benchmark::State& state) {
  WriteAll(state, ScaledValues(),
           [](char* p, double x) { return std::to_chars(p, p + 40, x, std::chars_format::fixed, 6).ptr; });
}
void RoundedText(benchmark::State& state) {
  WriteAll(state, RawValues(),
           [](char* p, std::int32_t x) { return tessel::FormatInt(p, tessel::RoundHalfEven(x * 0.0531)); });
}

BENCHMARK(IntText);
BENCHMARK(IntTextByToChars);
BENCHMARK(FixedText);
BENCHMARK(FixedTextByToChars);
BENCHMARK(RoundedText);

}  // namespace

BENCHMARK_MAIN();
