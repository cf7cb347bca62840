// tessel: dumps X2 BOB model files as commented text.
// The converted point, weight and part tables back to POIN, WEIG and PART
// records: the tables are read in the order they stand, then the points
// are laid out for the entries' corners.

#include "assembler/converted_body.h"

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "assembler/raw_values.h"
#include "config/config_values.h"

namespace tessel {

namespace {

// Only tag 25 is needed: x, y, z, the corner pair, one value between, L.
constexpr std::uint16_t kPointTag = 25;

using TPosition = std::array<std::int64_t, 3>;  // as printed: times F, rounded

// A corner of an entry as the converted row shows it: the merged point,
// the corner pair's raw values, and for the first corner L.
struct TCorner {
  std::int32_t Merged = 0;
  std::int32_t U = 0;
  std::int32_t V = 0;
  std::optional<std::int32_t> Last;
};

struct TEntryText {
  std::int32_t Material = 0;
  std::array<TCorner, 3> Corners;
};

// What the three tables hold.
struct TTablesText {
  std::vector<TPosition> Positions;
  bool HasWeights = false;
  TModelBytes WeightRows;                 // each merged row's weights, as WEIG writes them
  std::vector<std::size_t> WeightStarts;  // where each row's weights begin in WeightRows
  std::vector<TEntryText> Entries;
  std::size_t EntriesAt = 0;  // where the part table begins, for errors of the layout
};

// Mixes 32-bit values into a hash for the layout's keys.
std::size_t MixedHash(std::initializer_list<std::uint64_t> values) {
  std::uint64_t h = 0x9E3779B97F4A7C15ULL;
  for (const std::uint64_t v : values) {
    h ^= v + 0x9E3779B97F4A7C15ULL + (h << 6) + (h >> 2);
    h *= 0xBF58476D1CE4E5B9ULL;
  }
  return static_cast<std::size_t>(h ^ (h >> 31));
}

// The raws of a table's numbers in fixed digits, times one constant.
class TFixedRaws {
 public:
  TFixedRaws(double scale, std::string_view name) : scale_(scale), name_(name) {}
  // The raw of the number at the cursor up to "; ", which is taken too.
  std::optional<std::int32_t> Take(TAssembly& a) {
    const std::optional<std::int32_t> raw = TakeFixedRaw(a, "; ", scale_, name_);
    if (!raw) return std::nullopt;
    a.Dump.Take("; ");
    return raw;
  }

