// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The BODY working model: the one body being read, held from its POIN, WEIG
// and PART blocks until the writer has written it.
//
// The storage is flat, so that a body of millions of points stays compact:
//   TPoint     a point table: the point records, one array holding the
//              values of all its points and one holding all their weight
//              entries;
//   TIPoint    one point: its tag and where its own stretch of values and
//              of weights starts in its table's arrays, with their counts;
//   TMergedPoints  the merged point table: no copies, but the indices of the
//              BodyPoints records that stand for each distinct position
//              (nothing changes a record once it is read, so naming it is
//              the same as copying it);
//   TPart      the part table, TPartEntry one entry of it;
//   TIndex     a dynamic array of 32-bit integers.
//
// Owner: DumpBODY holds one TBodyModel for its bodies and passes it on:
// it empties the model when a body begins; the readers of POIN, WEIG and
// PART fill BodyPoints and BodyParts; the merge fills MergedPoints and
// PointMap; the writer reads everything.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "decoders/decoder.h"
#include "io/process.h"

namespace tessel {

// The records of the point and weight tables are packed to 2-byte
// alignment: a weight takes its 6 bytes, as in the file, and a point 14
// instead of 16. A body of millions of points saves a tenth of its
// tables, and the memory the reader first touches with them. Their 32-bit
// members are read and written as values, never bound to a reference or
// pointed to (they may lie at an odd half of a word).
#pragma pack(push, 2)
struct TWeight {
  std::uint16_t Bone = 0;
  std::int32_t Weight = 0;
};

struct TIPoint {
  std::uint16_t PointTag = 0;    // as read (a word): 25, 27 or 31 for the known kinds
  std::uint32_t ValueStart = 0;  // first value in the table's Values
  std::uint32_t WeightStart = 0; // first entry in the table's Weights
  std::uint16_t ValueCount = 0;  // values stored: 0 while none were read
  std::uint16_t WeightCount = 0; // weight entries: 0 while none were read
};
#pragma pack(pop)
static_assert(sizeof(TWeight) == 6 && sizeof(TIPoint) == 14);

// The values of a point that the converted form writes: its position
// (values 0 to 2), its corner pair (3 and 4) and L, its last value.
inline constexpr int kConvertedValues = 6;

struct TPoint {
  std::uint8_t HasWeights = 0;  // 1 once a WEIG block of the body was read
  // 1: each point of a known kind keeps only the kConvertedValues values
  // the converted form writes, the first five and its last; 0: all.
  std::uint8_t ConvertedValues = 0;
  std::vector<TIPoint> Points;
  std::vector<std::int32_t> Values;
  std::vector<TWeight> Weights;
  // The input offset of the tag of the last point of unknown kind read,
  // which ended its POIN block (-1: none); its error line reports it.
  std::int64_t UnknownTagOffset = -1;

  // Value j of point p; a value that was never read counts as 0. Where
  // the points keep the converted form's values, j is 0 to 4 here.
  std::int32_t Value(const TIPoint& p, std::uint32_t j) const {
    return j < p.ValueCount ? Values[p.ValueStart + j] : 0;
  }
  // The last value of point p (L in the converted form), 0 without values.
  std::int32_t LastValue(const TIPoint& p) const { return p.ValueCount != 0 ? Values[p.ValueStart + p.ValueCount - 1] : 0; }
  std::span<const TWeight> WeightsOf(const TIPoint& p) const {
    if (std::size_t{p.WeightStart} + p.WeightCount > Weights.size()) return {};
    return {Weights.data() + p.WeightStart, p.WeightCount};
  }
};

using TIndex = std::vector<std::int32_t>;

struct TMergedPoints {
  std::uint8_t HasWeights = 0;  // set together with that of BodyPoints
  TIndex Points;                // indices into BodyPoints.Points
};

struct TPartEntry {
  std::int32_t Material = 0;
  std::int32_t Point1 = 0;
  std::int32_t Point2 = 0;
  std::int32_t Point3 = 0;
  std::int32_t Extra = 0;
};

struct TPart {
  std::int32_t MaterialCount = 0;  // declared by the model's MAT5 block
  std::int32_t PartCount = 0;      // of the last PART block read
  std::int32_t PartValue = 0;      // the value after the part count; kept only
  std::vector<TPartEntry> Entries;
};

// A run of a PART block's entries that stands whole in the input: Count
// entries of Material from offset At on.
struct TPartRun {
  std::int64_t At = 0;
  std::uint32_t Count = 0;
  std::int32_t Material = 0;
};

// Where a stretch of a table's records begins in the input: at offset At,
// with record number Record. A table's marks cut it into the batches its
// rows are written in, and end with one mark past its last record.
struct TRecordMark {
  std::int64_t At = 0;
  std::size_t Record = 0;
};

// The tables of a body read in place: where they stand in the input,
// instead of copies of them. The rows of a plain dump come from the
// input's bytes alone, and so do the weight and part rows of the converted
// form (its merge needs the points at hand; its weight rows are those of
// the merged points, its part rows read a record per point). So a table
// whose block stands whole in the input (a POIN block of points of known
// kinds, the body's first WEIG block, PART groups whose entries are all
// there) is only walked while it is read, and its rows are formatted from
// the input as it is written; the body keeps no copy of it. A body that a
// geometry sink takes has its tables read as ever, and so does one whose
// later block changes a table in place, or stops short in it: the tables
// are read in first (the readers' Store...FromInput), and the body goes on
// from there as if they had been read all along.
struct TInputTables {
  bool Allowed = false;  // this body's tables may stay in the input
  // The marks of the point table and of the weights of the first points,
  // each from its first record on; none: the table is not in the input.
  std::vector<TRecordMark> PointMarks;
  std::vector<TRecordMark> WeightMarks;
  bool PartsInInput = false;  // the part table is PartRuns
  std::vector<TPartRun> PartRuns;

