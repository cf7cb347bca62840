// tessel: dumps X2 BOB model files as commented text.
#include "decoders/point_merge.h"

#include <random>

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

void MergePoints() {
  const std::size_t n = BodyPoints.Points.size();
  PointMap.assign(n, 0);
  MergedPoints.Points.clear();
  if (n == 0) return;
  MergedPoints.Points.reserve(n);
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