 private:
  double scale_;
  std::string_view name_;
};

bool Int64Field(TAssembly& a, std::int64_t& value, std::string_view what) {
  const std::optional<std::int64_t> number = a.Dump.TakeInt();
  if (!number) {
    a.Dump.Error("expected " + std::string(what));
    return false;
  }
  value = *number;
  return FieldEnd(a, what);
}

// ---- the point table: "X; Y; Z; // i", then the end row --------------------

constexpr std::string_view kPointsEnd = "-1; -1; -1; // End of POIN.\r\n";

void ReadPositions(TAssembly& a, TTablesText& text) {
  SkipComments(a, false);
  while (!a.Dump.AtEnd() && !a.Dump.Peek(kPointsEnd) && !a.Dump.Peek("\r\n")) {
    const TRowCheck row(a);
    TPosition position{};
    if (!Int64Field(a, position[0], "the point's x") || !Int64Field(a, position[1], "the point's y") ||
        !Int64Field(a, position[2], "the point's z") || !RowEnd(a, static_cast<std::int32_t>(text.Positions.size()))) {
      a.Dump.SkipLine();
    }
    if (row.Counts(a)) text.Positions.push_back(position);
    SkipComments(a, false);
  }
  a.Dump.Require(kPointsEnd, "the point table's end row (" + std::string(kPointsEnd.substr(0, kPointsEnd.size() - 2)) + ")");
  a.Dump.Require("\r\n\r\n", "the two empty lines after the point table");
}

// ---- the weight table: "bone; weight; ... -1; // i", then "-1;" ------------

void ReadWeightRow(TAssembly& a, TTablesText& text, TFixedRaws& weights) {
  TModelBytes& row = text.WeightRows;  // written as read: after an error no model is written
  const std::size_t count_at = row.Bytes().size();
  row.Word(0);  // the count, once the weights are counted
  std::uint16_t count = 0;
  while (!a.Dump.Take("-1; ")) {
    std::uint16_t bone = 0;
    std::optional<std::int32_t> weight;
    if (!a.Dump.Word(bone, "a bone number, or the row's end (-1; )") ||
        !a.Dump.Expect("; ", "\"; \" after the bone number") || !(weight = weights.Take(a))) {
      return a.Dump.SkipLine();
    }
    if (count == 0xFFFF) a.Dump.Error("a point of more than 65535 weights cannot be written");
    ++count;
    row.Word(bone);
    row.Long(*weight);
  }
  row.PutWord(count_at, count);
  if (!RowEnd(a, static_cast<std::int32_t>(text.WeightStarts.size() - 1))) return a.Dump.SkipLine();
}

void ReadWeights(TAssembly& a, TTablesText& text) {
  if (!a.Dump.Take("WEIGHTS ")) return;
  text.HasWeights = true;
  std::int32_t count = 0;
  if (!a.Dump.Int32(count, "the weight table's point count")) throw TStructureLost();
  a.Dump.Require(";\r\n", "\";\" after the weight table's point count");
  TFixedRaws weights(a.Config.Const('W').Value, "W");
  while (!a.Dump.AtEnd() && !a.Dump.Peek("-1;\r\n") && !a.Dump.Peek("\r\n")) {
    const TRowCheck row(a);
    text.WeightStarts.push_back(text.WeightRows.Bytes().size());
    ReadWeightRow(a, text, weights);
    if (!row.Counts(a)) text.WeightStarts.pop_back();
  }
  text.WeightStarts.push_back(text.WeightRows.Bytes().size());
  const std::size_t rows = text.WeightStarts.size() - 1;
  if (static_cast<std::size_t>(count) != rows || rows != text.Positions.size()) {
    a.Dump.Error("the weight table says " + std::to_string(count) + " points and has " + std::to_string(rows) +
                 " rows for " + std::to_string(text.Positions.size()) + " points");
  }
  a.Dump.Require("-1;\r\n", "the weight table's end row (-1;)");
  a.Dump.Require("\r\n\r\n", "the two empty lines after the weight table");
}

// ---- the part table -----------------------------------------------------------

constexpr std::string_view kPartsEnd = "-99; 00000000000010000001;\r\n-99; 0000000000000000; /Mark end of body\r\n";

// The kind column and L: -25 and L (not 0), -9 (L is 0), -17 and L where
// the model declares no materials.
bool ReadKind(TAssembly& a, std::int32_t material_count, TCorner& first, bool& pairs) {
  const std::size_t at = a.Dump.Position();
  std::int32_t last = 0;
  pairs = true;
  if (a.Dump.Take("-9; ")) {
    first.Last = 0;
  } else if (a.Dump.Take("-25; ")) {
    if (!Field(a, last, "L")) return false;
    if (last == 0) a.Dump.ErrorAt(at, "an entry of L 0 is of kind -9, not -25");
    first.Last = last;
  } else if (a.Dump.Take("-17; ")) {
    if (!Field(a, last, "L")) return false;
    first.Last = last;
    pairs = false;
  } else {
    a.Dump.Error("expected the entry's kind (-25; L; , -9; or -17; L; )");
    return false;
  }
  if (!pairs != (material_count == 0)) {
    a.Dump.ErrorAt(at, material_count == 0 ? "a model without materials has entries of kind -17 only"
                                           : "kind -17 is for a model without materials");
  }
  return true;
}

// A corner pair: "u; v;  ".
bool ReadCornerPair(TAssembly& a, TFixedRaws& corners, TCorner& corner) {
  const std::optional<std::int32_t> u = corners.Take(a);
  const std::optional<std::int32_t> v = u ? corners.Take(a) : std::nullopt;
  if (!v || !a.Dump.Expect(" ", "the blank after a corner pair")) return false;
  corner.U = *u;
  corner.V = *v;
  return true;
}

bool ReadEntryRow(TAssembly& a, std::int32_t material_count, TFixedRaws& corners, TEntryText& entry) {
  bool pairs = true;
  if (!Field(a, entry.Material, "the entry's material")) return false;
  for (TCorner& corner : entry.Corners) {
    if (!Field(a, corner.Merged, "a merged point index of the entry")) return false;
  }
  if (!ReadKind(a, material_count, entry.Corners[0], pairs)) return false;
  for (TCorner& corner : entry.Corners) {
    if (pairs && !ReadCornerPair(a, corners, corner)) return false;
  }
  return true;
}

void ReadEntries(TAssembly& a, std::int32_t material_count, TTablesText& text) {
  while (a.Dump.AtLineStart() && a.Dump.Peek("//") && !a.Dump.Peek("//parts = ")) a.Dump.SkipLine();
  text.EntriesAt = a.Dump.Position();
  a.Dump.Require("//parts = ", "the part table (//parts = n)");
  std::int32_t count = 0;
  if (!a.Dump.Int32(count, "the number of part entries")) throw TStructureLost();
  a.Dump.Require("\r\n", "the end of the line");
  TFixedRaws corners(a.Config.Const('C').Value, "C");
  while (!a.Dump.AtEnd() && !a.Dump.Peek(kPartsEnd) && !a.Dump.Peek("\r\n")) {
    if (a.Dump.Peek("//")) {
      a.Dump.SkipLine();
      continue;
    }
    const TRowCheck row(a);
    TEntryText entry;
    if (!ReadEntryRow(a, material_count, corners, entry) ||
        !RowEnd(a, static_cast<std::int32_t>(text.Entries.size()))) {
      a.Dump.SkipLine();
    }
    if (row.Counts(a)) text.Entries.push_back(entry);
  }
  if (static_cast<std::size_t>(count) != text.Entries.size()) {
    a.Dump.Error("the part table says " + std::to_string(count) + " entries and has " +
                 std::to_string(text.Entries.size()));
  }
  a.Dump.Require(kPartsEnd, "the part table's two end rows (-99; ...)");
  a.Dump.Require("\r\n", "the empty line after the part table");
}

// ---- the layout ---------------------------------------------------------------------

struct TLaidPoint {
  std::array<std::int32_t, 3> Position{};
  std::int32_t Merged = 0;
  std::int32_t U = 0;
  std::int32_t V = 0;
  std::int32_t Last = 0;
  bool PairSet = false;
  bool LastSet = false;
};

// The raw position of each merged row: the k-th row that prints one
// position takes the k-th raw triple of the positions that print so, so
// that no two rows merge on the way back.
class TPositionRaws {
 public:
  explicit TPositionRaws(double f) : f_(f) {}
  std::optional<std::array<std::int32_t, 3>> Next(const TPosition& printed) {
    std::int64_t k = seen_[printed]++;
    std::array<std::int32_t, 3> raw{};
    for (std::size_t j = 0; j < 3; ++j) {
      const TRawRange range = RawRangeForRounded(printed[j], f_);
      const std::int64_t size = range.Size();
      if (size == 0) return std::nullopt;
      const std::optional<std::int32_t> value = NthRaw(range, j < 2 ? k % size : k);
      if (!value) return std::nullopt;
      raw[j] = *value;
      k /= size;
    }
    return raw;
  }

