// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The rows of a body's tables that stand in the input (TInputTables): in
// batches (TRowBatches), each a stretch of the input that the worker
// formatting it reads itself (the stretches the table's walk marked), so
// that the main thread only hands them on. Each writes the table's rows
// only, not its head or end; the input's position stays as it is.

#include <cstddef>
#include <cstdint>

#include "decoders/body_model.h"
#include "decoders/decoder.h"
#include "io/text_writer.h"

namespace tessel {

// A row per point, from the point table's bytes.
void WriteInputPoints(TDecoder& d, const TInputTables& input);
// A row for each of count points: the points order names (increasing
// indices), or the first count points where order is nullptr; from the
// weight table's bytes for the points it covers, without entries for the
// rest (all of them when no weight table stands in the input).
void WriteInputWeights(TDecoder& d, const TInputTables& input, std::size_t count, const TIndex* order);
// A part entry's row in the dump's form.
class TPartRowText {
 public:
  virtual ~TPartRowText() = default;
  // The row of entry e, numbered number; material_before is the material
  // of the entry before it (-1: there is none). The whole row, so that the
  // room it is written in is the row's own: a room handed across a virtual
  // call would keep its cursor in memory.
  virtual void WriteRow(TDumpWriter& text, const TPartEntry& e, std::int32_t material_before,
                        const TDecimalCounter& number) const = 0;
  // Entry e is written soon, kPartsReadAhead rows further on: what its row
  // reads may be loaded meanwhile.
  virtual void Prefetch(const TPartEntry&) const {}
};
inline constexpr std::size_t kPartsReadAhead = 16;

// A row per part entry, run after run, the rows formatted by entry_text.
void WriteInputParts(TDecoder& d, const TInputTables& input, const TPartRowText& entry_text);

}  // namespace tessel
