// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Merging the body's points for the converted form: points that share a
// position (their first three values) become one merged point, the record
// of the first of them, in the order in which the positions first occur.

#include <cstddef>
#include <cstdint>
#include <exception>
#include <thread>
#include <vector>

#include "decoders/body_model.h"
#include "io/table_writer.h"

namespace tessel {

// A point's position: its first three values.
struct TPosition {
  std::int32_t value[3] = {0, 0, 0};
  bool operator==(const TPosition&) const = default;
};
TPosition PositionOf(const TPoint& points, const TIPoint& p);

// The merged points found so far, looked up by position: an open-addressing
// hash table sized once for all the body's points. Each slot holds a
// position and its merged index, so that a lookup reads the slots it
// probes and nothing else: the points themselves lie all over a table far
// larger than the processor's caches.
class TPositionMap {
 public:
  TPositionMap(const TPoint& points, std::size_t point_count);

  // The merged index at the position of point i; if there is none, the
  // position is recorded as merged point next_index and the result is -1.
  // Points are asked for in order, 0, 1, 2 ...: the map works out the
  // positions of the points a little further on and starts loading their
  // slots, so that they are there when their turn comes.
  std::int32_t FindOrAdd(std::size_t i, std::int32_t next_index);

 private:
  struct TSlot {
    std::int32_t merged = -1;  // -1: empty
    TPosition position;
  };
  struct TKey {
    TPosition position;
    std::size_t slot;  // where probing starts
  };
  static constexpr std::size_t kAhead = 16;

  TKey KeyOf(std::size_t i) const;
  // Works out the key of point i and starts loading its slot.
  void LookAhead(std::size_t i);

  const TPoint& points_;
  std::vector<TSlot> slots_;
  std::size_t mask_;
  TKey ahead_[kAhead] = {};  // the key of point i at i % kAhead
};

// The index of the first of the merged_count merged points so far whose
// position equals that of point i of the map's points, or -1 if there is
// none; in that case point i's position is recorded as merged point
// merged_count.
std::int32_t FindSamePoint(TPositionMap& merged_so_far, std::size_t i, std::int32_t merged_count);

// Fills the body's MergedPoints and PointMap (one entry per point of
// BodyPoints: its merged index) from its BodyPoints. A body of more points
// than a piece holds is merged in shards, on the workers where there are
// any: its tables take about half the memory of one slot table for all
// the points, whatever the number of processors.
void MergePoints(TBodyModel& body, TTableWriter& tables);

// MergePoints ahead of time for a body of many points in the converted
// form: started once the body's POIN block is read, the merge runs on a
// thread of its own (and the workers) while the main thread reads the
// body's other blocks, which change nothing that the merge reads (WEIG
// sets only the points' weight fields). Smaller bodies are merged in line
// when the merge is awaited. While a merge runs, the main thread must not
// change the point table nor use the workers.
class TMergeAhead {
 public:
  TMergeAhead(TBodyModel& body, TTableWriter& tables) : body_(body), tables_(tables) {}
  ~TMergeAhead() { Wait(); }
  TMergeAhead(const TMergeAhead&) = delete;
  TMergeAhead& operator=(const TMergeAhead&) = delete;

  // Starts merging the points just read.
  void Start();
  // Waits for a merge that runs; its result no longer counts (the points
  // are about to change).
  void Drop();
  // The merge is done when this returns: waited for, or made now. An error
  // of the merge passes on here.
  void Await();

 private:
  void Wait();

  TBodyModel& body_;
  TTableWriter& tables_;
  std::thread thread_;
  std::exception_ptr error_;
  bool merged_ = false;
};

}  // namespace tessel
