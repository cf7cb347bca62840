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
constexpr std::size_t kTagRoom = 4 + TTextRoom::kHexRoom;

void WriteRecordTag(TTextRoom& room, std::int32_t tag) {
  room.Text("{ 0x");
  room.Hex(static_cast<std::uint32_t>(tag), tag >= 0 && tag <= 0xFFFF ? 4 : 8, "; ");
}

// The room of one value, the largest of its three forms.
constexpr std::size_t kValueRoom = TTextRoom::kFixedRoom;

void WriteValue(TTextRoom& room, const TFmtGroup& group, std::int32_t value) {
  if (!group.Scaled) {
    room.Int(value, ";");
    return;
  }
  const double scaled = static_cast<double>(value) * group.Scale;
  if (group.AsFloat) {
    room.Fixed(scaled, ";");
  } else {
    room.Int(RoundHalfEven(scaled), ";");
  }
}

// A record of at most kShortRecord values and groups whose bytes the
// input's window holds whole is read straight from the window and written
// into one room: most frames are such. Returns false, having done nothing,
// for any other record.
constexpr std::int64_t kShortRecord = 16;

bool WriteShortRecord(TIOStream& in, TDumpWriter& text, const TIFmt& format, std::int32_t tag) {
  std::int64_t values = 0;
  for (const TFmtGroup& group : format.Groups) values += group.Count;
  if (values + static_cast<std::int64_t>(format.Groups.size()) > kShortRecord) return false;
  const auto bytes_needed = static_cast<std::int32_t>(4 * values);
  const std::uint8_t* bytes = in.ReadWindow(bytes_needed);
  if (bytes == nullptr) return false;
  TTextRoom room = text.Reserve(kTagRoom + static_cast<std::size_t>(values) * kValueRoom + format.Groups.size());
  WriteRecordTag(room, tag);
  for (const TFmtGroup& group : format.Groups) {
    for (std::int32_t i = 0; i < group.Count; ++i, bytes += 4) WriteValue(room, group, BigEndianLong(bytes));
    room.Text(" ");
  }
  text.Filled(room);
  in.Skip(bytes_needed);
  return true;
}

// Value by value; only values wholly in the input are written.
void WriteGroup(TIOStream& in, TDumpWriter& text, const TFmtGroup& group) {
  for (std::int32_t i = 0; i < group.Count; ++i) {
    const std::int32_t value = ReadLong(in);
    if (in.PastEnd()) break;
    TTextRoom room = text.Reserve(kValueRoom);
    WriteValue(room, group, value);
    text.Filled(room);
  }
  text.Text(" ");
}

void WriteLongRecord(TIOStream& in, TDumpWriter& text, const TIFmt& format, std::int32_t tag) {
  TTextRoom room = text.Reserve(kTagRoom);
  WriteRecordTag(room, tag);
  text.Filled(room);
  for (const TFmtGroup& group : format.Groups) {
    WriteGroup(in, text, group);
    if (in.PastEnd()) break;
  }
}

}  // namespace

bool WriteTagParams(TIOStream& in, TDumpWriter& text, std::int32_t tag, std::int32_t index) {
  if (index < 0) {
    WriteFormatMessage(text, "//Err: ", tag);
    return false;
  }
  const TIFmt& format = Config.FormatTable[static_cast<std::size_t>(index)];
  if (format.Warn) WriteFormatMessage(text, "//Warn: ", tag);
  if (!WriteShortRecord(in, text, format, tag)) WriteLongRecord(in, text, format, tag);
  return true;
}

bool DumpTagParams(TIOStream& in, TIOStream& out, std::int32_t tag) {
  TDumpWriter text(out);
  return WriteTagParams(in, text, tag, FindFormat(tag));
}

}  // namespace tessel
