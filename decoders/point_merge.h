// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Merging the body's points for the converted form: points that share a
// position (their first three values) become one merged point, the record
// of the first of them, in the order in which the positions first occur.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoders/body_model.h"

namespace tessel {

// The merged points found so far, looked up by position: an open-addressing
// hash table of merged indices, sized once for all the body's points.
class TPositionMap {
 public:
  TPositionMap(const TPoint& points, const TMergedPoints& merged, std::size_t point_count);

  // The merged index of the point at p's position, or -1 if there is none.
  std::int32_t Find(const TIPoint& p) const;
  // Records that p's position now belongs to merged point merged_index.
  void Add(const TIPoint& p, std::int32_t merged_index);

 private:
  // The slot that holds p's position, or the empty slot where it belongs.
  std::size_t SlotOf(const TIPoint& p) const;
  bool SamePosition(const TIPoint& a, const TIPoint& b) const;

  const TPoint& points_;
  const TMergedPoints& merged_;
  std::vector<std::int32_t> slots_;  // merged indices, -1 for an empty slot
  std::size_t mask_;
};

// The index of the first merged point so far whose position equals that of
// point i of BodyPoints, or -1 if there is none.
std::int32_t FindSamePoint(const TPositionMap& merged_so_far, std::size_t i);

// Fills MergedPoints and PointMap (one entry per point of BodyPoints: its
// merged index) from BodyPoints.
void MergePoints();

}  // namespace tessel
