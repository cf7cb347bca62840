// tessel: dumps X2 BOB model files as commented text.
#pragma once

// What one body's text holds as the assembler reads it, and the readers of
// its three plain tables: the point rows, the weight rows and the part
// entries. A long table is read in pieces of its text on the workers (each
// piece with a cursor and a body text of its own, joined in order); a
// piece that meets an error, or that does not begin with the row the
// pieces before it end at, has the whole table read again in one go, so
// that the rows and the errors are those of a reading in one go.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "assembler/block_texts.h"
#include "assembler/converted_body.h"
#include "assembler/model_bytes.h"

namespace tessel {

enum class TSubBlock { Bone, Points, Weights, Parts };

struct TGroup {
  std::int32_t Material = 0;
  std::int32_t Entries = 0;
};

struct TPartLayout {
  std::int32_t PartCount = 0;
  std::int32_t PartValue = 0;
  std::vector<std::vector<TGroup>> Parts;  // the groups of each part
  std::vector<std::int32_t> Separators;    // the value between two parts
};

using TEntry = TEntryRow;

// What one body's text holds.
struct TBodyText {
  std::int32_t First = 0;
  std::int32_t Second = 0;
  std::vector<TSubBlock> Order;
  TModelBytes Bone;                  // every BONE block, one after the other
  std::vector<std::size_t> BoneEnds;  // where each BONE block ends in Bone
  std::int32_t PointCount = 0;   // the Exact line's
  std::int32_t WeightCount = 0;  // the Exact line's
  TPartLayout Layout;            // with Exact
  std::int32_t SplitNotes = 0;   // without Exact: the parts less one
  bool PartsBeforeBone = false;  // without Exact: a PART block's lines stand before the bone list
  std::int32_t PointRows = 0;
  TModelBytes Points;
  bool HasWeights = false;
  std::int32_t WeightRows = 0;
  TModelBytes Weights;
  std::size_t WeightsOfCount = 0;  // bytes of the first WeightCount rows
  std::vector<TEntry> Entries;
  std::int32_t Material = -1;  // the material of the entries read next
  // A piece of the part table: the number of its first entry, and its
  // entries before its first material line, whose material is the one the
  // pieces before it end with.
  std::int32_t EntryBase = 0;
  bool MaterialSeen = false;
  std::size_t LeadEntries = 0;
};


// The tables after the body's header and what was written while it was
// read; each ends with the empty lines after it.
void ReadPointTable(TAssembly& a, TBodyText& body);
void ReadWeightTable(TAssembly& a, TBodyText& body);
void ReadPartTable(TAssembly& a, TBodyText& body);

}  // namespace tessel
