// tessel: dumps X2 BOB model files as commented text.
#pragma once

// What every block decoder works with, passed down the descent.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "config/config_values.h"
#include "decoders/geometry_sink.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/table_writer.h"

namespace tessel {

// Room for points that POIN blocks declared and did not read, which the
// point table keeps as a table resized to the count would: one budget for
// a whole dump (UnreadPointBudget), however many bodies ask.
struct TUnreadPointBudget {
  std::int64_t Left = 0;  // points
  // Room for up to wanted points; fewer once the budget is spent.
  std::size_t Take(std::size_t wanted) {
    const std::size_t given = std::min(wanted, static_cast<std::size_t>(Left));
    Left -= static_cast<std::int64_t>(given);
    return given;
  }
};

struct TDecoder {
  TInStream& In;          // the run's InStream: the input, read through its cursor
  TOutStream& Out;        // the run's OutStream: the dump
  const TConfig& Config;  // built once by LoadConfig
  TTableWriter& Tables;   // the body tables and frame runs go through it
  TUnreadPointBudget& UnreadPoints;
  // Takes the model's geometry as it is read (an export), or nullptr.
  TGeometrySink* Geometry = nullptr;
  // False where the dump is not kept (an export without one): the bodies'
  // tables, the costly part of a model's dump, are then neither merged nor
  // written.
  bool BodyTables = true;
};

}  // namespace tessel
