// tessel: dumps X2 BOB model files as commented text.
// A path of a scene: its header line and its sub-blocks up to "/PAT".

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/block_tags.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

namespace {

constexpr std::int32_t kTagClosePAT = MakeTag("/PAT");

// Writes "P ..; B ..; [C ..; ][F ..; ]" without a line end: the name, the
// constants and the extra-tag text complete the line.
void WritePathHeader(TIOStream& in, TIOStream& out) {
  const std::int32_t p = ReadLong(in);
  const std::int32_t b = ReadLong(in);
  const std::int32_t c = ReadLong(in);
  const std::int32_t f = ReadLong(in);
  if (InputEnded(in, out)) return;  // the header was cut short
  std::string line("P ");
  AppendInt(line, p);
  line += "; B ";
  AppendInt(line, b);
  line += "; ";
  if (c > 0) {
    line += "C ";
    AppendInt(line, c);
    line += "; ";
  }
  if (f > 0) {
    line += "F ";
    AppendInt(line, f);
    line += "; ";
  }
  WriteText(out, line);
}

// The header line is ended once, by the first CONS, NOTE, STAT or BOB1
// sub-block of the path.
class TExtraTagLine {
 public:
  TExtraTagLine(std::int32_t extra_tag, std::int64_t offset) : extra_tag_(extra_tag), offset_(offset) {}
  void WriteOnce(TIOStream& out) {
    if (written_) return;
    WriteExtraTag(extra_tag_, offset_, out);
    written_ = true;
  }

 private:
  std::int32_t extra_tag_;
  std::int64_t offset_;  // where the value stood in the input
  bool written_ = false;
};

void DumpEmbeddedModel(TIOStream& in, TIOStream& out) {
  WriteText(out, CP1251("L { //Начинается встроенный боди\r\n"));
  DumpBOB1(in, out);
  WriteText(out, CP1251("} //Встроенный боди закончился\r\n\r\n"));
}

// Acts on one value read inside the path; values that are no sub-block's
// tag are passed over.
void DumpSubBlock(TIOStream& in, TIOStream& out, std::int32_t tag, TExtraTagLine& extra) {
  switch (tag) {
    case kTagNAME:
      DumpNAME(in, out);
      break;
    case kTagCONS:
      DumpCONS(in, out);
      extra.WriteOnce(out);
      break;
    case kTagNOTE:
      extra.WriteOnce(out);
      DumpNOTE(in, out);
      break;
    case kTagSTAT:
      extra.WriteOnce(out);
      DumpSTAT(in, out);
      break;
    case kTagBOB1:
      extra.WriteOnce(out);
      DumpEmbeddedModel(in, out);
      break;
    default:
      break;
  }
}

// Reads sub-blocks up to "/PAT"; false when the input ended before it.
bool DumpSubBlocks(TIOStream& in, TIOStream& out, std::int32_t extra_tag) {
  TExtraTagLine extra(extra_tag, OffsetOfLast(in, 4));
  for (;;) {
    if (InputEnded(in, out) || in.Eof()) return false;
    const std::int32_t tag = ReadLong(in);
    if (tag == kTagClosePAT) return true;
    DumpSubBlock(in, out, tag, extra);
  }
}

}  // namespace

void DumpPATH(TIOStream& in, TIOStream& out) {
  if (Config.Verbose) WriteText(out, "// PATH\r\n");
  WritePathHeader(in, out);
  const std::int32_t extra_tag = ReadLong(in);
  if (!DumpSubBlocks(in, out, extra_tag)) {
    WriteText(out, MessageStart(CP1251("//Err: Отсутствует закрывающий оператор /PAT\r\n"), in.Size()));
  }
  if (Config.Verbose) WriteText(out, "// End PATH\r\n");
  WriteText(out, "\r\n");
}

}  // namespace tessel
