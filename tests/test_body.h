// tessel: dumps X2 BOB model files as commented text.
#pragma once

// One body for the tests of the body's readers, merge and writer, under the
// names the decoders give its tables, and the readers and the merge on it.

#include "decoders/block_decoders.h"
#include "decoders/body_model.h"
#include "decoders/decoder.h"
#include "decoders/point_merge.h"
#include "io/table_writer.h"

namespace tessel::test_body {

inline TBodyModel Body;
inline TPoint& BodyPoints = Body.BodyPoints;
inline TMergedPoints& MergedPoints = Body.MergedPoints;
inline TPart& BodyParts = Body.BodyParts;
inline TIndex& PointMap = Body.PointMap;

inline void ResetBodyModel() { Body.Reset(); }
inline void ReadPOIN(TDecoder& d) { tessel::ReadPOIN(d, Body); }
inline void ReadWEIG(TDecoder& d) { tessel::ReadWEIG(d, Body); }
inline void ReadPART(TDecoder& d) { tessel::ReadPART(d, Body); }
inline void MergePoints(TTableWriter& tables) { tessel::MergePoints(Body, tables); }

}  // namespace tessel::test_body
