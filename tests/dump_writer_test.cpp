// tessel: dumps X2 BOB model files as commented text.
// The dump writer formats straight into the output stream's window and
// falls back to a buffer of its own where the window ends: whatever the
// window size and wherever its edges fall, the file must hold exactly the
// texts that the string formatters give, in order, also when other writes
// come between its pieces.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "io/memory_files.h"
#include "io/out_stream.h"
#include "io/text_format.h"
#include "io/text_writer.h"
#include "tools/random_sequence.h"

namespace tessel {
namespace {

class DumpWriterTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    previous_ = SetFileApi(&files_);
    out_ = std::make_unique<TOutStream>("out", GetParam());
    out_->Rewrite();
  }
  void TearDown() override {
    out_.reset();
    SetFileApi(previous_);
  }
  std::string Dump() {
    out_->Flush();
    return *files_.Get("out");
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::unique_ptr<TOutStream> out_;
};

// Numbers of every magnitude and sign, fixed-point values, hexadecimal,
// counters and texts of every length up to longer than the window, with
// commits and plain WriteText calls in between.
TEST_P(DumpWriterTest, WritesWhatTheStringFormattersGive) {
  TRandomSequence random(7);
  std::string expected;
  TDecimalCounter counter(95);
  std::uint64_t count = 95;
  {
    TDumpWriter text(*out_);
    for (int i = 0; i < 3000; ++i) {
      const std::uint64_t r = random.Next();
      const auto v = static_cast<std::int64_t>(random.Next()) >> (r % 64);
      switch (r % 7) {
        case 0:
          text.Int(v, "; ");
          AppendInt(expected, v);
          expected += "; ";
          break;
        case 1:
          text.Fixed(static_cast<double>(static_cast<std::int32_t>(v)) * 0.001, ";");
          AppendFixed(expected, static_cast<double>(static_cast<std::int32_t>(v)) * 0.001);
          expected += ";";
          break;
        case 2: {  // several pieces in one room
          TTextRoom room = text.Reserve(TTextRoom::kHexRoom + TTextRoom::kIntRoom + TTextRoom::kFixedRoom);
          room.Hex(static_cast<std::uint32_t>(v), 8, " ");
          room.Int(v >> 7, ", ");
          room.Fixed(static_cast<double>(v >> 40) / 64);
          text.Filled(room);
          AppendHexLong(expected, static_cast<std::int32_t>(v));
          expected += " ";
          AppendInt(expected, v >> 7);
          expected += ", ";
          AppendFixed(expected, static_cast<double>(v >> 40) / 64);
          break;
        }
        case 3:
          text.Count(counter, "\r\n");
          expected += std::to_string(count) + "\r\n";
          counter.Next();
          ++count;
          break;
        case 4: {
          const std::string piece(r % 300, static_cast<char>('a' + r % 26));
          text.Text(piece);
          expected += piece;
          break;
        }
        case 5:
          text.Commit();
          WriteText(*out_, "|between|");
          expected += "|between|";
          break;
        default:
          text.Int(static_cast<std::int32_t>(v));
          AppendInt(expected, static_cast<std::int32_t>(v));
          break;
      }
    }
  }  // the writer hands over the rest when it goes
  EXPECT_EQ(Dump(), expected);
}

// A row far longer than the room reserved for it (a thousand values and
// texts of every length, longer than the writer's own room too) comes out
// whole, in the stream's window and in a piece in memory alike.
TEST_P(DumpWriterTest, ARowLongerThanItsRoomComesOutWhole) {
  std::string expected;
  TTextBlock block;
  for (const bool in_block : {false, true}) {
    TDumpWriter text = in_block ? TDumpWriter(block) : TDumpWriter(*out_);
    TTextRoom room = text.Reserve(TTextRoom::kIntRoom);
    std::string row;
    for (int i = 0; i < 1000; ++i) {
      room.Int(-1234567890123LL * i, "; ");
      AppendInt(row, -1234567890123LL * i);
      row += "; ";
      room.Fixed(i * 0.125);
      AppendFixed(row, i * 0.125);
      const std::string words(static_cast<std::size_t>(i % 7 == 0 ? 1500 + i : i % 50), 'w');
      room.Text(words);
      row += words;
    }
    text.Filled(room);
    text.Commit();
    if (in_block) {
      EXPECT_EQ(block.Text(), row);
    } else {
      expected = row;
    }
  }
  EXPECT_EQ(Dump(), expected);
}

INSTANTIATE_TEST_SUITE_P(WindowSizes, DumpWriterTest, ::testing::Values(64, 100, 257, 49152));

// Each number followed by a separator, so that a wrong length shows.
TEST(DecimalCounter, CountsAcrossEveryCarry) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  std::string expected;
  {
    TOutStream out("c", 49152);
    out.Rewrite();
    {
      TDecimalCounter counter(0);
      TDumpWriter writer(out);
      for (std::uint64_t n = 0; n <= 100001; ++n, counter.Next()) {
        writer.Count(counter, ",");
        expected += std::to_string(n) + ",";
      }
    }
    out.Flush();
    EXPECT_EQ(*files.Get("c"), expected);
  }
  SetFileApi(previous);
}

TEST(DecimalCounter, StartsAnywhere) {
  const std::uint64_t starts[] = {9, 99999999, 18446744073709551614ULL};
  for (const std::uint64_t first : starts) {
    TMemoryFiles files;
    TFileApi* previous = SetFileApi(&files);
    {
      TOutStream out("c", 64);
      out.Rewrite();
      {
        TDecimalCounter counter(first);
        TDumpWriter writer(out);
        writer.Count(counter, ",");
        counter.Next();
        writer.Count(counter);
      }
      out.Flush();
      EXPECT_EQ(*files.Get("c"), std::to_string(first) + "," + std::to_string(first + 1));
    }
    SetFileApi(previous);
  }
}

}  // namespace
}  // namespace tessel
