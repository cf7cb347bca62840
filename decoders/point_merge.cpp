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
    : points_(points), merged_(merged), slots_(SlotCount(point_count), -1), mask_(slots_.size() - 1) {}

bool TPositionMap::SamePosition(const TIPoint& a, const TIPoint& b) const {
  for (std::uint32_t j = 0; j < 3; ++j) {
    if (points_.Value(a, j) != points_.Value(b, j)) return false;
  }
  return true;
}

std::size_t TPositionMap::SlotOf(const TIPoint& p) const {
  std::size_t slot = PositionHash(points_.Value(p, 0), points_.Value(p, 1), points_.Value(p, 2)) & mask_;
  for (;;) {
    const std::int32_t merged_index = slots_[slot];
    if (merged_index < 0) return slot;
    if (SamePosition(points_.Points[merged_.Points[merged_index]], p)) return slot;
    slot = (slot + 1) & mask_;
  }
}

std::int32_t TPositionMap::Find(const TIPoint& p) const { return slots_[SlotOf(p)]; }

void TPositionMap::Add(const TIPoint& p, std::int32_t merged_index) { slots_[SlotOf(p)] = merged_index; }

std::int32_t FindSamePoint(const TPositionMap& merged_so_far, std::size_t i) {
  return merged_so_far.Find(BodyPoints.Points[i]);
}

void MergePoints() {
  const std::size_t n = BodyPoints.Points.size();
  PointMap.assign(n, 0);
  MergedPoints.Points.clear();
  if (n == 0) return;
  MergedPoints.Points.reserve(n);
  TPositionMap merged_so_far(BodyPoints, MergedPoints, n);
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t same = FindSamePoint(merged_so_far, i);
    if (same >= 0) {
      PointMap[i] = same;
      continue;
    }
    const auto merged_index = static_cast<std::int32_t>(MergedPoints.Points.size());
    MergedPoints.Points.push_back(static_cast<std::int32_t>(i));
    merged_so_far.Add(BodyPoints.Points[i], merged_index);
    PointMap[i] = merged_index;
  }
}

}  // namespace tessel
