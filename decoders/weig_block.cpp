// tessel: dumps X2 BOB model files as commented text.
// The WEIG block: bone weights of the body's points, read into BodyPoints.

#include <algorithm>
#include <limits>
#include <span>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"

namespace tessel {

namespace {

// A weight entry: bone number (16 bits) and weight (32 bits).
constexpr std::int64_t kWeightEntryBytes = 2 + 4;

// The most weight entries the bytes left in the input can hold.
std::size_t EntriesLeft(TInputCursor& in) {
  return TableSize(in, std::numeric_limits<std::int32_t>::max(), kWeightEntryBytes);
}

// Reads the weight list of a point, weight_count entries, in one piece:
// it replaces the weights of p, or is dropped when p is null or the table
// would pass 32-bit indices. An entry cut short by the end of the input is
// not kept.
void ReadPointWeights(TInputCursor& in, TIPoint* p, std::int32_t weight_count) {
  const std::span<const std::uint8_t> bytes = in.Bytes(kWeightEntryBytes * static_cast<std::size_t>(weight_count));
  std::vector<TWeight>& weights = BodyPoints.Weights;
  if (p == nullptr || weights.size() + weight_count > std::numeric_limits<std::uint32_t>::max()) return;
  const std::size_t start = weights.size();
  const std::size_t n = bytes.size() / kWeightEntryBytes;
  if (weights.capacity() - start < n) ReserveFor(weights, start + n, start + n + EntriesLeft(in));
  for (const std::uint8_t* b = bytes.data(); weights.size() < start + n; b += kWeightEntryBytes) {
    weights.push_back({static_cast<std::uint16_t>(BigEndianWord(b)), BigEndianLong(b + 2)});
  }
  p->WeightStart = static_cast<std::uint32_t>(start);
  p->WeightCount = static_cast<std::uint16_t>(n);
}

}  // namespace

void ReadWEIG(TInputCursor& in, TIOStream& out) {
  BodyPoints.HasWeights = 1;
  MergedPoints.HasWeights = 1;
  const std::int32_t point_count = in.ReadLong();
  bool dropped = false;
  for (std::int32_t k = 0; k < point_count && !InputEnded(in, out); ++k) {
    const std::int32_t weight_count = in.ReadWord();
    const bool held = static_cast<std::size_t>(k) < BodyPoints.Points.size();
    ReadPointWeights(in, held ? &BodyPoints.Points[static_cast<std::size_t>(k)] : nullptr, weight_count);
    dropped = dropped || !held;
  }
  CheckClosingTag(in, out, "/WEI");
  if (dropped) WriteText(out, CP1251("//Warn: WEIG: весов больше, чем точек в POIN, лишние пропущены.\r\n"));
}

}  // namespace tessel
