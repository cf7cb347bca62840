// tessel: dumps X2 BOB model files as commented text.
// The BOB1 block: one model, made of INFO comments, a material table and
// the geometry.

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/block_tags.h"
#include "decoders/unexpected_tag.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

namespace {

// A model holds two counted blocks, MAT5 or BODY; INFO blocks are not
// counted.
constexpr int kCountedBlocks = 2;

// Reads the model's sub-blocks up to its second counted one, or up to a
// value that opens none of them.
void DumpModelBlocks(TDecoder& d) {
  std::int32_t material_count = 0;
  int counted = 0;
  while (counted < kCountedBlocks) {
    const std::int32_t tag = ReadLong(d.In);
    if (InputEnded(d)) return;  // no tag was there to read
    if (tag == kTagBODY) {
      DumpBODY(d, material_count);
      ++counted;
    } else if (tag == kTagINFO) {
      DumpINFO(d);
    } else if (tag == kTagMAT5) {
      DumpMAT5(d, material_count);
      ++counted;
    } else {
      WriteUnexpectedTag(d, CP1251("//Err: Ждали INFO/MAT5/BODY, обнаружили "), tag,
                         CP1251("//Err: Неверный формат структуры BOB1. Пропускаем.\r\n"));
      return;
    }
  }
}

}  // namespace

void DumpBOB1(TDecoder& d) {
  if (d.Geometry != nullptr) d.Geometry->BeginModel();
  if (d.Config.Verbose) WriteText(d.Out, "//BOB1\r\n");
  DumpModelBlocks(d);
  CheckClosingTag(d, "/BOB");
  if (d.Config.Verbose) WriteText(d.Out, "// End BOB1\r\n");
}

}  // namespace tessel
