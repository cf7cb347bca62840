// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The block decoders: a recursive descent over the BOB file's nested
// blocks. Each is entered just after its block's opening tag has been read,
// reads from the input and writes its lines to the dump, and returns after
// reading the value where its closing tag should stand.

#include <cstdint>
#include <string>

#include "decoders/body_model.h"
#include "decoders/decoder.h"

namespace tessel {

// A model: INFO, MAT5 and BODY sub-blocks, "/BOB".
void DumpBOB1(TDecoder& d);
// A free-text comment, "/INF".
void DumpINFO(TDecoder& d);
// The material table; material_count receives the declared count.
void DumpMAT5(TDecoder& d, std::int32_t& material_count);
// The geometry: bodies of points, parts, bones and weights, "/BOD".
void DumpBODY(TDecoder& d, std::int32_t material_count);
// The body's bone names, into body.BoneNames.
void DumpBONE(TDecoder& d, TBodyModel& body);
// The body's tables, read into body.
void ReadPOIN(TDecoder& d, TBodyModel& body);
void ReadWEIG(TDecoder& d, TBodyModel& body);
void ReadPART(TDecoder& d, TBodyModel& body);
// The tables of the body that stand in the input (TInputTables), read into
// BodyPoints (the points; the weights, once the points are there) or into
// BodyParts, as their blocks would have read them; the position stays
// where it was.
void StorePointsFromInput(TDecoder& d, TBodyModel& body);
void StoreWeightsFromInput(TDecoder& d, TBodyModel& body);
void StorePartsFromInput(TDecoder& d, TBodyModel& body);

// A scene: optional INFO, version, paths, "/CUT".
void DumpCUT1(TDecoder& d);
void DumpVER(TDecoder& d);
void DumpPATH(TDecoder& d);
void DumpNAME(TDecoder& d);
void DumpCONS(TDecoder& d);
void DumpNOTE(TDecoder& d);
// The extra-tag text of a path whose value stood at offset in the input,
// without its line end (empty for a value of 0 or below).
std::string ExtraTagText(const TConfig& config, std::int32_t extra_tag, std::int64_t offset);
// The extra-tag text and the line end.
void WriteExtraTag(TDecoder& d, std::int32_t extra_tag, std::int64_t offset);
// Frames of tagged parameter records, "/STA".
void DumpSTAT(TDecoder& d);
// One record whose tag has just been read; false when the tag has no format.
bool DumpTagParams(TDecoder& d, std::int32_t tag);

}  // namespace tessel
