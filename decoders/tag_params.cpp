// tessel: dumps X2 BOB model files as commented text.
// Tagged parameter records: a tag and as many values as its format's groups
// hold, each raw, scaled and rounded, or scaled with six decimals.
//
// A scene holds millions of records: a record is read (ReadRecord) into
// a run of its values, then printed by WriteRecord straight into the dump
// through a TDumpWriter, so that a record of any length is written without
// building its line.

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

// The line of a record whose tag stood at offset in the input.
void WriteFormatMessage(TDumpWriter& text, const TConfig& config, std::string_view prefix, std::int32_t tag,
                        std::int64_t offset) {
  if (config.Offsets) {
    text.Text(MessageStart(config, prefix, offset));
    prefix = {};
  }
  TTextRoom room = text.Row();
  room.Text(prefix);
  room.Text(kFormat);
  room.Hex(static_cast<std::uint32_t>(tag), 8);
  room.Text(kUnknown);
  text.Filled(room);
}

}  // namespace

TRecordFormat RecordFormat(const TConfig& config, std::int32_t tag) {
  TRecordFormat record;
  record.index = FindFormat(config.FormatTable, tag);
  if (record.index < 0) return record;
  const TIFmt& format = config.FormatTable[static_cast<std::size_t>(record.index)];
  for (const TFmtGroup& group : format.Groups) record.values += group.Count;
  return record;
}

void WriteFormatWarning(TDumpWriter& text, const TConfig& config, std::int32_t tag, std::int64_t offset) {
  WriteFormatMessage(text, config, kWarnPrefix, tag, offset);
}

bool WriteTagParams(TDecoder& d, TDumpWriter& text, std::int32_t tag, const TRecordFormat& record) {
  if (record.index < 0) {
    WriteFormatMessage(text, d.Config, "//Err: ", tag, OffsetOfLast(d.In, 4));
    return false;
  }
  const TIFmt& format = d.Config.FormatTable[static_cast<std::size_t>(record.index)];
  if (format.Warn) WriteFormatWarning(text, d.Config, tag, OffsetOfLast(d.In, 4));
  ReadRecord(d.In, record.values, [&](const TRecordValues& run) {
    TTextRoom room = text.Row();
    WriteRecord(room, format, tag, run);
    text.Filled(room);
  });
  return true;
}

bool DumpTagParams(TDecoder& d, std::int32_t tag) {
  TDumpWriter text(d.Out);
  return WriteTagParams(d, text, tag, RecordFormat(d.Config, tag));
}

}  // namespace tessel
