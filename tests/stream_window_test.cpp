// tessel: dumps X2 BOB model files as commented text.
// The readers take values straight from the stream's window when it holds
// them and go through Read otherwise; ReadLongs takes a whole run at once.
// Whatever the window size and wherever a run starts, the values, the
// position and the end-of-input mark must be those of single ReadLongs.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "io/in_stream.h"
#include "io/memory_files.h"

namespace tessel {
namespace {

struct TReadResult {
  std::vector<std::int32_t> values;
  std::int64_t position;
  bool past_end;
  bool operator==(const TReadResult&) const = default;
};

class StreamWindowTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    previous_ = SetFileApi(&files_);
    std::string bytes;
    for (int i = 0; i < 61; ++i) bytes.push_back(static_cast<char>(i * 37 + 11));
    files_.Put("in", bytes);
  }
  void TearDown() override { SetFileApi(previous_); }

  // A word to start at an odd place, then runs of the given length.
  TReadResult Read(int run, bool in_runs) {
    TInStream in("in", GetParam());
    in.File().Open(false);
    TReadResult result{{ReadWord(in)}, 0, false};
    for (int i = 0; i < 20; ++i) {
      std::vector<std::int32_t> values(static_cast<std::size_t>(run));
      if (in_runs) {
        ReadLongs(in, values.data(), run);
      } else {
        for (std::int32_t& v : values) v = ReadLong(in);
      }
      result.values.insert(result.values.end(), values.begin(), values.end());
    }
    result.position = in.Position();
    result.past_end = in.PastEnd();
    return result;
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
};

TEST_P(StreamWindowTest, RunsReadAsSingleValuesDo) {
  for (const int run : {0, 1, 2, 3, 7, 11}) {
    EXPECT_EQ(Read(run, true), Read(run, false)) << "runs of " << run;
  }
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, StreamWindowTest, ::testing::Values(4, 5, 8, 13, 64, 49152));

}  // namespace
}  // namespace tessel
