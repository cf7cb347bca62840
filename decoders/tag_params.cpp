// tessel: dumps X2 BOB model files as commented text.
// Tagged parameter records: a tag and as many values as its format's groups
// hold, each raw, scaled and rounded, or scaled with six decimals.

#include "decoders/tag_params.h"

#include "config/config_values.h"
#include "config/tag_formats.h"
#include "decoders/block_decoders.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// A record line longer than this goes to the dump in pieces, so that a
// format of millions of values does not hold them all in memory.
constexpr std::size_t kFlushSize = 32768;

void AppendFormatMessage(std::string& line, std::string_view prefix, std::int32_t tag) {
  line += prefix;
  line += CP1251("формат параметров для тега 0x");
  AppendHexLong(line, tag);
  line += CP1251(" неизвестен.\r\n");
}

// Tags of 16 bits show four digits, all others eight.
void AppendRecordTag(std::string& line, std::int32_t tag) {
  line += "{ 0x";
  if (tag >= 0 && tag <= 0xFFFF) {
    AppendHexWord(line, static_cast<std::uint16_t>(tag));
  } else {
    AppendHexLong(line, tag);
  }
  line += "; ";
}

void AppendValue(std::string& line, const TFmtGroup& group, std::int32_t value) {
  if (!group.Scaled) {
    AppendInt(line, value);
  } else {
    const double scaled = static_cast<double>(value) * group.Scale;
    if (group.AsFloat) {
      AppendFixed(line, scaled);
    } else {
      AppendInt(line, RoundHalfEven(scaled));
    }
  }
  line += ';';
}

void AppendGroup(TIOStream& in, TIOStream& out, const TFmtGroup& group, std::string& line) {
  for (std::int32_t i = 0; i < group.Count; ++i) {
    const std::int32_t value = ReadLong(in);
    if (in.PastEnd()) break;  // only values wholly in the input are written
    AppendValue(line, group, value);
    if (line.size() >= kFlushSize) {
      WriteText(out, line);
      line.clear();
    }
  }
  line += ' ';
}

}  // namespace

bool AppendTagParams(TIOStream& in, TIOStream& out, std::int32_t tag, std::string& line) {
  const std::int32_t index = FindFormat(tag);
  if (index < 0) {
    AppendFormatMessage(line, "//Err: ", tag);
    return false;
  }
  const TIFmt& format = Config.FormatTable[static_cast<std::size_t>(index)];
  if (format.Warn) AppendFormatMessage(line, "//Warn: ", tag);
  AppendRecordTag(line, tag);
  for (const TFmtGroup& group : format.Groups) {
    AppendGroup(in, out, group, line);
    if (in.PastEnd()) break;
  }
  return true;
}

bool DumpTagParams(TIOStream& in, TIOStream& out, std::int32_t tag) {
  std::string line;
  const bool known = AppendTagParams(in, out, tag, line);
  WriteText(out, line);
  return known;
}

}  // namespace tessel
