// tessel: dumps X2 BOB model files as commented text.
#pragma once

// What a block decoder works with in a run, for the tests of single
// decoders: the input and the dump over files the test's backend holds,
// a configuration of the test's, and a table writer that writes every
// piece in line (unless the test gives it workers).

#include <cstdint>
#include <string>

#include "config/config_values.h"
#include "decoders/decoder.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/table_writer.h"

namespace tessel {

struct TTestDecoder {
  // Opens input for reading and creates output, both through windows of
  // window bytes.
  TTestDecoder(const std::string& input, const std::string& output, std::int32_t window,
               TPieceWorkers* workers = nullptr, std::size_t piece_rows = TTableWriter::kPieceRows)
      : In(input, window), Out(output, window), Tables(workers, piece_rows) {
    In.File().Open(false);
    Out.Rewrite();
  }

  TInStream In;
  TOutStream Out;
  TConfig Config;
  TTableWriter Tables;
  TUnreadPointBudget UnreadPoints;  // none unless the test gives some
  TDecoder d{In, Out, Config, Tables, UnreadPoints};
};

}  // namespace tessel
