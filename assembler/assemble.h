// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A dump back to the model it was made from, in memory: the model's bytes,
// or the errors of an edited dump, each with its line and column.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "assembler/dump_cursor.h"
#include "config/config_values.h"

namespace tessel {

struct TAssembled {
  std::string Model;               // the model's bytes; empty when there are errors
  std::vector<TDumpError> Errors;  // in the order found, at most TDumpCursor::kListedErrors
  std::size_t ErrorCount = 0;      // all errors, also those not listed
};

class TTableWriter;

// Long tables are read in pieces of about this much text.
inline constexpr std::size_t kTablePieceBytes = std::size_t{1} << 17;

// Reads a dump made with config: its header lines, then every model (BOB1)
// and scene (CUT1) in the order they stand. Long tables are read in pieces
// of about piece_bytes on the workers of tables (nullptr: none, one after
// another); the model and the errors are the same either way.
TAssembled AssembleDump(std::string_view dump, const TConfig& config, TTableWriter* tables = nullptr,
                        std::size_t piece_bytes = kTablePieceBytes);

}  // namespace tessel
