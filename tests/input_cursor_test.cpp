// tessel: dumps X2 BOB model files as commented text.
#include "io/input_cursor.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "io/memory_files.h"

namespace tessel {
namespace {

class InputCursorTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileApi(&files_); }
  void TearDown() override {
    cursor_.reset();
    in_.reset();
    SetFileApi(previous_);
  }

  // A cursor over bytes, through a window of window bytes.
  TInputCursor& Input(const std::string& bytes, std::int32_t window = 8) {
    files_.Put("in", bytes);
    in_ = std::make_unique<TIOStream>("in", window);
    in_->Open(false);
    cursor_ = std::make_unique<TInputCursor>(*in_);
    return *cursor_;
  }

  static std::string Text(std::span<const std::uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::unique_ptr<TIOStream> in_;
  std::unique_ptr<TInputCursor> cursor_;
};

TEST_F(InputCursorTest, WordsAreUnsignedLongsAreSigned) {
  TInputCursor& in = Input("\xFF\xFE\xFF\xFF\xFF\xFE\x42\x4F\x42\x31");
  EXPECT_EQ(in.ReadWord(), 65534);
  EXPECT_EQ(in.ReadLong(), -2);
  EXPECT_EQ(in.ReadLong(), 0x424F4231);  // crosses the 8-byte window
  EXPECT_FALSE(in.Ended());
  EXPECT_TRUE(in.AtEnd());
}

// Once the input ends, what could not be read counts as zero, the cursor
// stays Ended, and it says so to the dump only once.
TEST_F(InputCursorTest, EndOfInputIsStickyAndReportedOnce) {
  TInputCursor& in = Input("\x12\x34");
  EXPECT_EQ(in.BytesLeft(), 2);
  EXPECT_FALSE(in.FirstEndReport());
  EXPECT_EQ(in.ReadLong(), 0x12340000);
  EXPECT_TRUE(in.Ended());
  EXPECT_EQ(in.BytesLeft(), 0);
  EXPECT_EQ(in.ReadWord(), 0);
  EXPECT_TRUE(in.Bytes(3).empty());
  EXPECT_TRUE(in.FirstEndReport());
  EXPECT_FALSE(in.FirstEndReport());
  EXPECT_TRUE(in.Ended());
}

TEST_F(InputCursorTest, ZStrings) {
  TInputCursor& in = Input(std::string("\0name\xE9\0tail", 11));
  EXPECT_EQ(in.ReadZString(), "");
  EXPECT_EQ(in.Position(), 1);
  EXPECT_EQ(in.ReadZString(), "name\xE9");
  EXPECT_EQ(in.ReadZString(), "tail");  // no zero byte before the end
  EXPECT_TRUE(in.Ended());
}

// Bytes gives the bytes asked for whole, from the window or copied across
// its edges, far beyond one transfer too; at the end, those that were there.
TEST_F(InputCursorTest, BytesAreContiguousWhereverTheyLie) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes.push_back(static_cast<char>(i * 7 + i / 251));
  struct TCase {
    std::size_t at, count, given;
  };
  const TCase cases[] = {{0, 5, 5},         {3, 0, 0},           {5, 40, 40},      {1, 70000, 70000},
                         {1, 199998, 199998}, {199990, 20, 10}, {0, 200001, 200000}};
  for (const TCase& c : cases) {
    TInputCursor& in = Input(bytes, 16);
    in.Seek(static_cast<std::int64_t>(c.at));
    EXPECT_EQ(Text(in.Bytes(c.count)), bytes.substr(c.at, c.given)) << "at " << c.at << ", " << c.count;
    EXPECT_EQ(in.Ended(), c.given < c.count) << "at " << c.at << ", " << c.count;
    EXPECT_EQ(in.Position(), static_cast<std::int64_t>(c.at + c.given));
  }
}

}  // namespace
}  // namespace tessel
