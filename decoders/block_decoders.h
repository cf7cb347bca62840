// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The block decoders: a recursive descent over the BOB file's nested
// blocks. Each is entered just after its block's opening tag has been read,
// reads from the input and writes its lines to the dump, and returns after
// reading the value where its closing tag should stand.

#include <cstdint>

#include "decoders/body_model.h"
#include "io/file_buff.h"

namespace tessel {

// A model: INFO, MAT5 and BODY sub-blocks, "/BOB".
void DumpBOB1(TIOStream& in, TIOStream& out);
// A free-text comment, "/INF".
void DumpINFO(TIOStream& in, TIOStream& out);
// The material table; material_count receives the declared count.
void DumpMAT5(TIOStream& in, TIOStream& out, std::int32_t& material_count);
// The geometry: bodies of points, parts, bones and weights, "/BOD".
void DumpBODY(TIOStream& in, TIOStream& out, std::int32_t material_count);
void DumpBONE(TIOStream& in, TIOStream& out);
// The body's tables, read into body.
void ReadPOIN(TIOStream& in, TIOStream& out, TBodyModel& body);
void ReadWEIG(TIOStream& in, TIOStream& out, TBodyModel& body);
void ReadPART(TIOStream& in, TIOStream& out, TBodyModel& body);

// A scene: optional INFO, version, paths, "/CUT".
void DumpCUT1(TIOStream& in, TIOStream& out);
void DumpVER(TIOStream& in, TIOStream& out);
void DumpPATH(TIOStream& in, TIOStream& out);
void DumpNAME(TIOStream& in, TIOStream& out);
void DumpCONS(TIOStream& in, TIOStream& out);
void DumpNOTE(TIOStream& in, TIOStream& out);
// The extra-tag text of a path whose value stood at offset in the input.
void WriteExtraTag(std::int32_t extra_tag, std::int64_t offset, TIOStream& out);
// Frames of tagged parameter records, "/STA".
void DumpSTAT(TIOStream& in, TIOStream& out);
// One record whose tag has just been read; false when the tag has no format.
bool DumpTagParams(TIOStream& in, TIOStream& out, std::int32_t tag);

}  // namespace tessel
