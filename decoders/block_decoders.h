// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The block decoders: a recursive descent over the BOB file's nested
// blocks. Each is entered just after its block's opening tag has been read,
// reads from the input and writes its lines to the dump, and returns after
// reading the value where its closing tag should stand.

#include <cstdint>

#include "io/file_buff.h"
#include "io/input_cursor.h"

namespace tessel {

// A model: INFO, MAT5 and BODY sub-blocks, "/BOB".
void DumpBOB1(TInputCursor& in, TIOStream& out);
// A free-text comment, "/INF".
void DumpINFO(TInputCursor& in, TIOStream& out);
// The material table; material_count receives the declared count.
void DumpMAT5(TInputCursor& in, TIOStream& out, std::int32_t& material_count);
// The geometry: bodies of points, parts, bones and weights, "/BOD".
void DumpBODY(TInputCursor& in, TIOStream& out, std::int32_t material_count);
void DumpBONE(TInputCursor& in, TIOStream& out);
void ReadPOIN(TInputCursor& in, TIOStream& out);
void ReadWEIG(TInputCursor& in, TIOStream& out);
void ReadPART(TInputCursor& in, TIOStream& out);

// A scene: optional INFO, version, paths, "/CUT".
void DumpCUT1(TInputCursor& in, TIOStream& out);
void DumpVER(TInputCursor& in, TIOStream& out);
void DumpPATH(TInputCursor& in, TIOStream& out);
void DumpNAME(TInputCursor& in, TIOStream& out);
void DumpCONS(TInputCursor& in, TIOStream& out);
void DumpNOTE(TInputCursor& in, TIOStream& out);
void WriteExtraTag(std::int32_t extra_tag, TIOStream& out);
// Frames of tagged parameter records, "/STA".
void DumpSTAT(TInputCursor& in, TIOStream& out);
// One record whose tag has just been read; false when the tag has no format.
bool DumpTagParams(TInputCursor& in, TIOStream& out, std::int32_t tag);

}  // namespace tessel
