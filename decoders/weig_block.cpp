// tessel: dumps X2 BOB model files as commented text.
// The WEIG block: bone weights of the body's points, read into its BodyPoints.

#include <algorithm>
#include <limits>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "decoders/exact_lines.h"
#include "decoders/table_records.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

namespace {

// A weight entry: bone number (16 bits) and weight (32 bits).
constexpr std::int64_t kWeightEntryBytes = 2 + 4;

// Weight tables index their entries with 32 bits.
constexpr std::size_t kMostWeights = std::numeric_limits<std::uint32_t>::max();

// The most weight entries the bytes left in the input can hold.
std::size_t EntriesLeft(TInStream& in) {
  return TableSize(in, std::numeric_limits<std::int32_t>::max(), kWeightEntryBytes);
}

// Decodes the count weight entries at bytes into entry. Every entry the
// block keeps is decoded here, from the window or from a buffer of its own.
void DecodeWeights(TWeight* entry, const std::uint8_t* bytes, std::size_t count) {
  for (std::size_t j = 0; j < count; ++j, bytes += kWeightEntryBytes) {
    entry[j] = {static_cast<std::uint16_t>(bytes[0] << 8 | bytes[1]), BigEndianLong(bytes + 2)};
  }
}

// The count weight entries at bytes, onto the end of the table, which can
// come to most entries at the largest.
void AppendWeights(std::vector<TWeight>& weights, const std::uint8_t* bytes, std::size_t count, std::size_t most) {
  const std::size_t start = weights.size();
  ReserveFor(weights, start + count, most);
  weights.resize(start + count);
  DecodeWeights(weights.data() + start, bytes, count);
}

// Reads the count weight entries at the position: each run of them that the
// window holds whole, and an entry across the window's edge gathered into a
// buffer of its own, goes to take as (bytes, entries). Reading stops at the
// end of the input; an entry cut short there is not handed on.
template <typename TTake>
void ReadEntryRuns(TDecoder& d, std::int32_t count, TTake&& take) {
  std::int32_t j = 0;
  while (j < count && !InputEnded(d)) {
    const std::span<const std::uint8_t> window = d.In.Window();
    const auto whole = static_cast<std::int32_t>(
        std::min<std::int64_t>(count - j, static_cast<std::int64_t>(window.size()) / kWeightEntryBytes));
    if (whole > 0) {
      take(window.data(), static_cast<std::size_t>(whole));
      d.In.Skip(static_cast<std::int32_t>(whole * kWeightEntryBytes));
      j += whole;
      continue;
    }
    std::uint8_t entry[kWeightEntryBytes];
    d.In.ReadExactly(entry, kWeightEntryBytes);
    if (d.In.PastEnd()) break;
    take(entry, std::size_t{1});
    ++j;
  }
}

// Reads the entries of a point the point table does not hold, or that
// 32-bit indices cannot reach; they are dropped.
void SkipPointWeights(TDecoder& d, std::int32_t weight_count) {
  ReadEntryRuns(d, weight_count, [](const std::uint8_t*, std::size_t) {});
}

// Replaces the weights of point p with the entries that follow, read up to
// the count; an entry cut short by the end of the input is not kept.
void ReadPointWeights(TDecoder& d, TPoint& points, TIPoint& p, std::int32_t weight_count) {
  std::vector<TWeight>& weights = points.Weights;
  if (weights.size() + weight_count > kMostWeights) {
    SkipPointWeights(d, weight_count);
    return;
  }
  const std::size_t start = weights.size();
  const std::size_t most = start + EntriesLeft(d.In);
  ReadEntryRuns(d, weight_count,
                [&](const std::uint8_t* bytes, std::size_t count) { AppendWeights(weights, bytes, count, most); });
  p.WeightStart = static_cast<std::uint32_t>(start);
  p.WeightCount = static_cast<std::uint16_t>(weights.size() - start);
}

// How many of the points_left points at p the window holds whole with
// their entries, and how many entries they have, while the table's entries
// from first on stay within 32-bit indices: counted first, so that the
// table grows once per window, not once per point.
struct TWholeWeights {
  std::int32_t points = 0;
  std::size_t entries = 0;
};
TWholeWeights CountWholeWeights(const std::uint8_t* p, const std::uint8_t* end, std::int32_t points_left,
                                std::size_t first) {
  TWholeWeights whole;
  while (whole.points < points_left && end - p >= 2) {
    const std::int32_t weight_count = p[0] << 8 | p[1];
    if (end - p < 2 + kWeightEntryBytes * weight_count || first + whole.entries + weight_count > kMostWeights) break;
    whole.entries += static_cast<std::size_t>(weight_count);
    ++whole.points;
    p += 2 + kWeightEntryBytes * weight_count;
  }
  return whole;
}

// The weights of the points from number k on that the input's window
// holds whole, decoded straight from it; returns the number after the last
// point read. A point across the window's edge, one the point table does
// not hold and one beyond 32-bit indices are left to ReadPointWeights.
std::int32_t ReadWholeWeights(TInStream& in, TPoint& points, std::int32_t k, std::int32_t point_count) {
  const std::span<const std::uint8_t> window = in.Window();
  const std::uint8_t* p = window.data();
  std::vector<TWeight>& weights = points.Weights;
  const auto last = static_cast<std::int32_t>(std::min<std::int64_t>(point_count, static_cast<std::int64_t>(points.Points.size())));
  std::size_t start = weights.size();
  const TWholeWeights whole = CountWholeWeights(p, p + window.size(), std::max(last - k, 0), start);
  if (whole.points == 0) return k;
  ReserveFor(weights, start + whole.entries, start + EntriesLeft(in));
  weights.resize(start + whole.entries);
  TIPoint* const records = points.Points.data();
  for (std::int32_t n = 0; n < whole.points; ++n) {
    const std::int32_t weight_count = p[0] << 8 | p[1];
    DecodeWeights(weights.data() + start, p + 2, static_cast<std::size_t>(weight_count));
    TIPoint& point = records[k++];
    point.WeightStart = static_cast<std::uint32_t>(start);
    point.WeightCount = static_cast<std::uint16_t>(weight_count);
    start += static_cast<std::size_t>(weight_count);
    p += 2 + kWeightEntryBytes * weight_count;
  }
  in.Skip(static_cast<std::int32_t>(p - window.data()));
  return k;
}

// Reads the weights of point_count points into the point table; returns
// the offset of the first entry without its point, -1 if there is none.
std::int64_t ReadWeights(TDecoder& d, TPoint& points, std::int32_t point_count) {
  std::int64_t dropped = -1;
  for (std::int32_t k = 0; k < point_count && !InputEnded(d); ++k) {
    k = ReadWholeWeights(d.In, points, k, point_count);
    if (k == point_count) break;
    const std::int32_t weight_count = ReadWord(d.In);
    if (static_cast<std::size_t>(k) < points.Points.size()) {
      ReadPointWeights(d, points, points.Points[k], weight_count);
    } else {
      if (dropped < 0) dropped = OffsetOfLast(d.In, 2);
      SkipPointWeights(d, weight_count);
    }
  }
  return dropped;
}

// Moves past the weights of count points at the position when the input
// holds them all whole, finding them by their counts alone; returns how
// many entries they have, or -1 when it does not (the position is
// anywhere then), and noting in marks where the batches of their rows
// begin.
std::int64_t WalkWeights(TDecoder& d, std::int32_t count, std::vector<TRecordMark>& marks) {
  const std::int64_t start = d.In.Position();
  const auto points = static_cast<std::size_t>(std::max(count, 0));
  if (!MarkRecords(d.In, points, d.Tables.PieceRows(), kRecordBatchBytes,
                   [](std::int32_t entries) { return WeightRecordBytes(entries); }, marks)) return -1;
  return (d.In.Position() - start - 2 * static_cast<std::int64_t>(points)) / kWeightEntryBytes;
}

// Moves past the weights of count points at the position; returns whether
// the input holds them all whole.
bool PassWeights(TInStream& in, std::int32_t count) {
  const auto points = static_cast<std::size_t>(std::max(count, 0));
  return PassRecords(in, points, std::numeric_limits<std::size_t>::max(), WeightRecordBytes) == points;
}

// The first WEIG block of a body whose tables may stay in the input, and
// that has no weights yet, is only walked, when the weights of all its
// points stand whole in the input: the rows of the points it covers (as
// many as the point table has, wherever that stands) come from the input
// then, and entries beyond the point table are dropped as when they are
// read. Returns whether it was, with the offset of the first dropped entry
// (-1: none); else the position stays, and the block is read.
bool LeaveWeightsInInput(TDecoder& d, TBodyModel& body, std::int32_t point_count, std::int64_t& dropped) {
  TInputTables& input = body.Input;
  const TPoint& points = body.BodyPoints;
  if (!input.Allowed || input.WeightsInInput() || !points.Weights.empty() || d.In.PastEnd()) return false;
  const std::int64_t at = d.In.Position();
  const std::size_t rows = input.PointsInInput() ? input.PointCount() : points.Points.size();
  const auto covered =
      static_cast<std::int32_t>(std::clamp<std::int64_t>(point_count, 0, static_cast<std::int64_t>(rows)));
  const std::int64_t entries = WalkWeights(d, covered, input.WeightMarks);
  dropped = point_count > covered ? d.In.Position() : -1;
  if (entries < 0 || static_cast<std::uint64_t>(entries) > kMostWeights ||
      (dropped >= 0 && !PassWeights(d.In, point_count - covered))) {
    input.WeightMarks = {};
    d.In.Seek(at);
    return false;
  }
  return true;
}

}  // namespace

