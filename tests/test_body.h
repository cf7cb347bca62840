// tessel: dumps X2 BOB model files as commented text.
#pragma once

// One body for the tests of the body's readers, merge and writer, under the
// names the decoders give its tables, and the readers and the merge on it.

#include "decoders/block_decoders.h"
#include "decoders/body_model.h"
#include "decoders/point_merge.h"

namespace tessel::test_body {

inline TBodyModel Body;
inline TPoint& BodyPoints = Body.BodyPoints;
inline TMergedPoints& MergedPoints = Body.MergedPoints;
inline TPart& BodyParts = Body.BodyParts;
inline TIndex& PointMap = Body.PointMap;

inline void ResetBodyModel() { Body.Reset(); }
inline void ReadPOIN(TIOStream& in, TIOStream& out) { tessel::ReadPOIN(in, out, Body); }
inline void ReadWEIG(TIOStream& in, TIOStream& out) { tessel::ReadWEIG(in, out, Body); }
inline void ReadPART(TIOStream& in, TIOStream& out) { tessel::ReadPART(in, out, Body); }
inline void MergePoints() { tessel::MergePoints(Body); }

}  // namespace tessel::test_body
