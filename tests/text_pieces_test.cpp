// tessel: dumps X2 BOB model files as commented text.
// Pieces of the dump formatted by worker threads reach the dump whole and
// in the order they were added, whatever the number of workers and however
// the pieces' sizes fall against the ring of slots and the stream's
// window; a failing piece passes its error on, and a stretch abandoned on
// the way out neither hangs nor writes more.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "counted_file.h"
#include "heap_peak.h"
#include "io/file_api.h"
#include "io/memory_files.h"
#include "io/out_stream.h"
#include "io/table_writer.h"
#include "io/text_pieces.h"
#include "io/text_writer.h"
#include "tools/random_sequence.h"

namespace tessel {
namespace {

// The text of piece i with its input: a size that varies from nothing to
// several windows, and the input's bytes, which the piece must see.
std::size_t PieceSize(std::size_t i) { return (i * 7919) % 5 == 0 ? 0 : (i * 104729) % 150000; }

std::string PieceText(std::size_t i, const std::vector<std::uint8_t>& input) {
  const std::size_t size = PieceSize(i);
  std::string text(size, static_cast<char>('a' + i % 26));
  text.append(input.begin(), input.end());
  return text + "|" + std::to_string(i) + "\r\n";
}

class TextPiecesTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    previous_ = SetFileApi(&files_);
    if (GetParam() > 0) workers_ = std::make_unique<TPieceWorkers>(GetParam());
    tables_ = std::make_unique<TTableWriter>(workers_.get(), TTableWriter::kPieceRows);
    out_ = std::make_unique<TOutStream>("out", 1000);
    out_->Rewrite();
  }
  void TearDown() override {
    out_.reset();
    tables_.reset();
    workers_.reset();
    SetFileApi(previous_);
  }
  std::string Dump() {
    out_->Flush();
    return *files_.Get("out");
  }
  // Adds piece i with an input of i % 3 bytes, or none.
  static void AddPiece(TTextPieces& pieces, std::size_t i) {
    std::vector<std::uint8_t> input;
    if (i % 4 != 3) {
      std::vector<std::uint8_t>& slot = pieces.Input();
      for (std::size_t k = 0; k < i % 3; ++k) slot.push_back(static_cast<std::uint8_t>('A' + k));
      input = slot;
    }
    pieces.Add(
        [i, input](TDumpWriter& text, std::span<const std::uint8_t> seen) {
          text.Text(PieceText(i, std::vector<std::uint8_t>(seen.begin(), seen.end())));
          if (seen.size() != input.size()) text.Text("wrong input");
        });
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::unique_ptr<TPieceWorkers> workers_;
  std::unique_ptr<TTableWriter> tables_;  // on workers_, or in line where there are none
  std::unique_ptr<TOutStream> out_;
};

// Stretches of 0, 1, 2 and many pieces, more than the ring holds, with
// writes of the stream's own between them.
TEST_P(TextPiecesTest, PiecesReachTheDumpWholeAndInOrder) {
  std::string expected;
  std::size_t next = 0;
  for (const std::size_t count : {0, 1, 2, 5, 40, 3}) {
    TTextPieces pieces(*out_, *tables_);
    for (std::size_t i = 0; i < count; ++i, ++next) {
      AddPiece(pieces, next);
      std::vector<std::uint8_t> input;
      if (next % 4 != 3) {
        for (std::size_t k = 0; k < next % 3; ++k) input.push_back(static_cast<std::uint8_t>('A' + k));
      }
      expected += PieceText(next, input);
    }
    pieces.Finish();
    WriteText(*out_, "--\r\n");
    expected += "--\r\n";
  }
  EXPECT_EQ(Dump(), expected);
}

// The rows of a table cut into pieces of every size give the same text,
// also where rows are so long that a piece's block fills before its last
// row and leaves the rest to be written in line: rows of a few bytes
// beside rows each longer than a block, one in every fifty.
TEST_P(TextPiecesTest, RowsInPiecesGiveTheWholeTable) {
  const auto row = [](TDumpWriter& text, std::size_t i, const TDecimalCounter& number) {
    TTextRoom room = text.Row();
    room.Count(number, "; ");
    room.Int(static_cast<std::int64_t>(i * i) - 5000, "; ");
    for (std::size_t k = 0; k < (i % 50 == 7 ? 60000 : 0); ++k) room.Int(static_cast<std::int64_t>(k), ";");
    room.Text("\r\n");
    text.Filled(room);
  };
  std::string whole;
  {
    TDumpWriter text(*out_);
    TDecimalCounter number(0);
    for (std::size_t i = 0; i < 1000; ++i, number.Next()) row(text, i, number);
  }
  whole = Dump();
  ASSERT_GT(whole.size(), 20 * TTextBlock::kFullText);  // many pieces fill their blocks
  std::string expected = whole;
  for (const std::size_t rows : {1, 7, 999, 1000, 5000}) {
    TTableWriter tables(workers_.get(), rows);
    tables.WriteRows(*out_, 1000, row);
    expected += whole;
  }
  EXPECT_EQ(Dump(), expected);
}

// A failing piece: the pieces before it are written, its error passes on
// (at the Add that writes it or at Finish), and the workers serve the next
// stretch as before.
TEST_P(TextPiecesTest, FailingPiecePassesItsErrorOn) {
  const auto fail_at_six = [this] {
    TTextPieces pieces(*out_, *tables_);
    for (int i = 0; i < 10; ++i) {
      pieces.Add(
          [i](TDumpWriter& text, std::span<const std::uint8_t>) {
            if (i == 6) throw std::runtime_error("piece 6 failed");
            text.Text(std::to_string(i));
          });
    }
    pieces.Finish();
  };
  EXPECT_THROW(fail_at_six(), std::runtime_error);
  EXPECT_EQ(Dump(), "012345");
  {
    TTextPieces pieces(*out_, *tables_);
    AddPiece(pieces, 1);
    AddPiece(pieces, 2);
    pieces.Finish();
  }
  EXPECT_EQ(Dump(), "012345" + PieceText(1, {'A'}) + PieceText(2, {'A', 'B'}));
}

// A stretch left without Finish, as when an error of the stream ends the
// run: it waits for its pieces and writes nothing of them.
TEST_P(TextPiecesTest, AbandonedStretchWritesNothingMore) {
  {
    TTextPieces pieces(*out_, *tables_);
    for (std::size_t i = 0; i < 3; ++i) AddPiece(pieces, i + 1);
  }
  // Without workers each piece is written in line when the next comes.
  const std::string written = Dump();
  EXPECT_EQ(written, GetParam() == 0 ? PieceText(1, {'A'}) + PieceText(2, {'A', 'B'}) : "");
  TTextPieces pieces(*out_, *tables_);
  AddPiece(pieces, 9);
  pieces.Finish();
  EXPECT_EQ(Dump(), written + PieceText(9, {}));
}

// Writes letters from done on up to size bytes in all, 1000 at a time,
// until the block is full; the rest is left to be written in line.
void WriteLetters(TDumpWriter& text, std::size_t i, std::size_t size, std::size_t done) {
  static const std::string kLetters = [] {
    std::string letters;
    while (letters.size() < 1000 + 26) letters += "abcdefghijklmnopqrstuvwxyz";
    return letters;
  }();
  for (; done < size; done += 1000) {
    if (text.Full()) {
      text.Leave([i, size, done](TDumpWriter& rest) { WriteLetters(rest, i, size, done); });
      return;
    }
    text.Text(std::string_view(kLetters).substr((i + done) % 26, std::min<std::size_t>(1000, size - done)));
  }
}

// Pieces of about a quarter of the ring's text each, some of three
// quarters, more than it holds at once: each stops where its block is full
// and leaves the rest to be written in line, so the heap holds no more
// than the ring's budget (twice over, for the text blocks grow by
// doubling), the memory the slots keep and a first block for each slot;
// afterwards only what the slots keep. The dump is the one written in
// line.
TEST_P(TextPiecesTest, HugePiecesStayWithinTheRingsBudget) {
  constexpr std::size_t kMiB = std::size_t{1} << 20;
  const auto piece_size = [](std::size_t i) {
    return (i % 7 == 3 ? 3 : 1) * TPieceWorkers::kRingBytes / 4 + i * 1000;
  };
  const auto write = [&piece_size](TOutStream& out, TTableWriter& tables) {
    TTextPieces pieces(out, tables);
    for (std::size_t i = 0; i < 40; ++i) {
      pieces.Add([i, size = piece_size(i)](TDumpWriter& text, std::span<const std::uint8_t>) {
        WriteLetters(text, i, size, 0);
      });
    }
    pieces.Finish();
    out.Flush();
  };
  TCountedFile dump;
  SetFileApi(&dump);
  TOutStream out("counted", 49152);
  out.Rewrite();
  TTableWriter in_line(nullptr, TTableWriter::kPieceRows);
  write(out, in_line);
  const std::uint64_t size_in_line = dump.size;
  const std::uint64_t hash_in_line = dump.hash;
  out.Rewrite();

  const std::size_t before = HeapInUse();
  ResetHeapPeak();
  write(out, *tables_);
  const std::size_t peak = HeapPeak() - before;
  EXPECT_EQ(dump.size, size_in_line);
  EXPECT_EQ(dump.hash, hash_in_line);
  const std::size_t slots = 2 * GetParam() + 2;
  EXPECT_LE(peak, 2 * TPieceWorkers::kRingBytes + TPieceWorkers::kKeptBytes + slots * 64 * 1024 + kMiB);
  EXPECT_LE(HeapInUse() - before, TPieceWorkers::kKeptBytes + kMiB);
  // The heap is measured: the workers held a piece's text.
  if (GetParam() > 0) {
    EXPECT_GE(peak, TTextBlock::kFullText);
  }
  out.Close();
  SetFileApi(&files_);
}

INSTANTIATE_TEST_SUITE_P(Workers, TextPiecesTest, ::testing::Values(0u, 1u, 3u, 8u),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

}  // namespace
}  // namespace tessel
