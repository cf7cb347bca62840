// tessel: dumps X2 BOB model files as commented text.
// A body's plain tables back to the records of its POIN, WEIG and PART
// blocks: each table's rows, read in one go or in pieces on the workers.

#include "assembler/body_tables.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assembler/table_pieces.h"
#include "io/cp1251.h"

namespace tessel {

namespace {

// ---- the rows ------------------------------------------------------------------

std::int32_t ValuesOfTag(std::int32_t tag) {
  switch (tag) {
    case 25: return 7;
    case 27: return 9;
    case 31: return 11;
    default: return 0;
  }
}

void ReadPointRow(TAssembly& a, TBodyText& body) {
  const std::size_t at = a.Dump.Position();
  std::int32_t tag = 0;
  if (!Field(a, tag, "the point's tag")) return a.Dump.SkipLine();
  const std::int32_t count = ValuesOfTag(tag);
  if (count == 0) {
    a.Dump.ErrorAt(at, "point tag " + std::to_string(tag) + " is none of 25, 27 and 31");
    return a.Dump.SkipLine();
  }
  // Written as it is read: after an error in the row no model is written.
  TModelBytes& row = body.Points;
  row.Word(static_cast<std::uint16_t>(tag));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t value = 0;
    if (!Field(a, value, "a value of the point")) return a.Dump.SkipLine();
    row.Long(value);
  }
  if (!RowEnd(a, body.PointRows)) return a.Dump.SkipLine();
}

void ReadWeightRow(TAssembly& a, TBodyText& body) {
  std::uint16_t count = 0;
  if (!a.Dump.Word(count, "the point's weight count") || !a.Dump.Expect("; ", "\"; \" after the weight count")) {
    return a.Dump.SkipLine();
  }
  TModelBytes& row = body.Weights;  // as the points: written as read
  row.Word(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t bone = 0;
    std::int32_t weight = 0;
    if (!a.Dump.Word(bone, "a bone number") || !a.Dump.Expect("; ", "\"; \" after the bone number") ||
        !Field(a, weight, "a weight")) {
      return a.Dump.SkipLine();
    }
    row.Word(bone);
    row.Long(weight);
  }
  if (!RowEnd(a, body.WeightRows)) return a.Dump.SkipLine();
  if (a.Exact && body.WeightRows >= body.WeightCount && count != 0) {
    a.Dump.Error("point " + std::to_string(body.WeightRows) + " has weights but the weight table lists " +
                 std::to_string(body.WeightCount) + " points (//@WEIG)");
  }
}

bool ReadEntryFields(TAssembly& a, TEntry& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (!Field(a, entry[i], i < 4 ? "a point index of the entry" : "the entry's fourth value")) return false;
  }
  return true;
}

std::int32_t EntryRows(const TBodyText& body) { return body.EntryBase + static_cast<std::int32_t>(body.Entries.size()); }

void ReadEntryRow(TAssembly& a, TBodyText& body) {
  const TRowCheck row(a);
  TEntry entry{body.Material, 0, 0, 0, 0};
  if (!ReadEntryFields(a, entry) || !RowEnd(a, EntryRows(body))) a.Dump.SkipLine();
  if (!row.Counts(a)) return;
  body.Entries.push_back(entry);
  if (!body.MaterialSeen) ++body.LeadEntries;
}

std::string_view MaterialLine() { return CP1251("// материал = "); }

constexpr std::size_t kShortestEntryRow = 18;  // "0; 0; 0; 0; // 0" and its line end

// A comment line in the part table that ends as a material line does
// ("... = <n>") but is not one: the Russian words in another encoding (a
// dump saved as UTF-8). An error; its material is taken, so that the
// entries after it give no more errors.
void CheckNotAMaterialLine(TAssembly& a, std::int32_t& material) {
  const std::string_view line = a.Dump.RestOfLine();
  const std::size_t mark = line.rfind(" = ");
  if (!line.starts_with("// ") || mark == std::string_view::npos) return;
  TDumpCursor number(line.substr(mark + 3));
  const std::optional<std::int64_t> value = number.TakeInt();
  if (!value || !number.AtEnd()) return;
  a.Dump.Error("a material line whose words are not Windows-1251 (was the dump saved in another encoding?)");
  material = static_cast<std::int32_t>(*value);
}

void SetMaterial(TBodyText& body, std::int32_t material) {
  body.Material = material;
  body.MaterialSeen = true;
}

// ---- the tables' rows, each kind with what a piece of it needs -----------------

// Each kind of row, as table_pieces.h reads its table: from the cursor to
// the table's empty line, or to the end of a piece.

