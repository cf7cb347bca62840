// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The rows of a body's plain tables that stand in the input (TInputTables):
// their records are copied out of the input in batches (TRowBatches) that
// the workers format while the next batch is copied, as a path's frames
// are. Each writes the table's rows only, not its head or end; the input's
// position is where it was afterwards.

#include "decoders/body_model.h"
#include "decoders/decoder.h"

namespace tessel {

// A row per point, from the point table's bytes.
void WriteInputPoints(TDecoder& d, const TInputTables& input);
// A row per point: from the weight table's bytes for the points it covers,
// "0; " (no entries) for the rest.
void WriteInputWeights(TDecoder& d, const TInputTables& input);
// A row per part entry, run after run.
void WriteInputParts(TDecoder& d, const TInputTables& input);

}  // namespace tessel
