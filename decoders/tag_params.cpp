// tessel: dumps X2 BOB model files as commented text.
// Tagged parameter records: a tag and as many values as its format's groups
// hold, each raw, scaled and rounded, or scaled with six decimals.
//
// A scene holds millions of records: every value goes straight into the
// dump through a TDumpWriter, so that a record of any length is written
// without building its line.

#include <string>

#include "config/config_values.h"
#include "config/tag_formats.h"
#include "decoders/block_decoders.h"
#include "decoders/tag_params.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

void WriteFormatMessage(TDumpWriter& text, std::string_view prefix, std::int32_t tag) {
  std::string line(prefix);
  line += CP1251("формат параметров для тега 0x");
  AppendHexLong(line, tag);
  line += CP1251(" неизвестен.\r\n");
  text.Text(line);
}

// "{ 0x" and the tag, then "; ". Tags of 16 bits show four digits, all
// others eight.
void WriteRecordTag(TDumpWriter& text, std::int32_t tag) {
  text.Text("{ 0x");
  text.Hex(static_cast<std::uint32_t>(tag), tag >= 0 && tag <= 0xFFFF ? 4 : 8, "; ");
}

void WriteValue(TDumpWriter& text, const TFmtGroup& group, std::int32_t value) {
  if (!group.Scaled) {
    text.Int(value, ";");
    return;
  }
  const double scaled = static_cast<double>(value) * group.Scale;
  if (group.AsFloat) {
    text.Fixed(scaled, ";");
  } else {
    text.Int(RoundHalfEven(scaled), ";");
  }
}

// Only values wholly in the input are written.
void WriteGroup(TIOStream& in, TDumpWriter& text, const TFmtGroup& group) {
  for (std::int32_t i = 0; i < group.Count; ++i) {
    const std::int32_t value = ReadLong(in);
    if (in.PastEnd()) break;
    WriteValue(text, group, value);
  }
  text.Text(" ");
}

}  // namespace

bool WriteTagParams(TIOStream& in, TDumpWriter& text, std::int32_t tag, std::int32_t index) {
  if (index < 0) {
    WriteFormatMessage(text, "//Err: ", tag);
    return false;
  }
  const TIFmt& format = Config.FormatTable[static_cast<std::size_t>(index)];
  if (format.Warn) WriteFormatMessage(text, "//Warn: ", tag);
  WriteRecordTag(text, tag);
  for (const TFmtGroup& group : format.Groups) {
    WriteGroup(in, text, group);
    if (in.PastEnd()) break;
  }
  return true;
}

bool DumpTagParams(TIOStream& in, TIOStream& out, std::int32_t tag) {
  TDumpWriter text(out);
  return WriteTagParams(in, text, tag, FindFormat(tag));
}

}  // namespace tessel