  bool PointsInInput() const { return !PointMarks.empty(); }
  std::int64_t PointsAt() const { return PointMarks.front().At; }
  std::size_t PointCount() const { return PointMarks.back().Record; }
  bool WeightsInInput() const { return !WeightMarks.empty(); }
  std::int64_t WeightsAt() const { return WeightMarks.front().At; }
  // The points those weights are of, the first ones.
  std::size_t WeightPoints() const { return WeightsInInput() ? WeightMarks.back().Record : 0; }
  std::size_t PartCount() const;
};

// The one body being read and written.
struct TBodyModel {
  TPoint BodyPoints;
  TMergedPoints MergedPoints;
  TPart BodyParts;
  TIndex PointMap;  // the merged index of each point of BodyPoints
  // The names its BONE blocks list, each ended by a zero byte: a name
  // costs its bytes and one more, as in the file.
  std::string BoneNames;
  TInputTables Input;  // the tables left in the input, if any

  // Empties every table and clears both HasWeights flags, so that a body
  // never shows another body's data; the material count stays. The
  // tables' memory is handed back, so that a large body does not leave
  // its capacity to the bodies after it. No table is left in the input.
  void Reset();
};

// The number of 32-bit values that follow a point tag: 7, 9 or 11 for the
// tags 25, 27 and 31, 0 for any other tag (inline: it is asked for every
// point).
inline int KnownValueCount(std::int32_t point_tag) {
  switch (point_tag) {
    case 25: return 7;
    case 27: return 9;
    case 31: return 11;
    default: return 0;
  }
}
// The same, but an unknown tag also writes the point-tag error line to out
// (defined with the POIN reader).
// The error line reports the input offset offset.
int PointValueCount(TDecoder& d, std::int32_t point_tag, std::int64_t offset);

// A point is at least its tag and the 7 values of the smallest kind.
inline constexpr std::int64_t kMinPointBytes = 2 + 7 * 4;

// The budget of a dump for points that a POIN block declared but did not
// read, because it stopped at a point of unknown kind (the weight table
// writes a row for each such point): what the input's size could hold as
// points at their smallest.
inline TUnreadPointBudget UnreadPointBudget(std::int64_t input_size) {
  return {std::max<std::int64_t>(input_size, 0) / kMinPointBytes};
}

// The number of table entries a count read from the input may claim: never
// below 0, and never more than the bytes left in the input can hold when
// each item takes at least item_bytes (nor more than 32-bit indices reach).
std::size_t TableSize(TInStream& in, std::int32_t count, std::int64_t item_bytes);

// A hint that the memory at p is read soon: the writers of a body read its
// tables out of order, and tables of millions of points are far larger
// than the processor's caches. No effect on a compiler without the hint.
inline void PrefetchMemory(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
  __builtin_prefetch(p);
  // An empty statement the compiler must keep: without it a helper that
  // only prefetches counts as free of effects, and its calls are dropped.
  asm volatile("" : : "r"(p));
#else
  (void)p;
#endif
}

// Makes room for needed elements of a table that can grow to most at the
// largest (the items the bytes left in the input can hold). Tables are
// made as their items are read, so a count that claims far more than the
// input holds costs nothing until items are read for it: a table grows
// eightfold from a first stretch, and once it holds kLargeTableRoom items
// it takes room for the most at once, so that a large table moves only a
// few times, and only while it is small.
// The room of a large table is asked to be backed by large pages: the
// reader fills it once, and its page faults were a third of its time.
inline constexpr std::size_t kFirstTableRoom = 1024;
inline constexpr std::size_t kLargeTableRoom = 65536;
template <typename T>
void ReserveFor(std::vector<T>& table, std::size_t needed, std::size_t most) {
  if (needed <= table.capacity()) return;
  const std::size_t grown = table.size() < kLargeTableRoom ? 8 * table.size() + kFirstTableRoom : most;
  table.reserve(std::max(needed, std::min(most, grown)));
  if (table.capacity() >= kLargeTableRoom) AdviseLargePages(table.data(), table.capacity() * sizeof(T));
}

// An array of n items made without zeros, for a table whose every item is
// written before it is read; its pages are asked to be large, as a large
// table's room is (ReserveFor), and each is first touched by whoever fills
// it.
template <typename T>
std::unique_ptr<T[]> LargeArray(std::size_t n) {
  auto array = std::make_unique_for_overwrite<T[]>(n);
  if (n >= kLargeTableRoom) AdviseLargePages(array.get(), n * sizeof(T));
  return array;
}

}  // namespace tessel