// The rows of a table of records (the points, the weights): each row read
// by ReadRow into the bytes of Bytes and counted in Rows.
template <void (*ReadRow)(TAssembly&, TBodyText&), std::int32_t TBodyText::*Rows, TModelBytes TBodyText::*Bytes>
struct TRecordRows {
  using TState = TBodyText;
  static constexpr std::int32_t kFirstNumber = 0;
  static void Read(TAssembly& a, TBodyText& body) {
    SkipComments(a, false);
    while (!a.Dump.AtEnd() && !a.Dump.Peek("\r\n")) {
      const TRowCheck row(a);
      ReadRow(a, body);
      if (row.Counts(a)) ++(body.*Rows);
      SkipComments(a, false);
    }
  }
  static void Begin(const TBodyText& body, TBodyText& piece, std::int32_t first_row) {
    piece.*Rows = first_row;
    piece.WeightCount = body.WeightCount;
  }
  static void Reserve(TBodyText& body, std::size_t text_bytes) {
    TModelBytes& bytes = body.*Bytes;
    bytes.Bytes().reserve(bytes.Bytes().size() + text_bytes);  // records never take more bytes than their text
  }
  static std::int32_t RowsAfter(const TBodyText& body) { return body.*Rows; }
  static void Join(TBodyText& body, TBodyText& piece) {
    (body.*Bytes).Append(piece.*Bytes);
    body.*Rows = piece.*Rows;
  }
};

using TPointRows = TRecordRows<ReadPointRow, &TBodyText::PointRows, &TBodyText::Points>;
using TWeightRows = TRecordRows<ReadWeightRow, &TBodyText::WeightRows, &TBodyText::Weights>;

struct TEntryRows {
  using TState = TBodyText;
  static constexpr std::int32_t kFirstNumber = 0;
  static void Read(TAssembly& a, TBodyText& body) {
    while (!a.Dump.AtEnd() && !a.Dump.Peek("\r\n")) {
      if (a.Dump.Take(MaterialLine())) {
        SetMaterial(body, RequiredInt32(a, "the material"));
        a.Dump.LineEnd();
      } else if (a.Dump.Peek("//")) {
        std::int32_t material = body.Material;
        CheckNotAMaterialLine(a, material);
        if (material != body.Material) SetMaterial(body, material);
        a.Dump.SkipLine();
      } else {
        ReadEntryRow(a, body);
      }
    }
  }
  static void Begin(const TBodyText&, TBodyText& piece, std::int32_t first_row) { piece.EntryBase = first_row; }
  static void Reserve(TBodyText& body, std::size_t text_bytes) {
    body.Entries.reserve(body.Entries.size() + text_bytes / kShortestEntryRow);
  }
  static std::int32_t RowsAfter(const TBodyText& body) { return EntryRows(body); }
  static void Join(TBodyText& body, TBodyText& piece) {
    for (std::size_t i = 0; i < piece.LeadEntries; ++i) piece.Entries[i][0] = body.Material;
    body.Entries.insert(body.Entries.end(), piece.Entries.begin(), piece.Entries.end());
    if (piece.MaterialSeen) body.Material = piece.Material;
  }
};

// The bytes of the first rows of a weight table, each its count and as
// many weights of six bytes.
std::size_t BytesOfWeightRows(const std::string& weights, std::int32_t rows) {
  std::size_t at = 0;
  for (std::int32_t row = 0; row < rows && at + 2 <= weights.size(); ++row) {
    const auto count = static_cast<std::size_t>(static_cast<unsigned char>(weights[at]) << 8 |
                                                static_cast<unsigned char>(weights[at + 1]));
    at += 2 + 6 * count;
  }
  return std::min(at, weights.size());
}

}  // namespace

void ReadPointTable(TAssembly& a, TBodyText& body) {
  SkipComments(a, false);
  ReadRows<TPointRows>(a, body);
  a.Dump.Require("\r\n\r\n", "the two empty lines after the point table");
}

void ReadWeightTable(TAssembly& a, TBodyText& body) {
  if (!a.Dump.Take("WEIGHTS ")) return;
  body.HasWeights = true;
  const std::int32_t count = RequiredInt32(a, "the weight table's point count");
  a.Dump.Require(";\r\n", "\";\" after the weight table's point count");
  ReadRows<TWeightRows>(a, body);
  body.WeightsOfCount = BytesOfWeightRows(body.Weights.Bytes(), std::max(body.WeightCount, 0));
  if (count != body.WeightRows || count != body.PointRows) {
    a.Dump.Error("the weight table says " + std::to_string(count) + " points and has " +
                 std::to_string(body.WeightRows) + " rows for " + std::to_string(body.PointRows) + " points");
  }
  a.Dump.Require("\r\n\r\n", "the two empty lines after the weight table");
}

void ReadPartTable(TAssembly& a, TBodyText& body) {
  while (a.Dump.AtLineStart() && a.Dump.Peek("//") && !a.Dump.Peek("//parts = ")) a.Dump.SkipLine();
  a.Dump.Require("//parts = ", "the part table (//parts = n)");
  const std::int32_t count = RequiredInt32(a, "the number of part entries");
  a.Dump.Require("\r\n", "the end of the line");
  body.Material = -1;  // entries of material -1 first have no material line
  ReadRows<TEntryRows>(a, body);
  if (count != static_cast<std::int32_t>(body.Entries.size())) {
    a.Dump.Error("the part table says " + std::to_string(count) + " entries and has " +
                 std::to_string(body.Entries.size()));
  }
  a.Dump.Require("\r\n", "the empty line after the part table");
}

}  // namespace tessel
