// tessel: dumps X2 BOB model files as commented text.
#include "io/stream_readers.h"

#include <gtest/gtest.h>

#include <string>

#include "io/memory_files.h"

namespace tessel {
namespace {

class StreamReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileApi(&files_); }
  void TearDown() override { SetFileApi(previous_); }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
};

TEST_F(StreamReadersTest, WriteTextWritesLongTextsWhole) {
  TIOStream out("out", 49152);
  out.Rewrite();
  WriteText(out, "x");
  const std::string long_text(200000, 'a');
  WriteText(out, long_text);
  out.Close();
  EXPECT_EQ(*files_.Get("out"), "x" + long_text);
}

}  // namespace
}  // namespace tessel
