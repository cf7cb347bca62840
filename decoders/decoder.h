// tessel: dumps X2 BOB model files as commented text.
#pragma once

// What every block decoder works with, passed down the descent.

#include "config/config_values.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/table_writer.h"

namespace tessel {

struct TDecoder {
  TInStream& In;          // the run's InStream: the input, read through its cursor
  TOutStream& Out;        // the run's OutStream: the dump
  const TConfig& Config;  // built once by LoadConfig
  TTableWriter& Tables;   // the body tables and frame runs go through it
};

}  // namespace tessel
