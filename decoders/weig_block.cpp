// tessel: dumps X2 BOB model files as commented text.
// The WEIG block: bone weights of the body's points, read into its BodyPoints.

#include <algorithm>
#include <limits>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

namespace {

// A weight entry: bone number (16 bits) and weight (32 bits).
constexpr std::int64_t kWeightEntryBytes = 2 + 4;

TWeight ReadWeightEntry(TInStream& in) {
  TWeight entry;
  entry.Bone = static_cast<std::uint16_t>(ReadWord(in));
  entry.Weight = ReadLong(in);
  return entry;
}

// Reads the entries of a point the point table does not hold; they are
// dropped.
void SkipPointWeights(TDecoder& d, std::int32_t weight_count) {
  for (std::int32_t j = 0; j < weight_count && !InputEnded(d); ++j) ReadWeightEntry(d.In);
}

// The most weight entries the bytes left in the input can hold.
std::size_t EntriesLeft(TInStream& in) {
  return TableSize(in, std::numeric_limits<std::int32_t>::max(), kWeightEntryBytes);
}

// Replaces the weights of point p with the entries that follow, read up to
// the count; an entry cut short by the end of the input is not kept.
void ReadPointWeights(TDecoder& d, TPoint& points, TIPoint& p, std::int32_t weight_count) {
  std::vector<TWeight>& weights = points.Weights;
  if (weights.size() + weight_count > std::numeric_limits<std::uint32_t>::max()) {  // beyond 32-bit indices
    SkipPointWeights(d, weight_count);
    return;
  }
  const std::size_t start = weights.size();
  ReserveFor(weights, start + TableSize(d.In, weight_count, kWeightEntryBytes), start + EntriesLeft(d.In));
  for (std::int32_t j = 0; j < weight_count && !InputEnded(d); ++j) {
    const TWeight entry = ReadWeightEntry(d.In);
    if (d.In.PastEnd()) break;
    weights.push_back(entry);
  }
  p.WeightStart = static_cast<std::uint32_t>(start);
  p.WeightCount = static_cast<std::uint16_t>(weights.size() - start);
}

// The weights of the points from number k on that the input's window
// holds whole, read straight from it; returns the number after the last
// point read. A point across the window's edge and one the point table
// does not hold are left to the point-by-point reading.
std::int32_t ReadWholeWeights(TInStream& in, TPoint& points, std::int32_t k, std::int32_t point_count) {
  const std::span<const std::uint8_t> window = in.Window();
  const std::uint8_t* p = window.data();
  const std::uint8_t* const begin = p;
  const std::uint8_t* const end = p + window.size();
  std::vector<TWeight>& weights = points.Weights;
  const auto last = static_cast<std::int32_t>(std::min<std::int64_t>(point_count, static_cast<std::int64_t>(points.Points.size())));
  // The records stay where they are while weights grow: taken once, not
  // after every entry.
  TIPoint* const records = points.Points.data();
  const std::size_t most = std::numeric_limits<std::uint32_t>::max();  // for 32-bit indices
  const std::size_t entries_left = weights.size() + EntriesLeft(in);
  while (k < last && end - p >= 2) {
    const std::int32_t weight_count = p[0] << 8 | p[1];
    const std::size_t start = weights.size();
    if (end - p < 2 + kWeightEntryBytes * weight_count || start + weight_count > most) break;
    ReserveFor(weights, start + weight_count, entries_left);
    weights.resize(start + static_cast<std::size_t>(weight_count));
    TWeight* entry = weights.data() + start;
    p += 2;
    for (std::int32_t j = 0; j < weight_count; ++j, p += kWeightEntryBytes, ++entry) {
      *entry = {static_cast<std::uint16_t>(p[0] << 8 | p[1]), BigEndianLong(p + 2)};
    }
    TIPoint& point = records[k++];
    point.WeightStart = static_cast<std::uint32_t>(start);
    point.WeightCount = static_cast<std::uint16_t>(weight_count);
  }
  in.Skip(static_cast<std::int32_t>(p - begin));
  return k;
}

}  // namespace

void ReadWEIG(TDecoder& d, TBodyModel& body) {
  TPoint& points = body.BodyPoints;
  points.HasWeights = 1;
  body.MergedPoints.HasWeights = 1;
  const std::int32_t point_count = ReadLong(d.In);
  std::int64_t dropped = -1;  // the offset of the first entry without its point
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
  CheckClosingTag(d, "/WEI");
  if (dropped >= 0) {
    WriteText(d.Out, MessageStart(d.Config, CP1251("//Warn: WEIG: весов больше, чем точек в POIN, лишние пропущены.\r\n"), dropped));
  }
}

}  // namespace tessel
