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
// hash table sized once for all the body's points. Each slot holds a
// position and its merged index, so that a lookup reads the slots it
// probes and nothing else: the points themselves lie all over a table far
// larger than the processor's caches.
class TPositionMap {
 public:
  TPositionMap(const TPoint& points, std::size_t point_count);

  // Starts loading the slot where p's position is looked up, so that it is
  // there when FindOrAdd comes to p a few points later.
  void Prefetch(const TIPoint& p) const;
  // The merged index at p's position; if there is none, the position is
  // recorded as merged point next_index and the result is -1.
  std::int32_t FindOrAdd(const TIPoint& p, std::int32_t next_index);

 private:
  struct TSlot {
    std::int32_t merged = -1;  // -1: empty
    std::int32_t position[3] = {0, 0, 0};
  };
  struct TKey {
    std::int32_t position[3];
    std::size_t slot;  // where probing starts
  };
  TKey KeyOf(const TIPoint& p) const;

  const TPoint& points_;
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
