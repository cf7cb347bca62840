// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Writes the body held by the working model: its point table, its weight
// table (only if the body had weights) and its part table, in the plain
// form (values as read) or, with Convert on, the converted form (merged
// points, values scaled by the constants F, W and C, end rows).

#include <cstddef>
#include <cstdint>

#include "decoders/body_model.h"
#include "decoders/decoder.h"
#include "io/text_writer.h"

namespace tessel {

// A point table as the writers see it: all points of a TPoint, or the
// points of it that a merged table names.
class TPointTable {
 public:
  TPointTable(const TPoint& points) : source_(points), has_weights_(points.HasWeights) {}
  TPointTable(const TMergedPoints& merged, const TPoint& source)
      : source_(source), order_(&merged.Points), has_weights_(merged.HasWeights) {}

  std::size_t Count() const { return order_ != nullptr ? order_->size() : source_.Points.size(); }
  const TIPoint& At(std::size_t i) const {
    return source_.Points[order_ != nullptr ? static_cast<std::size_t>((*order_)[i]) : i];
  }
  const TPoint& Source() const { return source_; }
  // The indices of the points of Source it shows, in order; nullptr: all.
  const TIndex* Order() const { return order_; }
  bool HasWeights() const { return has_weights_ != 0; }

 private:
  const TPoint& source_;
  const TIndex* order_ = nullptr;
  std::uint8_t has_weights_;
};

// The whole body, in the form Convert selects; with Convert on, of the
// merged points, which must be made first (MergePoints). The body is
// written once, and in the converted form its tables are given up as soon
// as what is still to be written needs them no more: the weights and the
// merged point list once written, the points' values and the point map
// once the part table has gathered from them what its rows read.
void WriteBody(TDecoder& d, TBodyModel& body);
void WritePOIN(TDecoder& d, const TPointTable& table);
// Writes nothing for a table without weights. The weights of the body's
// first points may stand in the input (TInputTables).
void WriteWEIGHTS(TDecoder& d, const TPointTable& table, const TInputTables& input);

}  // namespace tessel
