// tessel: dumps X2 BOB model files as commented text.
// Tagged parameter records: a tag and as many values as its format's groups
// hold, each raw, scaled and rounded, or scaled with six decimals.
//
// A scene holds millions of records: every value goes straight into the
// dump (io/text_writer.h), so that a record of any length is written
// without building its line.

#include <string>

#include "config/config_values.h"
#include "config/tag_formats.h"
#include "decoders/block_decoders.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

void WriteFormatMessage(TIOStream& out, std::string_view prefix, std::int32_t tag) {
  std::string line(prefix);
  line += CP1251("формат параметров для тега 0x");
  AppendHexLong(line, tag);
  line += CP1251(" неизвестен.\r\n");
  WriteText(out, line);
}

// "{ 0x" and the tag, then "; ". Tags of 16 bits show four digits, all
// others eight.
void WriteRecordTag(TIOStream& out, std::int32_t tag) {
  char text[16] = {'{', ' ', '0', 'x'};
  char* p = FormatHex(text + 4, static_cast<std::uint32_t>(tag), tag >= 0 && tag <= 0xFFFF ? 4 : 8);
  *p++ = ';';
  *p++ = ' ';
  WriteText(out, std::string_view(text, static_cast<std::size_t>(p - text)));
}

void WriteValue(TIOStream& out, const TFmtGroup& group, std::int32_t value) {
  if (!group.Scaled) {
    WriteInt(out, value, ";");
    return;
  }
  const double scaled = static_cast<double>(value) * group.Scale;
  if (group.AsFloat) {
    WriteFixed(out, scaled, ";");
  } else {
    WriteInt(out, RoundHalfEven(scaled), ";");
  }
}

// Only values wholly in the input are written.
void WriteGroup(TIOStream& in, TIOStream& out, const TFmtGroup& group) {
  for (std::int32_t i = 0; i < group.Count; ++i) {
    const std::int32_t value = ReadLong(in);
    if (in.PastEnd()) break;
    WriteValue(out, group, value);
  }
  WriteText(out, " ");
}

}  // namespace

bool DumpTagParams(TIOStream& in, TIOStream& out, std::int32_t tag) {
  const std::int32_t index = FindFormat(tag);
  if (index < 0) {
    WriteFormatMessage(out, "//Err: ", tag);
    return false;
  }
  const TIFmt& format = Config.FormatTable[static_cast<std::size_t>(index)];
  if (format.Warn) WriteFormatMessage(out, "//Warn: ", tag);
  WriteRecordTag(out, tag);
  for (const TFmtGroup& group : format.Groups) {
    WriteGroup(in, out, group);
    if (in.PastEnd()) break;
  }
  return true;
}

}  // namespace tessel
