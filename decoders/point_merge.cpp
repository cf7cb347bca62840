// tessel: dumps X2 BOB model files as commented text.
#include "decoders/point_merge.h"

namespace tessel {

namespace {

// The slot table is a power of two at least twice the number of points,
// so that it is never more than half full.
std::size_t SlotCount(std::size_t point_count) {
  std::size_t count = 16;
  while (count < 2 * point_count) count *= 2;
  return count;
}

std::uint64_t PositionHash(std::int32_t x, std::int32_t y, std::int32_t z) {
  std::uint64_t h = static_cast<std::uint32_t>(x);
  h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(y);
  h = h * 0x9E3779B97F4A7C15ULL + static_cast<std::uint32_t>(z);
  h ^= h >> 31;
  h *= 0xBF58476D1CE4E5B9ULL;
  h ^= h >> 29;
  return h;
}

}  // namespace

TPositionMap::TPositionMap(const TPoint& points, const TMergedPoints& merged, std::size_t point_count)
    : points_(points), merged_(merged), slots_(SlotCount(point_count)), mask_(slots_.size() - 1) {}

bool TPositionMap::SamePosition(const TIPoint& a, const TIPoint& b) const {
  for (std::uint32_t j = 0; j < 3; ++j) {
    if (points_.Value(a, j) != points_.Value(b, j)) return false;
  }
  return true;
}

std::int32_t TPositionMap::FindOrAdd(const TIPoint& p, std::int32_t next_index) {
  const std::uint64_t hash = PositionHash(points_.Value(p, 0), points_.Value(p, 1), points_.Value(p, 2));
  const auto check = static_cast<std::uint32_t>(hash >> 32);
  for (std::size_t slot = hash & mask_;; slot = (slot + 1) & mask_) {
    TSlot& s = slots_[slot];
    if (s.merged < 0) {
      s = TSlot{next_index, check};
      return -1;
    }
    if (s.check == check && SamePosition(points_.Points[merged_.Points[s.merged]], p)) return s.merged;
  }
}

std::int32_t FindSamePoint(TPositionMap& merged_so_far, std::size_t i, std::int32_t merged_count) {
  return merged_so_far.FindOrAdd(BodyPoints.Points[i], merged_count);
}

void MergePoints() {
  const std::size_t n = BodyPoints.Points.size();
  PointMap.assign(n, 0);
  MergedPoints.Points.clear();
  if (n == 0) return;
  MergedPoints.Points.reserve(n);
  TPositionMap merged_so_far(BodyPoints, MergedPoints, n);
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
