// tessel: dumps X2 BOB model files as commented text.
#include "decoders/point_merge.h"

#include <algorithm>
#include <random>

#include "io/text_pieces.h"

namespace tessel {

namespace {

// The slot table is a power of two at least twice the number of points,
// so that it is never more than half full.
std::size_t SlotCount(std::size_t point_count) {
  std::size_t count = 16;
  while (count < 2 * point_count) count *= 2;
  return count;
}

// A key drawn once per run. The hash of a position depends on it, so that
// no file can be made whose positions crowd one stretch of the table and
// turn the merge quadratic; which points merge does not depend on it.
std::uint64_t RunKey() {
  static const std::uint64_t key = [] {
    std::random_device device;
    return std::uint64_t{device()} << 32 ^ device();
  }();
  return key;
}

// A bijective mix of 64 bits, so that each coordinate is spread over all
// bits before the next one is added.
std::uint64_t Mix(std::uint64_t h) {
  h ^= h >> 30;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 27;
  h *= 0x94D049BB133111EBULL;
  h ^= h >> 31;
  return h;
}

std::uint64_t PositionHash(const std::int32_t (&position)[3]) {
  std::uint64_t h = RunKey();
  for (const std::int32_t c : position) h = Mix(h ^ static_cast<std::uint32_t>(c));
  return h;
}

}  // namespace

TPositionMap::TPositionMap(const TPoint& points, std::size_t point_count)
    : points_(points), slots_(SlotCount(point_count)), mask_(slots_.size() - 1) {
  for (std::size_t i = 0; i < kAhead && i < points_.Points.size(); ++i) LookAhead(i);
}

TPositionMap::TKey TPositionMap::KeyOf(std::size_t i) const {
  const TIPoint& p = points_.Points[i];
  TKey key{{points_.Value(p, 0), points_.Value(p, 1), points_.Value(p, 2)}, 0};
  key.slot = PositionHash(key.position) & mask_;
  return key;
}

void TPositionMap::LookAhead(std::size_t i) {
  TKey& key = ahead_[i % kAhead];
  key = KeyOf(i);
  PrefetchMemory(&slots_[key.slot]);
}

std::int32_t TPositionMap::FindOrAdd(std::size_t i, std::int32_t next_index) {
  const TKey key = ahead_[i % kAhead];
  if (i + kAhead < points_.Points.size()) LookAhead(i + kAhead);
  for (std::size_t slot = key.slot;; slot = (slot + 1) & mask_) {
    TSlot& s = slots_[slot];
    if (s.merged < 0) {
      s.merged = next_index;
      for (int j = 0; j < 3; ++j) s.position[j] = key.position[j];
      return -1;
    }
    if (s.position[0] == key.position[0] && s.position[1] == key.position[1] && s.position[2] == key.position[2]) {
      return s.merged;
    }
  }
}

std::int32_t FindSamePoint(TPositionMap& merged_so_far, std::size_t i, std::int32_t merged_count) {
  return merged_so_far.FindOrAdd(i, merged_count);
}

namespace {

// ---- the merge in shards, for bodies of many points -------------------------
//
// Points of the same position have the same hash: its top bits put each
// position into one of kShards shards, and the shards are searched for
// repeated positions on the workers at the same time. Each point then
// knows the first point of its position, and one pass in order numbers the
// merged points exactly as the merge point by point does.

constexpr int kShardBits = 6;
constexpr std::size_t kShards = std::size_t{1} << kShardBits;

std::size_t ShardOf(std::uint64_t hash) { return static_cast<std::size_t>(hash >> (64 - kShardBits)); }

struct TPosition {
  std::int32_t value[3];
  bool operator==(const TPosition&) const = default;
};

TPosition PositionOf(std::size_t i) {
  const TIPoint& p = BodyPoints.Points[i];
  return {{BodyPoints.Value(p, 0), BodyPoints.Value(p, 1), BodyPoints.Value(p, 2)}};
}

// The hash of every point's position, a piece of points per task.
std::vector<std::uint64_t> PositionHashes(std::size_t n) {
  std::vector<std::uint64_t> hashes(n);
  const std::size_t rows = PieceRows();
  RunOnWorkers((n + rows - 1) / rows, [&hashes, n, rows](std::size_t piece) {
    for (std::size_t i = piece * rows; i < std::min(n, (piece + 1) * rows); ++i) {
      hashes[i] = PositionHash(PositionOf(i).value);
    }
  });
  return hashes;
}

// The points of each shard, in order: shard k holds order[start[k]] to
// order[start[k + 1] - 1].
struct TShards {
  std::vector<std::uint32_t> order;
  std::size_t start[kShards + 1] = {};
};

TShards SortIntoShards(const std::vector<std::uint64_t>& hashes) {
  TShards shards;
  for (const std::uint64_t hash : hashes) ++shards.start[ShardOf(hash) + 1];
  for (std::size_t k = 0; k < kShards; ++k) shards.start[k + 1] += shards.start[k];
  std::size_t next[kShards];
  std::copy(shards.start, shards.start + kShards, next);
  shards.order.resize(hashes.size());
  for (std::size_t i = 0; i < hashes.size(); ++i) shards.order[next[ShardOf(hashes[i])]++] = static_cast<std::uint32_t>(i);
  return shards;
}

// For each point of shard k, the first point of its position, into first.
void FindFirstPoints(const TShards& shards, std::size_t k, const std::vector<std::uint64_t>& hashes,
                     TIndex& first) {
  struct TSlot {
    std::int32_t first = -1;  // -1: empty
    TPosition position{};
  };
  const std::size_t begin = shards.start[k];
  const std::size_t end = shards.start[k + 1];
  std::vector<TSlot> slots(SlotCount(end - begin));
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = begin; at < end; ++at) {
    const std::uint32_t i = shards.order[at];
    const TPosition position = PositionOf(i);
    for (std::size_t slot = hashes[i] & mask;; slot = (slot + 1) & mask) {
      TSlot& s = slots[slot];
      if (s.first < 0) {
        s = {static_cast<std::int32_t>(i), position};
        first[i] = s.first;
        break;
      }
      if (s.position == position) {
        first[i] = s.first;
        break;
      }
    }
  }
}

void MergeInShards(std::size_t n) {
  const std::vector<std::uint64_t> hashes = PositionHashes(n);
  const TShards shards = SortIntoShards(hashes);
  PointMap.assign(n, 0);
  RunOnWorkers(kShards, [&](std::size_t k) { FindFirstPoints(shards, k, hashes, PointMap); });
  // PointMap holds each point's first point; in order, each becomes the
  // merged index of that first point, known by then.
  for (std::size_t i = 0; i < n; ++i) {
    const auto first = static_cast<std::size_t>(PointMap[i]);
    if (first != i) {
      PointMap[i] = PointMap[first];
      continue;
    }
    PointMap[i] = static_cast<std::int32_t>(MergedPoints.Points.size());
    MergedPoints.Points.push_back(static_cast<std::int32_t>(i));
  }
}

}  // namespace

void MergePoints() {
  const std::size_t n = BodyPoints.Points.size();
  MergedPoints.Points.clear();
  if (n == 0) {
    PointMap.clear();
    return;
  }
  MergedPoints.Points.reserve(n);
  if (n > PieceRows() && DumpWorkers() != nullptr) {
    MergeInShards(n);
    return;
  }
  PointMap.assign(n, 0);
  TPositionMap merged_so_far(BodyPoints, n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto merged_count = static_cast<std::int32_t>(MergedPoints.Points.size());
    const std::int32_t same = FindSamePoint(merged_so_far, i, merged_count);
    if (same >= 0) {
      PointMap[i] = same;
      continue;
    }
    MergedPoints.Points.push_back(static_cast<std::int32_t>(i));
    PointMap[i] = merged_count;
  }
}

}  // namespace tessel