 private:
  struct TPositionHash {
    std::size_t operator()(const TPosition& p) const {
      return MixedHash({static_cast<std::uint64_t>(p[0]), static_cast<std::uint64_t>(p[1]), static_cast<std::uint64_t>(p[2])});
    }
  };
  double f_;
  std::unordered_map<TPosition, std::int64_t, TPositionHash> seen_;
};

struct TPairKey {
  std::int32_t Merged, U, V;
  bool operator==(const TPairKey&) const = default;
};

struct TLastKey {
  TPairKey Pair;
  std::int32_t Last;
  bool operator==(const TLastKey&) const = default;
};

std::uint64_t Bits(std::int32_t value) { return static_cast<std::uint32_t>(value); }

struct TPairHash {
  std::size_t operator()(const TPairKey& k) const { return MixedHash({Bits(k.Merged), Bits(k.U), Bits(k.V)}); }
  std::size_t operator()(const TLastKey& k) const {
    return MixedHash({Bits(k.Pair.Merged), Bits(k.Pair.U), Bits(k.Pair.V), Bits(k.Last)});
  }
};

// Finds or lays out the point of each corner: a point of the corner's
// merged row with its pair (and L, for the first corner).
class TPointLayout {
 public:
  std::vector<TLaidPoint> Points;

  std::int32_t PointOf(const TCorner& c) {
    const std::int32_t rows = static_cast<std::int32_t>(merged_rows_);
    if (c.Merged < 0 || c.Merged >= rows) return c.Merged;  // names no point: the index as read
    const TPairKey key{c.Merged, c.U, c.V};
    if (c.Last) {
      if (const auto it = with_last_.find(TLastKey{key, *c.Last}); it != with_last_.end()) return it->second;
    }
    if (const auto it = with_pair_.find(key); it != with_pair_.end()) {
      TLaidPoint& p = Points[static_cast<std::size_t>(it->second)];
      if (!c.Last) return it->second;
      if (!p.LastSet) return Fix(it->second, c);
    }
    const std::size_t row = static_cast<std::size_t>(c.Merged);
    if (!Points[row].PairSet) return Fix(c.Merged, c);
    TLaidPoint extra = Points[row];
    extra.PairSet = extra.LastSet = false;
    Points.push_back(extra);
    return Fix(static_cast<std::int32_t>(Points.size() - 1), c);
  }

