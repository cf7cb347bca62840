// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A converted body's tables back to a body's blocks. The converted form
// shows each position once (merged points), the weights of the point kept
// for it, and per part entry the merged indices with the corner pairs and
// L of the points as read; the values are scaled. The reader finds raw
// values that print the same with the dump's own formatter and lays out a
// point table that merges back to the same rows: one point per merged row
// first (rows that print alike get distinct raw positions), then an extra
// point wherever an entry needs a corner pair or L at a position that its
// points so far do not carry.

#include <array>
#include <cstdint>
#include <vector>

#include "assembler/block_texts.h"
#include "assembler/model_bytes.h"

namespace tessel {

using TEntryRow = std::array<std::int32_t, 5>;  // material, three point indices, the fourth value

struct TBodyTables {
  std::int32_t PointRows = 0;  // the points laid out
  TModelBytes Points;          // their records
  bool HasWeights = false;     // the body has a weight table
  std::int32_t WeightRows = 0;
  TModelBytes Weights;  // the weights of each point laid out
  std::vector<TEntryRow> Entries;
};

// Reads the point, weight and part tables of a converted body (of a model
// whose MAT5 block declared material_count) and lays out its points.
void AssembleConvertedTables(TAssembly& a, std::int32_t material_count, TBodyTables& tables);

}  // namespace tessel
