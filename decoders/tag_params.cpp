// tessel: dumps X2 BOB model files as commented text.
// Tagged parameter records: a tag and as many values as its format's groups
// hold, each raw, scaled and rounded, or scaled with six decimals.
//
// A scene holds millions of records: every value goes straight into the
// dump through a TDumpWriter, so that a record of any length is written
// without building its line.

#include <algorithm>

#include "config/config_values.h"
#include "decoders/block_frame.h"
#include "config/tag_formats.h"
#include "decoders/block_decoders.h"
#include "decoders/tag_params.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// The unknown-format or warning line; a doubtful format has it before
// every frame, so it is written without building a string.
constexpr std::string_view kFormat = CP1251("формат параметров для тега 0x");
constexpr std::string_view kUnknown = CP1251(" неизвестен.\r\n");
constexpr std::string_view kWarnPrefix = "//Warn: ";
// With Offsets on, "@", eight hexadecimal digits (sixteen beyond 4 GiB) and
// a blank after the prefix.
constexpr std::size_t kOffsetRoom = 18;
constexpr std::size_t kWarningRoom =
    kWarnPrefix.size() + kOffsetRoom + kFormat.size() + TTextRoom::kHexRoom + kUnknown.size();

// The line of a record whose tag stood at offset in the input.
void WriteFormatMessage(TDumpWriter& text, const TConfig& config, std::string_view prefix, std::int32_t tag,
                        std::int64_t offset) {
  if (config.Offsets) {
    text.Text(MessageStart(config, prefix, offset));
    prefix = {};
  }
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

// A record of at most kShortRecord values and groups whose bytes the
// input's window holds whole is written straight from the window: most
// records are such.
constexpr std::int64_t kShortRecord = 16;
static_assert(kTagRoom + kShortRecord * kValueRoom <= TDumpWriter::kMaxRoom - 64);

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

// Returns false, having done nothing, when the window does not hold the
// record whole.
bool WriteShortRecord(TInStream& in, TDumpWriter& text, const TIFmt& format, std::int32_t values, std::int32_t tag) {
  const std::span<const std::uint8_t> bytes = in.Bytes(4 * values);
  if (bytes.empty() && values != 0) return false;
  TTextRoom room = text.Reserve(ShortRecordRoom(values, format.Groups.size()));
  WriteShortRecordBytes(room, tag, format, bytes.data());
  text.Filled(room);
  return true;
}

// Value by value; only values wholly in the input are written.
void WriteGroup(TInStream& in, TDumpWriter& text, const TFmtGroup& group) {
  for (std::int32_t i = 0; i < group.Count; ++i) {
    const std::int32_t value = ReadLong(in);
    if (in.PastEnd()) break;
    TTextRoom room = text.Reserve(kValueRoom);
    WriteValue(room, group, value);
    text.Filled(room);
  }
  text.Text(" ");
}

void WriteLongRecord(TInStream& in, TDumpWriter& text, const TIFmt& format, std::int32_t tag) {
  TTextRoom room = text.Reserve(kTagRoom);
  WriteRecordTag(room, tag);
  text.Filled(room);
  for (const TFmtGroup& group : format.Groups) {
    WriteGroup(in, text, group);
    if (in.PastEnd()) break;
  }
}

}  // namespace

TRecordFormat RecordFormat(const TConfig& config, std::int32_t tag) {
  TRecordFormat record;
  record.index = FindFormat(config.FormatTable, tag);
  if (record.index < 0) return record;
  const TIFmt& format = config.FormatTable[static_cast<std::size_t>(record.index)];
  for (const TFmtGroup& group : format.Groups) record.values += group.Count;
  if (record.values + static_cast<std::int64_t>(format.Groups.size()) <= kShortRecord) {
    record.short_values = static_cast<std::int32_t>(record.values);
  }
  record.text_room = (format.Warn ? kWarningRoom : 0) + kTagRoom +
                     static_cast<std::size_t>(record.values) * kValueRoom + format.Groups.size();
  return record;
}

std::size_t ShortRecordRoom(std::int32_t values, std::size_t groups) {
  return kTagRoom + static_cast<std::size_t>(values) * kValueRoom + groups;
}

void WriteShortRecordBytes(TTextRoom& room, std::int32_t tag, const TIFmt& format, const std::uint8_t* bytes) {
  WriteRecordTag(room, tag);
  for (const TFmtGroup& group : format.Groups) {
    for (const std::uint8_t* end = bytes + 4 * static_cast<std::size_t>(group.Count); bytes != end; bytes += 4) {
      WriteValue(room, group, BigEndianLong(bytes));
    }
    room.Text(" ");
  }
}

void WriteFormatWarning(TDumpWriter& text, const TConfig& config, std::int32_t tag, std::int64_t offset) {
  WriteFormatMessage(text, config, kWarnPrefix, tag, offset);
}

void WriteRecordBytes(TDumpWriter& text, std::int32_t tag, const TIFmt& format, const std::uint8_t* bytes,
                      std::size_t size) {
  TTextRoom room = text.Reserve(kTagRoom);
  WriteRecordTag(room, tag);
  text.Filled(room);
  std::int64_t whole = static_cast<std::int64_t>(size / 4);
  for (const TFmtGroup& group : format.Groups) {
    const std::int64_t n = std::min<std::int64_t>(group.Count, whole);
    bytes = WriteGroupValues(text, group, bytes, n);
    whole -= n;
    if (n < group.Count) return;  // the input ended inside this group
  }
}

bool WriteTagParams(TDecoder& d, TDumpWriter& text, std::int32_t tag, const TRecordFormat& record) {
  if (record.index < 0) {
    WriteFormatMessage(text, d.Config, "//Err: ", tag, OffsetOfLast(d.In, 4));
    return false;
  }
  const TIFmt& format = d.Config.FormatTable[static_cast<std::size_t>(record.index)];
  if (format.Warn) WriteFormatWarning(text, d.Config, tag, OffsetOfLast(d.In, 4));
  if (record.short_values < 0 || !WriteShortRecord(d.In, text, format, record.short_values, tag)) {
    WriteLongRecord(d.In, text, format, tag);
  }
  return true;
}

bool DumpTagParams(TDecoder& d, std::int32_t tag) {
  TDumpWriter text(d.Out);
  return WriteTagParams(d, text, tag, RecordFormat(d.Config, tag));
}

}  // namespace tessel
