// tessel: dumps X2 BOB model files as commented text.
#include "decoders/point_merge.h"

#include <algorithm>
#include <memory>
#include <random>
#include <system_error>
#include <utility>

#include "io/table_writer.h"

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

std::uint64_t PositionHash(const TPosition& position) {
  std::uint64_t h = RunKey();
  for (const std::int32_t c : position.value) h = Mix(h ^ static_cast<std::uint32_t>(c));
  return h;
}

}  // namespace

TPosition PositionOf(const TPoint& points, const TIPoint& p) {
  return {{points.Value(p, 0), points.Value(p, 1), points.Value(p, 2)}};
}

TPositionMap::TPositionMap(const TPoint& points, std::size_t point_count)
    : points_(points), slots_(SlotCount(point_count)), mask_(slots_.size() - 1) {
  for (std::size_t i = 0; i < kAhead && i < points_.Points.size(); ++i) LookAhead(i);
}

TPositionMap::TKey TPositionMap::KeyOf(std::size_t i) const {
  TKey key{PositionOf(points_, points_.Points[i]), 0};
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
      s = {next_index, key.position};
      return -1;
    }
    if (s.position == key.position) return s.merged;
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

TPosition PositionOf(const TPoint& points, std::size_t i) { return PositionOf(points, points.Points[i]); }

// The shard of every point, from its position's hash. The tables of this
// merge are made without zeros, for the workers fill them anyway: so each
// page is first touched by the worker that fills it.
std::unique_ptr<std::uint8_t[]> PointShards(TTableWriter& tables, const TPoint& points, std::size_t n) {
  auto shard_of = LargeArray<std::uint8_t>(n);
  tables.RunOnPieces(n, [&shard_of, &points](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) shard_of[i] = static_cast<std::uint8_t>(ShardOf(PositionHash(PositionOf(points, i))));
  });
  return shard_of;
}

// The points of each shard, in order: shard k holds order[start[k]] to
// order[start[k + 1] - 1].
struct TShards {
  std::unique_ptr<std::uint32_t[]> order;
  std::size_t start[kShards + 1] = {};
};

TShards SortIntoShards(const std::uint8_t* shard_of, std::size_t n) {
  TShards shards;
  for (std::size_t i = 0; i < n; ++i) ++shards.start[shard_of[i] + 1];
  for (std::size_t k = 0; k < kShards; ++k) shards.start[k + 1] += shards.start[k];
  std::size_t next[kShards];
  std::copy(shards.start, shards.start + kShards, next);
  shards.order = LargeArray<std::uint32_t>(n);
  for (std::size_t i = 0; i < n; ++i) shards.order[next[shard_of[i]]++] = static_cast<std::uint32_t>(i);
  return shards;
}

// A shard's points lie all over the point table, and the slot of each
// depends on its position: the records of the points a little further on
// in the shard, and then their values, are loaded ahead, so that they are
// there when their turn comes.
constexpr std::size_t kPositionsAhead = 8;

void PrefetchPosition(const TPoint& points, const TShards& shards, std::size_t at, std::size_t end) {
  if (at + 2 * kPositionsAhead < end) PrefetchMemory(&points.Points[shards.order[at + 2 * kPositionsAhead]]);
  if (at + kPositionsAhead < end) {
    const TIPoint& p = points.Points[shards.order[at + kPositionsAhead]];
    if (p.ValueCount != 0) PrefetchMemory(&points.Values[p.ValueStart]);
  }
}

