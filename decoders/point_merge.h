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
// hash table sized once for all the body's points. Each slot keeps a merged
// index and a check value taken from the position's hash, so that most
// slots of other positions are passed over without looking at any point.
class TPositionMap {
 public:
  TPositionMap(const TPoint& points, const TMergedPoints& merged, std::size_t point_count);

  // The merged index at p's position; if there is none, the position is
  // recorded as merged point next_index and the result is -1.
  std::int32_t FindOrAdd(const TIPoint& p, std::int32_t next_index);

 private:
  struct TSlot {
    std::int32_t merged = -1;  // -1: empty
    std::uint32_t check = 0;
  };
  bool SamePosition(const TIPoint& a, const TIPoint& b) const;

  const TPoint& points_;
  const TMergedPoints& merged_;
  std::vector<TSlot> slots_;
  std::size_t mask_;
};

// The index of the first of the merged_count merged points so far whose
// position equals that of point i of BodyPoints, or -1 if there is none; in
// that case point i's position is recorded as merged point merged_count.
std::int32_t FindSamePoint(TPositionMap& merged_so_far, std::size_t i, std::int32_t merged_count);

// Fills MergedPoints and PointMap (one entry per point of BodyPoints: its
// merged index) from BodyPoints.
void MergePoints();

}  // namespace tessel
