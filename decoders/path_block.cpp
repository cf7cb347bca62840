// tessel: dumps X2 BOB model files as commented text.
// A path of a scene: its header line and its sub-blocks up to "/PAT".

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/block_tags.h"
#include "decoders/exact_lines.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

constexpr std::int32_t kTagClosePAT = MakeTag("/PAT");

// The path's first four values.
struct TPathHeader {
  std::int32_t p = 0;
  std::int32_t b = 0;
  std::int32_t c = 0;
  std::int32_t f = 0;
  bool whole = false;  // false when the input ended inside them
};

TPathHeader ReadPathHeader(TInStream& in) {
  TPathHeader header;
  header.p = ReadLong(in);
  header.b = ReadLong(in);
  header.c = ReadLong(in);
  header.f = ReadLong(in);
  header.whole = !in.PastEnd();
  return header;
}

// Writes "P ..; B ..; [C ..; ][F ..; ]" without a line end: the name, the
// constants and the extra-tag text complete the line.
void WritePathHeader(TDecoder& d, const TPathHeader& header) {
  if (!header.whole) {  // the header was cut short
    InputEnded(d);
    return;
  }
  if (d.Geometry != nullptr) d.Geometry->BeginPath(header.p);
  std::string line("P ");
  AppendInt(line, header.p);
  line += "; B ";
  AppendInt(line, header.b);
  line += "; ";
  if (header.c > 0) {
    line += "C ";
    AppendInt(line, header.c);
    line += "; ";
  }
  if (header.f > 0) {
    line += "F ";
    AppendInt(line, header.f);
    line += "; ";
  }
  WriteText(d.Out, line);
}

// The header line is ended once, by the first CONS, NOTE, STAT or BOB1
// sub-block of the path.
class TExtraTagLine {
 public:
  TExtraTagLine(std::int32_t extra_tag, std::int64_t offset) : extra_tag_(extra_tag), offset_(offset) {}
  void WriteOnce(TDecoder& d) {
    if (written_) return;
    WriteExtraTag(d, extra_tag_, offset_);
    written_ = true;
  }

 private:
  std::int32_t extra_tag_;
  std::int64_t offset_;  // where the value stood in the input
  bool written_ = false;
};

void DumpEmbeddedModel(TDecoder& d) {
  WriteText(d.Out, CP1251("L { //Начинается встроенный боди\r\n"));
  DumpBOB1(d);
  WriteText(d.Out, CP1251("} //Встроенный боди закончился\r\n\r\n"));
}

// Acts on one value read inside the path; values that are no sub-block's
// tag are passed over.
void DumpSubBlock(TDecoder& d, std::int32_t tag, TExtraTagLine& extra) {
  switch (tag) {
    case kTagNAME:
      DumpNAME(d);
      break;
    case kTagCONS:
      DumpCONS(d);
      extra.WriteOnce(d);
      break;
    case kTagNOTE:
      extra.WriteOnce(d);
      DumpNOTE(d);
      break;
    case kTagSTAT:
      extra.WriteOnce(d);
      DumpSTAT(d);
      break;
    case kTagBOB1:
      extra.WriteOnce(d);
      DumpEmbeddedModel(d);
      break;
    default:
      if (ExactOn(d)) WriteExactLine(d, "//@skip", {tag});
      break;
  }
}

// Reads sub-blocks up to "/PAT"; false when the input ended before it.
bool DumpSubBlocks(TDecoder& d, std::int32_t extra_tag) {
  TExtraTagLine extra(extra_tag, OffsetOfLast(d.In, 4));
  for (;;) {
    if (InputEnded(d) || d.In.Position() >= d.In.Size()) return false;
    const std::int32_t tag = ReadLong(d.In);
    if (tag == kTagClosePAT) return true;
    DumpSubBlock(d, tag, extra);
  }
}

}  // namespace

void DumpPATH(TDecoder& d) {
  if (d.Config.Verbose) WriteText(d.Out, "// PATH\r\n");
  const TPathHeader header = ReadPathHeader(d.In);
  const std::int32_t extra_tag = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@PATH", {header.c, header.f, extra_tag});
  WritePathHeader(d, header);
  if (!DumpSubBlocks(d, extra_tag)) {
    WriteText(d.Out, MessageStart(d.Config, CP1251("//Err: Отсутствует закрывающий оператор /PAT\r\n"), d.In.Size()));
  }
  if (d.Config.Verbose) WriteText(d.Out, "// End PATH\r\n");
  WriteText(d.Out, "\r\n");
}

}  // namespace tessel
