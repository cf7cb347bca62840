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

#include "io/out_stream.h"
#include "io/text_pieces.h"
#include "io/text_writer.h"

namespace tessel {

class TTableWriter {
 public:
  // How many rows of a table, or frames of a path, one piece holds by
  // default. Smaller stretches are written in line.
  static constexpr std::size_t kPieceRows = 4096;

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

  // Writes rows [0, count) of a table to out through format(text, begin,
  // end), which writes rows [begin, end), in pieces of PieceRows rows, or
  // fewer where the first rows' text could pass kPieceText; text_bound(begin,
  // end) is the most bytes format writes for them. format must not touch
  // a stream.
  template <typename TBound, typename TFormat>
  void WriteRows(TOutStream& out, std::size_t count, const TBound& text_bound, const TFormat& format);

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

// The text a piece of a table's rows is meant to stay within: a piece of
// PieceRows rows of the largest kind would take a good part of the ring.
inline constexpr std::size_t kPieceText = 256 * 1024;

template <typename TBound, typename TFormat>
void TTableWriter::WriteRows(TOutStream& out, std::size_t count, const TBound& text_bound, const TFormat& format) {
  std::size_t rows = piece_rows_;
  while (rows > 1 && text_bound(0, std::min(rows, count)) > kPieceText) rows /= 2;
  TTextPieces pieces(out, *this);
  for (std::size_t begin = 0; begin < count; begin += rows) {
    const std::size_t end = std::min(count, begin + rows);
    pieces.Add([&format, begin, end](TDumpWriter& text, std::span<const std::uint8_t>) { format(text, begin, end); },
               text_bound(begin, end));
  }
  pieces.Finish();
}

// The bound of rows that each take at most room bytes, for WriteRows.
inline auto RowsOfRoom(std::size_t room) {
  return [room](std::size_t begin, std::size_t end) { return (end - begin) * room; };
}

template <typename TJob>
void TTableWriter::RunOnPieces(std::size_t n, const TJob& job) {
  const std::size_t rows = piece_rows_;
  RunAll((n + rows - 1) / rows, [&job, n, rows](std::size_t piece) { job(piece * rows, std::min(n, (piece + 1) * rows)); });
}

}  // namespace tessel