  void SetMergedRows(std::size_t rows) { merged_rows_ = rows; }

 private:
  std::int32_t Fix(std::int32_t index, const TCorner& c) {
    TLaidPoint& p = Points[static_cast<std::size_t>(index)];
    const TPairKey key{c.Merged, c.U, c.V};
    if (!p.PairSet) {
      p.PairSet = true;
      p.U = c.U;
      p.V = c.V;
      with_pair_.try_emplace(key, index);
    }
    if (c.Last && !p.LastSet) {
      p.LastSet = true;
      p.Last = *c.Last;
      with_last_.try_emplace(TLastKey{key, *c.Last}, index);
    }
    return index;
  }

  std::size_t merged_rows_ = 0;
  std::unordered_map<TPairKey, std::int32_t, TPairHash> with_pair_;
  std::unordered_map<TLastKey, std::int32_t, TPairHash> with_last_;
};

void LayOutPositions(TAssembly& a, const TTablesText& text, TPointLayout& layout) {
  TPositionRaws raws(a.Config.Const('F').Value);
  for (std::size_t i = 0; i < text.Positions.size(); ++i) {
    const std::optional<std::array<std::int32_t, 3>> raw = raws.Next(text.Positions[i]);
    if (!raw) {
      a.Dump.Error("point " + std::to_string(i) + ": no 32-bit position times F rounds to it (or every one that " +
                   "does stands on a row before it)");
    }
    TLaidPoint point;
    point.Position = raw.value_or(std::array<std::int32_t, 3>{});
    point.Merged = static_cast<std::int32_t>(i);
    layout.Points.push_back(point);
  }
  layout.SetMergedRows(text.Positions.size());
}

void LayOutEntries(TAssembly& a, const TTablesText& text, TPointLayout& layout, TBodyTables& tables) {
  for (const TEntryText& entry : text.Entries) {
    TEntryRow row{entry.Material, 0, 0, 0, 0};
    for (std::size_t k = 0; k < 3; ++k) row[k + 1] = layout.PointOf(entry.Corners[k]);
    tables.Entries.push_back(row);
  }
  const std::int64_t laid = static_cast<std::int64_t>(layout.Points.size());
  for (std::size_t i = 0; i < text.Entries.size(); ++i) {
    for (const TCorner& c : text.Entries[i].Corners) {
      if (c.Merged >= static_cast<std::int64_t>(text.Positions.size()) && c.Merged < laid) {
        a.Dump.ErrorAt(text.EntriesAt, "part entry " + std::to_string(i) + " names point " + std::to_string(c.Merged) +
                                           ", beyond the point table, which the points laid out reach");
      }
    }
  }
}

void WriteLaidPoints(const TTablesText& text, const TPointLayout& layout, TBodyTables& tables) {
  tables.PointRows = static_cast<std::int32_t>(layout.Points.size());
  tables.HasWeights = text.HasWeights;
  for (const TLaidPoint& p : layout.Points) {
    TModelBytes& points = tables.Points;
    points.Word(kPointTag);
    for (const std::int32_t value : {p.Position[0], p.Position[1], p.Position[2], p.U, p.V, 0, p.Last}) {
      points.Long(value);
    }
    const std::size_t row = static_cast<std::size_t>(p.Merged);
    if (!text.HasWeights) continue;
    ++tables.WeightRows;
    if (row + 1 < text.WeightStarts.size()) {
      const std::size_t begin = text.WeightStarts[row];
      tables.Weights.Bytes().append(text.WeightRows.Bytes(), begin, text.WeightStarts[row + 1] - begin);
    } else {
      tables.Weights.Word(0);  // a row the table lacks (an error already)
    }
  }
}

}  // namespace

void AssembleConvertedTables(TAssembly& a, std::int32_t material_count, TBodyTables& tables) {
  TTablesText text;
  ReadPositions(a, text);
  ReadWeights(a, text);
  ReadEntries(a, material_count, text);
  TPointLayout layout;
  LayOutPositions(a, text, layout);
  LayOutEntries(a, text, layout, tables);
  WriteLaidPoints(text, layout, tables);
}

}  // namespace tessel
