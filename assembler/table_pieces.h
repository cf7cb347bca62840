// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A long table of the dump read in pieces on the workers. The table's text,
// from the cursor to its empty line, is cut at line starts into pieces of
// about PieceBytes; each piece is read with a cursor and a state of its own
// and the states are joined in order. A piece that meets an error, or that
// does not begin with the row the pieces before it end at (each row's line
// ends in its number), has the whole table read again in one go on the
// cursor, so that the rows and the errors are always those of a reading in
// one go. A short table, or one without workers, is read in one go.
//
// TRows says how one kind of table is read:
//   using TState = ...;                 what its rows give
//   static void Read(TAssembly&, TState&);   its rows, to the cursor's end or the table's
//   static void Begin(const TState& whole, TState& piece, std::int32_t rows_before);
//   static void Reserve(TState&, std::size_t text_bytes);  room for the rows of that much text
//   static std::int32_t RowsAfter(const TState&);   the rows counted so far
//   static void Join(TState& whole, TState& piece);
// and how a row's number ("// <n>") tells the rows before it:
//   static constexpr std::int32_t kFirstNumber;  the number of the first row

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>
#include <vector>

#include "assembler/block_texts.h"
#include "io/table_writer.h"

namespace tessel {

namespace table_pieces_detail {

// The number a row's line ends in ("// <n>"), of the first line from begin
// that is no comment; nullopt where there is none.
inline std::optional<std::int32_t> FirstRowNumber(const TDumpCursor& dump, std::size_t begin, std::size_t end) {
  for (std::size_t at = begin; at < end;) {
    const std::string_view line = dump.LineFrom(at);
    if (!line.starts_with("//")) {
      TDumpCursor number(RowNumberText(line));
      const std::optional<std::int64_t> value = number.TakeInt();
      if (!value || *value > std::numeric_limits<std::int32_t>::max()) return std::nullopt;
      return static_cast<std::int32_t>(*value);
    }
    at += line.size() + 2;
  }
  return std::nullopt;
}

// Where the pieces of the table text [begin, end) begin: at the starts of
// lines as the readers see them (after a CR LF; a lone LF is inside a
// line), about PieceBytes apart.
inline std::vector<std::size_t> PieceStarts(const TAssembly& a, std::size_t begin, std::size_t end) {
  std::vector<std::size_t> starts{begin};
  const std::string_view text = a.Dump.Text();
  for (std::size_t at = begin + a.PieceBytes; at < end;) {
    const std::size_t line_end = text.find("\r\n", at);
    if (line_end == std::string_view::npos || line_end + 2 >= end) break;
    starts.push_back(line_end + 2);
    at = line_end + 2 + a.PieceBytes;
  }
  return starts;
}

template <typename TState>
struct TPiece {
  TState State;
  bool Clean = false;                      // read to its end without an error
  std::optional<std::int32_t> RowsBefore;  // as its first row's number says
  TDumpCursor Cursor{std::string_view()};
};

template <typename TRows>
void ReadPiece(const TAssembly& a, const typename TRows::TState& whole, std::size_t begin, std::size_t end,
               std::int32_t rows_before, TPiece<typename TRows::TState>& piece) {
  piece.Cursor = a.Dump.Piece(begin, end);
  TAssembly own{piece.Cursor, a.Config, a.Exact};
  TRows::Begin(whole, piece.State, rows_before);
  TRows::Reserve(piece.State, end - begin);
  try {
    TRows::Read(own, piece.State);
    piece.Clean = piece.Cursor.ErrorCount() == 0 && piece.Cursor.AtEnd();
  } catch (const TStructureLost&) {
    piece.Clean = false;
  }
}

// The pieces joined, when each read cleanly and began with the row the
// pieces before it ended at; false (and whole as it was) otherwise.
template <typename TRows>
bool JoinPieces(TAssembly& a, typename TRows::TState& whole, std::vector<TPiece<typename TRows::TState>>& pieces) {
  std::int32_t rows = TRows::RowsAfter(whole);
  for (const auto& piece : pieces) {
    if (!piece.Clean || piece.RowsBefore.value_or(rows) != rows) return false;
    rows = TRows::RowsAfter(piece.State);
  }
  for (auto& piece : pieces) {
    TRows::Join(whole, piece.State);
    a.Dump.Follow(piece.Cursor);
  }
  return true;
}

}  // namespace table_pieces_detail

// A table's rows from the cursor on: in pieces where the table is long and
// there are workers, else (or where the pieces do not join) in one go.
template <typename TRows>
void ReadRows(TAssembly& a, typename TRows::TState& whole) {
  using namespace table_pieces_detail;
  const std::size_t begin = a.Dump.Position();
  const std::size_t blank = a.Dump.Text().find("\r\n\r\n", begin);
  TRows::Reserve(whole, std::min(blank, a.Dump.Text().size()) - begin);
  if (a.Tables != nullptr && blank != std::string_view::npos && blank + 2 - begin >= 2 * a.PieceBytes) {
    const std::size_t end = blank + 2;
    const std::vector<std::size_t> starts = PieceStarts(a, begin, end);
    std::vector<TPiece<typename TRows::TState>> pieces(starts.size());
    // A piece counts its rows on from its first row's number, at most one
    // row per byte of the table: a number from which that count could pass
    // the largest 32-bit count is no row's, and the table is read in one go.
    const std::int64_t last_number =
        std::int64_t{std::numeric_limits<std::int32_t>::max()} - static_cast<std::int64_t>(end - begin);
    bool numbered = true;
    for (std::size_t i = 1; i < starts.size() && numbered; ++i) {
      const std::optional<std::int32_t> number = FirstRowNumber(a.Dump, starts[i], end);
      numbered = number && *number >= TRows::kFirstNumber && *number <= last_number;
      if (numbered) pieces[i].RowsBefore = *number - TRows::kFirstNumber;
    }
    if (numbered) {
      a.Tables->RunAll(pieces.size(), [&](std::size_t i) {
        const std::int32_t rows_before = i == 0 ? TRows::RowsAfter(whole) : *pieces[i].RowsBefore;
        ReadPiece<TRows>(a, whole, starts[i], i + 1 < starts.size() ? starts[i + 1] : end, rows_before, pieces[i]);
      });
      if (JoinPieces<TRows>(a, whole, pieces)) return;
    }
  }
  TRows::Read(a, whole);
}

}  // namespace tessel
