// tessel: dumps X2 BOB model files as commented text.
// The BOB1 block: one model, made of INFO comments, a material table and
// the geometry.

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/block_tags.h"
#include "decoders/unexpected_tag.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"

namespace tessel {

namespace {

// A model holds two counted blocks, MAT5 or BODY; INFO blocks are not
// counted.
constexpr int kCountedBlocks = 2;

// Reads the model's sub-blocks up to its second counted one, or up to a
// value that opens none of them.
void DumpModelBlocks(TIOStream& in, TIOStream& out) {
  std::int32_t material_count = 0;
  int counted = 0;
  while (counted < kCountedBlocks) {
    const std::int32_t tag = ReadLong(in);
    if (InputEnded(in, out)) return;  // no tag was there to read
    if (tag == kTagBODY) {
      DumpBODY(in, out, material_count);
      ++counted;
    } else if (tag == kTagINFO) {
      DumpINFO(in, out);
    } else if (tag == kTagMAT5) {
      DumpMAT5(in, out, material_count);
      ++counted;
    } else {
      WriteUnexpectedTag(in, out, CP1251("//Err: Ждали INFO/MAT5/BODY, обнаружили "), tag,
                         CP1251("//Err: Неверный формат структуры BOB1. Пропускаем.\r\n"));
      return;
    }
  }
}

}  // namespace

void DumpBOB1(TIOStream& in, TIOStream& out) {
  if (Config.Verbose) WriteText(out, "//BOB1\r\n");
  DumpModelBlocks(in, out);
  CheckClosingTag(in, out, "/BOB");
  if (Config.Verbose) WriteText(out, "// End BOB1\r\n");
}

}  // namespace tessel