// For each point of shard k, the first point of its position, into first.
// The hashes are worked out here: of each point only its shard was kept.
void FindFirstPoints(const TPoint& points, const TShards& shards, std::size_t k, std::int32_t* first) {
  struct TSlot {
    std::int32_t first = -1;  // -1: empty
    TPosition position;
  };
  const std::size_t begin = shards.start[k];
  const std::size_t end = shards.start[k + 1];
  std::vector<TSlot> slots(SlotCount(end - begin));
  const std::size_t mask = slots.size() - 1;
  for (std::size_t at = begin; at < end; ++at) {
    PrefetchPosition(points, shards, at, end);
    const std::uint32_t i = shards.order[at];
    const TPosition position = PositionOf(points, i);
    for (std::size_t slot = PositionHash(position) & mask;; slot = (slot + 1) & mask) {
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

// Numbers the points that come first at their positions in order, piece
// by piece: each piece counts its own, and then numbers them from the
// count of the pieces before it, in their own entries of the point map.
// Each other point then takes the number of its first point from there.
void NumberMergedPoints(TTableWriter& tables, TBodyModel& body, std::size_t n, const std::int32_t* first) {
  TIndex& merged = body.MergedPoints.Points;
  TIndex& point_map = body.PointMap;
  const std::size_t rows = tables.PieceRows();
  const auto is_first = [first](std::size_t i) { return static_cast<std::size_t>(first[i]) == i; };
  std::vector<std::size_t> before((n + rows - 1) / rows + 1, 0);
  tables.RunOnPieces(n, [&](std::size_t begin, std::size_t end) {
    std::size_t count = 0;
    for (std::size_t i = begin; i < end; ++i) count += is_first(i) ? 1 : 0;
    before[begin / rows + 1] = count;
  });
  for (std::size_t p = 1; p < before.size(); ++p) before[p] += before[p - 1];
  merged.resize(before.back());
  point_map.resize(n);
  tables.RunOnPieces(n, [&](std::size_t begin, std::size_t end) {
    std::size_t next = before[begin / rows];
    for (std::size_t i = begin; i < end; ++i) {
      if (!is_first(i)) continue;
      point_map[i] = static_cast<std::int32_t>(next);
      merged[next++] = static_cast<std::int32_t>(i);
    }
  });
  tables.RunOnPieces(n, [&](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) {
      if (!is_first(i)) point_map[i] = point_map[static_cast<std::size_t>(first[i])];
    }
  });
}

// The first point of each point's position. Each point's shard is given
// up once the points are sorted into shards, and the shards before the
// merged points are numbered, so that the merge holds three arrays of 32
// bits per point at a time (the shards' slot tables come to about one
// more).
std::unique_ptr<std::int32_t[]> FirstPoints(TTableWriter& tables, const TPoint& points, std::size_t n) {
  const TShards shards = SortIntoShards(PointShards(tables, points, n).get(), n);
  auto first = LargeArray<std::int32_t>(n);
  tables.RunAll(kShards, [&](std::size_t k) { FindFirstPoints(points, shards, k, first.get()); });
  return first;
}

void MergeInShards(TTableWriter& tables, TBodyModel& body, std::size_t n) {
  const std::unique_ptr<std::int32_t[]> first = FirstPoints(tables, body.BodyPoints, n);
  NumberMergedPoints(tables, body, n, first.get());
}

}  // namespace

void MergePoints(TBodyModel& body, TTableWriter& tables) {
  TIndex& merged = body.MergedPoints.Points;
  TIndex& point_map = body.PointMap;
  const std::size_t n = body.BodyPoints.Points.size();
  merged.clear();
  if (n == 0) {
    point_map.clear();
    return;
  }
  if (n > tables.PieceRows()) {
    MergeInShards(tables, body, n);
    return;
  }
  merged.reserve(n);
  point_map.assign(n, 0);
  TPositionMap merged_so_far(body.BodyPoints, n);
  for (std::size_t i = 0; i < n; ++i) {
    const auto merged_count = static_cast<std::int32_t>(merged.size());
    const std::int32_t same = FindSamePoint(merged_so_far, i, merged_count);
    if (same >= 0) {
      point_map[i] = same;
      continue;
    }
    merged.push_back(static_cast<std::int32_t>(i));
    point_map[i] = merged_count;
  }
}

}  // namespace tessel

namespace tessel {

void TMergeAhead::Start() {
  Drop();
  if (body_.BodyPoints.Points.size() <= tables_.PieceRows() || tables_.Workers() == nullptr) return;
  try {
    thread_ = std::thread([this] {
      try {
        MergePoints(body_, tables_);
      } catch (...) {
        error_ = std::current_exception();
      }
    });
  } catch (const std::system_error&) {
    return;  // no thread to be had: the merge is made when awaited
  }
  merged_ = true;
}

void TMergeAhead::Drop() {
  Wait();
  error_ = nullptr;
  merged_ = false;
}

void TMergeAhead::Await() {
  Wait();
  if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
  if (!merged_) MergePoints(body_, tables_);
  merged_ = true;
}

void TMergeAhead::Wait() {
  if (thread_.joinable()) thread_.join();
}

}  // namespace tessel
