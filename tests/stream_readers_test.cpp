// tessel: dumps X2 BOB model files as commented text.
#include "io/in_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "io/memory_files.h"
#include "io/out_stream.h"

namespace tessel {
namespace {

// Runs each test on in-memory files: SetUp installs them as the file API, Input stores the bytes
// as "in" and opens a stream over them with an 8-byte window, and TearDown puts the former API
// back.
class StreamReadersTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileApi(&files_); }
  // files_ dies with the fixture, so its address must not stay installed.
  void TearDown() override { SetFileApi(previous_); }

  // The returned reference lasts until the next Input call, which replaces the stream.
  TInStream& Input(const std::string& bytes) {
    files_.Put("in", bytes);
    in_ = std::make_unique<TInStream>("in", 8);
    in_->File().Open(false);
    return *in_;
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::unique_ptr<TInStream> in_;
};

TEST_F(StreamReadersTest, WordsAreUnsignedLongsAreSigned) {
  // High byte first: FF FE gives 65534, FF FF FF FE gives -2.
  TInStream& in = Input("\xFF\xFE\xFF\xFF\xFF\xFE\x42\x4F\x42\x31");
  EXPECT_EQ(ReadWord(in), 65534);
  EXPECT_EQ(ReadLong(in), -2);
  EXPECT_EQ(ReadLong(in), 0x424F4231);  // crosses the 8-byte window
  EXPECT_FALSE(in.PastEnd());
}

TEST_F(StreamReadersTest, ReadPastTheEndGivesZerosAndMarksTheStream) {
  TInStream& in = Input("\x12\x34");
  // The two bytes present fill the high half, zeros the low.
  EXPECT_EQ(ReadLong(in), 0x12340000);
  EXPECT_TRUE(in.PastEnd());
  EXPECT_EQ(ReadWord(in), 0);
}

TEST_F(StreamReadersTest, ZStrings) {
  // The explicit length keeps the embedded zeros, which would otherwise cut the string short.
  TInStream& in = Input(std::string("\0name\xE9\0tail", 11));
  EXPECT_EQ(ReadZString(in), "");
  EXPECT_EQ(in.Position(), 1);
  EXPECT_EQ(ReadZString(in), "name\xE9");
  EXPECT_EQ(ReadZString(in), "tail");  // no zero byte before the end
  EXPECT_TRUE(in.PastEnd());
}

TEST_F(StreamReadersTest, ReadWordsChecksTheArrayBound) {
  TInStream& in = Input(std::string("\x00\x01\x00\x02\x00\x03", 6));
  std::int32_t a[2] = {};
  EXPECT_THROW(ReadWords(in, 3, a, 2), std::out_of_range);
  EXPECT_EQ(a[0], 1);
  EXPECT_EQ(a[1], 2);
  EXPECT_EQ(in.Position(), 6);  // the third word was read before the check
}

TEST_F(StreamReadersTest, WriteTextWritesLongTextsWhole) {
  TOutStream out("out", 49152);
  out.Rewrite();
  WriteText(out, "x");
  // Exceeds the 49152 given to the stream, and must land after the "x".
  const std::string long_text(200000, 'a');
  WriteText(out, long_text);
  out.Close();
  EXPECT_EQ(*files_.Get("out"), "x" + long_text);
}

}  // namespace
}  // namespace tessel
