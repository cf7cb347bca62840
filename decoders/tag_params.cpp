// tessel: dumps X2 BOB model files as commented text.
// Tagged parameter records: a tag and as many values as its format's groups
// hold, each raw, scaled and rounded, or scaled with six decimals.
//
// A record is read whole, its values' bytes, then written: a scene holds
// millions of records, so every value goes straight into the dump through
// a TDumpWriter, and a record of any length is written without building
// its line.

#include <algorithm>

#include "config/config_values.h"
#include "config/tag_formats.h"
#include "decoders/block_decoders.h"
#include "decoders/tag_params.h"
#include "io/cp1251.h"
#include "io/input_cursor.h"
#include "io/text_format.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// The unknown-format or warning line; a doubtful format has it before
// every frame, so it is written without building a string.
constexpr std::string_view kFormat = CP1251("формат параметров для тега 0x");
constexpr std::string_view kUnknown = CP1251(" неизвестен.\r\n");
constexpr std::string_view kWarnPrefix = "//Warn: ";
constexpr std::size_t kWarningRoom = kWarnPrefix.size() + kFormat.size() + TTextRoom::kHexRoom + kUnknown.size();

void WriteFormatMessage(TDumpWriter& text, std::string_view prefix, std::int32_t tag) {
  TTextRoom room = text.Reserve(prefix.size() + kFormat.size() + TTextRoom::kHexRoom + kUnknown.size());
  room.Text(prefix);
  room.Text(kFormat);
  room.Hex(static_cast<std::uint32_t>(tag), 8);
  room.Text(kUnknown);
  text.Filled(room);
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

// Values are written kValuesPerRoom to a room, the group's " " with the
// last of them.
constexpr std::int64_t kValuesPerRoom = 16;
static_assert(kTagRoom + kValuesPerRoom * kValueRoom + 1 <= TDumpWriter::kMaxRoom);

// The first n values of a group, read from bytes, and " ".
const std::uint8_t* WriteGroupValues(TDumpWriter& text, const TFmtGroup& group, const std::uint8_t* bytes,
                                     std::int64_t n) {
  do {
    const std::int64_t now = std::min(n, kValuesPerRoom);
    TTextRoom room = text.Reserve(static_cast<std::size_t>(now) * kValueRoom + 1);
    for (const std::uint8_t* end = bytes + 4 * now; bytes != end; bytes += 4) {
      WriteValue(room, group, BigEndianLong(bytes));
    }
    n -= now;
    if (n == 0) room.Text(" ");
    text.Filled(room);
  } while (n != 0);
  return bytes;
}

}  // namespace

TRecordFormat RecordFormat(std::int32_t tag) {
  TRecordFormat record;
  record.index = FindFormat(tag);
  if (record.index < 0) return record;
  const TIFmt& format = Config.FormatTable[static_cast<std::size_t>(record.index)];
  for (const TFmtGroup& group : format.Groups) record.values += group.Count;
  record.text_room = (format.Warn ? kWarningRoom : 0) + kTagRoom +
                     static_cast<std::size_t>(record.values) * kValueRoom + format.Groups.size();
  return record;
}

void WriteRecord(TDumpWriter& text, std::int32_t tag, const TRecordFormat& record,
                 std::span<const std::uint8_t> values) {
  const TIFmt& format = Config.FormatTable[static_cast<std::size_t>(record.index)];
  if (format.Warn) WriteFormatMessage(text, kWarnPrefix, tag);
  TTextRoom room = text.Reserve(kTagRoom);
  WriteRecordTag(room, tag);
  text.Filled(room);
  const std::uint8_t* bytes = values.data();
  std::int64_t whole = static_cast<std::int64_t>(values.size() / 4);
  for (const TFmtGroup& group : format.Groups) {
    const std::int64_t n = std::min<std::int64_t>(group.Count, whole);
    bytes = WriteGroupValues(text, group, bytes, n);
    whole -= n;
    if (n < group.Count) return;  // the input ended inside this group
  }
}

void WriteUnknownFormat(TDumpWriter& text, std::int32_t tag) { WriteFormatMessage(text, "//Err: ", tag); }

bool DumpTagParams(TInputCursor& in, TIOStream& out, std::int32_t tag) {
  TDumpWriter text(out);
  const TRecordFormat record = RecordFormat(tag);
  if (record.index < 0) {
    WriteUnknownFormat(text, tag);
    return false;
  }
  WriteRecord(text, tag, record, in.Bytes(4 * static_cast<std::size_t>(record.values)));
  return true;
}

}  // namespace tessel
