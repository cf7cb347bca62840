// tessel: dumps X2 BOB model files as commented text.
// The BODY block: the model's geometry, read body by body into the working
// model and written after each body.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/block_tags.h"
#include "decoders/body_model.h"
#include "decoders/body_writer.h"
#include "decoders/point_merge.h"
#include "decoders/unexpected_tag.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// A body ends after two counted blocks, POIN or PART; BONE and WEIG blocks
// before the second one are not counted.
constexpr int kCountedBlocks = 2;

// The body's two header values, written whatever Verbose says; false when
// the input ended inside them.
bool DumpBodyHeader(TIOStream& in, TIOStream& out) {
  const std::int32_t first = ReadLong(in);
  const std::int32_t second = ReadLong(in);
  if (InputEnded(in, out)) return false;
  std::string line;
  AppendInt(line, first);
  line += "; // ";
  AppendInt(line, second);
  line += " Automatic body size\r\n";
  WriteText(out, line);
  return true;
}

// Reads the body's sub-blocks up to its second counted one, or up to a
// value that opens none of them. In the converted form the points are
// merged while the blocks after the POIN block are read.
void ReadBodyBlocks(TIOStream& in, TIOStream& out, TBodyModel& body, TMergeAhead& merge) {
  int counted = 0;
  while (counted < kCountedBlocks) {
    const std::int32_t tag = ReadLong(in);
    if (InputEnded(in, out)) return;  // no tag was there to read
    if (tag == kTagBONE) {
      DumpBONE(in, out);
    } else if (tag == kTagPART) {
      ReadPART(in, out, body);
      ++counted;
    } else if (tag == kTagPOIN) {
      merge.Drop();
      ReadPOIN(in, out, body);
      if (Config.Convert) merge.Start();
      ++counted;
    } else if (tag == kTagWEIG) {
      ReadWEIG(in, out, body);
    } else {
      WriteUnexpectedTag(in, out, CP1251("//Err: Ждали POIN/PART/BONE/WEIG, обнаружили "), tag,
                         CP1251("//Err: Неверный формат структуры BODY. Пропускаем.\r\n"));
      return;
    }
  }
}

// One body: header, sub-blocks, tables. Each body starts from an empty
// model, so that it shows nothing of the body before it.
void DumpOneBody(TIOStream& in, TIOStream& out, TBodyModel& body) {
  body.Reset();
  if (!DumpBodyHeader(in, out)) return;  // a body cut short in its header has no tables
  TMergeAhead merge(body);
  ReadBodyBlocks(in, out, body, merge);
  if (Config.Convert) merge.Await();
  WriteBody(body, out);
  if (Config.Verbose) WriteText(out, "// End BODY \r\n");
}

void WriteBodySeparator(TIOStream& out) {
  WriteText(out, "\r\n");
  if (Config.Verbose) WriteText(out, "// Next BODY\r\n");
}

}  // namespace

void DumpBODY(TIOStream& in, TIOStream& out, std::int32_t material_count) {
  TBodyModel model;
  const std::int32_t body_count = ReadWord(in);
  if (Config.Verbose && !InputEnded(in, out)) {
    std::string line("//# body ");
    AppendInt(line, body_count);
    line += "\r\n";
    WriteText(out, line);
  }
  model.BodyParts.MaterialCount = material_count;
  for (std::int32_t body = 1; body <= body_count && !InputEnded(in, out); ++body) {
    if (body > 1) WriteBodySeparator(out);
    DumpOneBody(in, out, model);
  }
  CheckClosingTag(in, out, "/BOD");
  if (Config.Verbose) WriteText(out, "// End BODY \r\n");
}

}  // namespace tessel