void ReadWEIG(TDecoder& d, TBodyModel& body) {
  TPoint& points = body.BodyPoints;
  points.HasWeights = 1;
  body.MergedPoints.HasWeights = 1;
  const std::int32_t point_count = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@WEIG", {point_count});
  std::int64_t dropped = -1;  // the offset of the first entry without its point
  if (!LeaveWeightsInInput(d, body, point_count, dropped)) {
    StorePointsFromInput(d, body);   // this block's weights go into the point table,
    StoreWeightsFromInput(d, body);  // over those of a block before
    dropped = ReadWeights(d, points, point_count);
  }
  CheckClosingTag(d, "/WEI");
  if (dropped >= 0) {
    WriteText(d.Out, MessageStart(d.Config, CP1251("//Warn: WEIG: весов больше, чем точек в POIN, лишние пропущены.\r\n"), dropped));
  }
}

void StoreWeightsFromInput(TDecoder& d, TBodyModel& body) {
  TInputTables& input = body.Input;
  if (!input.WeightsInInput()) return;
  if (input.WeightPoints() > 0) {
    const TRevisit revisit(d.In, input.WeightsAt());
    ReadWeights(d, body.BodyPoints, static_cast<std::int32_t>(input.WeightPoints()));
  }
  input.WeightMarks = {};
}

}  // namespace tessel
