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

#include "io/memory_files.h"
#include "io/stream_readers.h"
#include "io/text_pieces.h"
#include "io/text_writer.h"
#include "tools/random_sequence.h"

namespace tessel {
namespace {

// The text of piece i with its input: a size that varies from nothing to
// several windows, and the input's bytes, which the piece must see.
std::string PieceText(std::size_t i, const std::vector<std::uint8_t>& input) {
  const std::size_t size = (i * 7919) % 5 == 0 ? 0 : (i * 104729) % 150000;
  std::string text(size, static_cast<char>('a' + i % 26));
  text.append(input.begin(), input.end());
  return text + "|" + std::to_string(i) + "\r\n";
}

class TextPiecesTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    previous_ = SetFileApi(&files_);
    if (GetParam() > 0) workers_ = std::make_unique<TPieceWorkers>(GetParam());
    SetDumpWorkers(workers_.get());
    out_ = std::make_unique<TIOStream>("out", 1000);
    out_->Rewrite();
  }
  void TearDown() override {
    out_.reset();
    SetDumpWorkers(nullptr);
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
    pieces.Add([i, input](TDumpWriter& text, std::span<const std::uint8_t> seen) {
      text.Text(PieceText(i, std::vector<std::uint8_t>(seen.begin(), seen.end())));
      if (seen.size() != input.size()) text.Text("wrong input");
    });
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::unique_ptr<TPieceWorkers> workers_;
  std::unique_ptr<TIOStream> out_;
};

// Stretches of 0, 1, 2 and many pieces, more than the ring holds, with
// writes of the stream's own between them.
TEST_P(TextPiecesTest, PiecesReachTheDumpWholeAndInOrder) {
  std::string expected;
  std::size_t next = 0;
  for (const std::size_t count : {0, 1, 2, 5, 40, 3}) {
    TTextPieces pieces(*out_);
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

// The rows of a table cut into pieces of every size give the same text.
TEST_P(TextPiecesTest, RowsInPiecesGiveTheWholeTable) {
  const auto write_rows = [](TDumpWriter& text, std::size_t begin, std::size_t end) {
    TDecimalCounter row(begin);
    for (std::size_t i = begin; i < end; ++i, row.Next()) {
      TTextRoom room = text.Reserve(TTextRoom::kCountRoom + TTextRoom::kIntRoom);
      room.Count(row, "; ");
      room.Int(static_cast<std::int64_t>(i * i) - 5000, "\r\n");
      text.Filled(room);
    }
  };
  std::string expected;
  {
    TDumpWriter text(*out_);
    write_rows(text, 0, 1000);
  }
  const std::string whole = Dump();
  for (const std::size_t rows : {1, 7, 999, 1000, 5000}) {
    SetPieceRows(rows);
    WriteRows(*out_, 1000, write_rows);
    expected += whole;
  }
  SetPieceRows(4096);
  EXPECT_EQ(Dump(), whole + expected);
}

// A failing piece: the pieces before it are written, its error passes on
// (at the Add that writes it or at Finish), and the workers serve the next
// stretch as before.
TEST_P(TextPiecesTest, FailingPiecePassesItsErrorOn) {
  const auto fail_at_six = [this] {
    TTextPieces pieces(*out_);
    for (int i = 0; i < 10; ++i) {
      pieces.Add([i](TDumpWriter& text, std::span<const std::uint8_t>) {
        if (i == 6) throw std::runtime_error("piece 6 failed");
        text.Text(std::to_string(i));
      });
    }
    pieces.Finish();
  };
  EXPECT_THROW(fail_at_six(), std::runtime_error);
  EXPECT_EQ(Dump(), "012345");
  {
    TTextPieces pieces(*out_);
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
    TTextPieces pieces(*out_);
    for (std::size_t i = 0; i < 3; ++i) AddPiece(pieces, i + 1);
  }
  // Without workers each piece is written in line when the next comes.
  const std::string written = Dump();
  EXPECT_EQ(written, GetParam() == 0 ? PieceText(1, {'A'}) + PieceText(2, {'A', 'B'}) : "");
  TTextPieces pieces(*out_);
  AddPiece(pieces, 9);
  pieces.Finish();
  EXPECT_EQ(Dump(), written + PieceText(9, {}));
}

INSTANTIATE_TEST_SUITE_P(Workers, TextPiecesTest, ::testing::Values(0u, 1u, 3u, 8u),
                         [](const auto& info) { return std::to_string(info.param) + "Workers"; });

}  // namespace
}  // namespace tessel
