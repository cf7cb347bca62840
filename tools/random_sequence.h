// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A pseudo-random sequence that is the same on every platform and with
// every standard library (the standard distributions are not), for
// generated benchmark inputs and randomized tests: splitmix64.

#include <cstdint>

namespace tessel {

class TRandomSequence {
 public:
  explicit TRandomSequence(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
  }

 private:
  std::uint64_t state_;
};

}  // namespace tessel
