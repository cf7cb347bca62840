// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The writer of the dump's long stretches: the tables of a body and the
// frame runs of a path. The run owns it and passes it to the decoders; it
// owns the worker threads (started at the first stretch that needs them)
// and cuts each stretch into pieces that the workers format while the main
// thread writes the finished ones in order (io/text_pieces.h). The dump is
// the same for every number of workers.

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "io/out_stream.h"
#include "io/text_pieces.h"
#include "io/text_writer.h"

namespace tessel {

class TTableWriter {
 public:
  // How many rows of a table, or frames of a path, one piece holds by
  // default. Smaller stretches are written in line.
  static constexpr std::size_t kPieceRows = 512;

  // The run's: one worker per processor the process may use, at most 8,
  // started at the first use; none where it may use one only, or where
  // the system gives no threads, and then every piece is written in line.
  TTableWriter() = default;
  // Pieces of piece_rows rows formatted on workers (nullptr: every piece
  // in line, as it comes): tests cut small fixtures into many pieces.
  TTableWriter(TPieceWorkers* workers, std::size_t piece_rows)
      : workers_(workers), chosen_(true), piece_rows_(std::max<std::size_t>(piece_rows, 1)) {}
  TTableWriter(const TTableWriter&) = delete;
  TTableWriter& operator=(const TTableWriter&) = delete;

  // The workers, started at the first call; nullptr: none.
  TPieceWorkers* Workers();
  std::size_t PieceRows() const { return piece_rows_; }

  // Writes rows [0, count) of a table to out, row i through row(text, i,
  // number), number being i as a TDecimalCounter, in pieces of PieceRows
  // rows. row must not touch a stream. A piece whose text fills its block
  // before its last row leaves the rest of its rows to be written in line
  // after it, so that a piece's memory stays within its block's size and
  // one row, however long the rows.
  template <typename TRow>
  void WriteRows(TOutStream& out, std::size_t count, const TRow& row);

  // Runs job(0) to job(count - 1) on the workers and this thread, or one
  // after another where there are none; returns when all have.
  void RunAll(std::size_t count, const std::function<void(std::size_t)>& job);
  // Runs job(begin, end) on the items [0, n), PieceRows items at a time,
  // with RunAll.
  template <typename TJob>
  void RunOnPieces(std::size_t n, const TJob& job);

 private:
  std::unique_ptr<TPieceWorkers> own_;  // the run's workers, once started
  TPieceWorkers* workers_ = nullptr;
  bool chosen_ = false;  // the workers are given or started
  std::size_t piece_rows_ = kPieceRows;
};

// Rows that a decoder copies out of the input as it reads them (the
// frames of a path), handed on in batches: the workers format each batch
// while the next one is read. The decoder fills Input with a batch's
// rows, then Adds it with what writes a row.
class TRowBatches {
 public:
  TRowBatches(TOutStream& out, TTableWriter& tables) : pieces_(out, tables) {}

  // The input of the batch being filled, empty when it begins.
  std::vector<std::uint8_t>& Input() {
    if (input_ == nullptr) input_ = &pieces_.Input();
    return *input_;
  }
  // Adds count bytes of the input file at offset at to the end of the
  // batch's input: they are read where the batch is formatted. Bytes that
  // go on from the last ones added are read with them.
  void Read(const TBufferedFile& file, std::int64_t at, std::size_t count) {
    if (reads_ == nullptr) reads_ = &pieces_.Reads();
    if (!reads_->empty() && reads_->back().file == &file &&
        reads_->back().at + static_cast<std::int64_t>(reads_->back().count) == at) {
      reads_->back().count += count;
      return;
    }
    reads_->push_back({&file, at, count});
  }
  bool Filling() const { return input_ != nullptr; }
  // Gives up the batch being filled, which holds no row.
  void Drop() {
    input_ = nullptr;
    reads_ = nullptr;
  }
  // Hands on the batch: rows rows numbered from first on, row k written
  // by row(text, input, k, at, number) from its bytes at input[at], which
  // returns where the next row's bytes begin.
  template <typename TRow>
  void Add(std::size_t rows, std::uint64_t first, TRow row);
  // Writes every batch still pending, in order.
  void Finish() { pieces_.Finish(); }

 private:
  TTextPieces pieces_;
  std::vector<std::uint8_t>* input_ = nullptr;  // the batch being filled
  std::vector<TInputExtent>* reads_ = nullptr;  // and what it reads
};

namespace table_detail {
// Rows [begin, end) through row, until the text's block is full.
template <typename TRow>
void WriteRowRange(TDumpWriter& text, const TRow& row, std::size_t begin, std::size_t end) {
  TDecimalCounter number(begin);
  for (std::size_t i = begin; i < end; ++i, number.Next()) {
    if (text.Full()) {
      text.Leave([&row, i, end](TDumpWriter& rest) { WriteRowRange(rest, row, i, end); });
      return;
    }
    row(text, i, number);
  }
}

// Rows k to rows - 1 of a batch, the bytes of row k at input[at], until
// the text's block is full.
template <typename TRow>
void WriteBatchRows(TDumpWriter& text, const TRow& row, std::span<const std::uint8_t> input, std::size_t k,
                    std::size_t rows, std::size_t at, std::uint64_t first) {
  TDecimalCounter number(first + k);
  for (; k < rows; ++k, number.Next()) {
    if (text.Full()) {
      text.Leave([row, input, k, rows, at, first](TDumpWriter& rest) {
        WriteBatchRows(rest, row, input, k, rows, at, first);
      });
      return;
    }
    at = row(text, input, k, at, number);
  }
}
}  // namespace table_detail

template <typename TRow>
void TRowBatches::Add(std::size_t rows, std::uint64_t first, TRow row) {
  input_ = nullptr;
  reads_ = nullptr;
  pieces_.Add([row = std::move(row), rows, first](TDumpWriter& text, std::span<const std::uint8_t> input) {
    table_detail::WriteBatchRows(text, row, input, 0, rows, 0, first);
  });
}

template <typename TRow>
void TTableWriter::WriteRows(TOutStream& out, std::size_t count, const TRow& row) {
  TTextPieces pieces(out, *this);
  for (std::size_t begin = 0; begin < count; begin += piece_rows_) {
    const std::size_t end = std::min(count, begin + piece_rows_);
    pieces.Add([&row, begin, end](TDumpWriter& text,
                                  std::span<const std::uint8_t>) { table_detail::WriteRowRange(text, row, begin, end); });
  }
  pieces.Finish();
}

template <typename TJob>
void TTableWriter::RunOnPieces(std::size_t n, const TJob& job) {
  const std::size_t rows = piece_rows_;
  RunAll((n + rows - 1) / rows, [&job, n, rows](std::size_t piece) { job(piece * rows, std::min(n, (piece + 1) * rows)); });
}

}  // namespace tessel
