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
#include "decoders/exact_lines.h"
#include "decoders/point_merge.h"
#include "decoders/unexpected_tag.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// A body ends after two counted blocks, POIN or PART; BONE and WEIG blocks
// before the second one are not counted.
constexpr int kCountedBlocks = 2;

// The body's two header values, written whatever Verbose says; false when
// the input ended inside them.
bool DumpBodyHeader(TDecoder& d) {
  const std::int32_t first = ReadLong(d.In);
  const std::int32_t second = ReadLong(d.In);
  if (InputEnded(d)) return false;
  std::string line;
  AppendInt(line, first);
  line += "; // ";
  AppendInt(line, second);
  line += " Automatic body size\r\n";
  WriteText(d.Out, line);
  return true;
}

// Reads the body's sub-blocks up to its second counted one, or up to a
// value that opens none of them. In the converted form the points are
// merged while the blocks after the POIN block are read.
void ReadBodyBlocks(TDecoder& d, TBodyModel& body, TMergeAhead& merge) {
  int counted = 0;
  while (counted < kCountedBlocks) {
    const std::int32_t tag = ReadLong(d.In);
    if (InputEnded(d)) return;  // no tag was there to read
    if (tag == kTagBONE) {
      DumpBONE(d, body);
    } else if (tag == kTagPART) {
      ReadPART(d, body);
      ++counted;
    } else if (tag == kTagPOIN) {
      merge.Drop();
      ReadPOIN(d, body);
      if (d.Config.Convert && d.BodyTables) merge.Start();
      ++counted;
    } else if (tag == kTagWEIG) {
      ReadWEIG(d, body);
    } else {
      WriteUnexpectedTag(d, CP1251("//Err: Ждали POIN/PART/BONE/WEIG, обнаружили "), tag,
                         CP1251("//Err: Неверный формат структуры BODY. Пропускаем.\r\n"));
      return;
    }
  }
}

// Hands the body to the geometry sink, if any. Without its tables the
// dump needs the body no more, and the sink takes it over; with them the
// sink gets a copy of what it takes, for the body is still written (and
// its points may be being merged meanwhile, which only reads them).
void HandOverGeometry(TDecoder& d, TBodyModel& body) {
  if (d.Geometry == nullptr) return;
  if (!d.BodyTables) {
    d.Geometry->Body(body);
    return;
  }
  TBodyModel copy;
  copy.BodyPoints = body.BodyPoints;
  copy.BodyParts.Entries = body.BodyParts.Entries;
  copy.BoneNames = body.BoneNames;
  d.Geometry->Body(copy);
}

// A body that nothing but the dump needs the tables of writes their rows
// from the input's bytes: its tables stay in the input where their blocks
// allow (TInputTables), and in the converted form its points keep only the
// values that form writes.
void LeaveTablesInInput(TDecoder& d, TBodyModel& body) {
  const bool allowed = d.Geometry == nullptr;
  body.Input.Allowed = allowed;
  body.Input.PartsInInput = allowed;
  body.BodyPoints.ConvertedValues = allowed && d.Config.Convert ? 1 : 0;
}

// One body: header, sub-blocks, tables. Each body starts from an empty
// model, so that it shows nothing of the body before it.
void DumpOneBody(TDecoder& d, TBodyModel& body) {
  body.Reset();
  LeaveTablesInInput(d, body);
  if (!DumpBodyHeader(d)) return;  // a body cut short in its header has no tables
  TMergeAhead merge(body, d.Tables);
  ReadBodyBlocks(d, body, merge);
  HandOverGeometry(d, body);
  if (!d.BodyTables) {
    body.Reset();  // its memory is not needed any more
    return;
  }
  if (d.Config.Convert) merge.Await();
  WriteBody(d, body);
  if (d.Config.Verbose) WriteText(d.Out, "// End BODY \r\n");
}

void WriteBodySeparator(TDecoder& d) {
  WriteText(d.Out, "\r\n");
  if (d.Config.Verbose) WriteText(d.Out, "// Next BODY\r\n");
}

}  // namespace

void DumpBODY(TDecoder& d, std::int32_t material_count) {
  TBodyModel model;
  const std::int32_t body_count = ReadWord(d.In);
  if (d.Config.Verbose && !InputEnded(d)) {
    std::string line("//# body ");
    AppendInt(line, body_count);
    line += "\r\n";
    WriteText(d.Out, line);
  }
  if (ExactOn(d)) WriteExactLine(d, "//@BODY", {body_count});
  model.BodyParts.MaterialCount = material_count;
  for (std::int32_t body = 1; body <= body_count && !InputEnded(d); ++body) {
    if (body > 1) WriteBodySeparator(d);
    DumpOneBody(d, model);
  }
  CheckClosingTag(d, "/BOD");
  if (d.Config.Verbose) WriteText(d.Out, "// End BODY \r\n");
}

}  // namespace tessel
