// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The fields of the rows of a body's tables, written the same way whether
// the row's values come from the body's tables or straight from the
// input's bytes (decoders/input_rows.h).

#include <cstddef>
#include <cstdint>

#include "config/config_values.h"
#include "decoders/body_model.h"
#include "io/cp1251.h"
#include "io/text_writer.h"

namespace tessel {

inline void WriteField(TTextRoom& room, std::int64_t value) { room.Int(value, "; "); }

// "// " and the row's number, ending the row.
inline void WriteIndexComment(TTextRoom& room, const TDecimalCounter& number) {
  room.Text("// ");
  room.Count(number, "\r\n");
}

// A row of its own room: what write(room) writes, then the row's number.
template <typename TWrite>
void WriteNumberedRow(TDumpWriter& text, const TDecimalCounter& number, const TWrite& write) {
  TTextRoom room = text.Row();
  write(room);
  WriteIndexComment(room, number);
  text.Filled(room);
}

// A point as read: its tag and its value_count values, value(j) being
// value j.
template <typename TValue>
void WritePlainPoint(TTextRoom& room, std::int32_t tag, int value_count, const TValue& value) {
  WriteField(room, tag);
  for (int j = 0; j < value_count; ++j) WriteField(room, value(j));
}

// A point's count weight entries, entry(j) being entry j; a point may have
// thousands.
template <typename TEntry>
void WritePlainWeights(TTextRoom& room, std::size_t count, const TEntry& entry) {
  room.Int(static_cast<std::int64_t>(count), "; ");
  for (std::size_t j = 0; j < count; ++j) {
    const TWeight w = entry(j);
    WriteField(room, w.Bone);
    WriteField(room, w.Weight);
  }
}

// A point's count weight entries in the dump's form, entry(j) being entry
// j: as read, or (converted) each weight scaled by the constant W and the
// list ended by -1.
template <typename TEntry>
void WriteWeights(TTextRoom& room, const TConfig& config, std::size_t count, const TEntry& entry) {
  if (!config.Convert) {
    WritePlainWeights(room, count, entry);
    return;
  }
  const double scale = config.Const('W').Value;
  for (std::size_t j = 0; j < count; ++j) {
    const TWeight w = entry(j);
    WriteField(room, w.Bone);
    room.Fixed(static_cast<double>(w.Weight) * scale, "; ");
  }
  room.Text("-1; ");
}

inline constexpr std::string_view kMaterialLine = CP1251("// материал = ");

// A part entry, with the material line first where its material differs
// from that of the entry before (-1 before the first).
inline void WritePlainEntry(TTextRoom& room, const TPartEntry& e, std::int32_t material_before) {
  if (e.Material != material_before) {
    room.Text(kMaterialLine);
    room.Int(e.Material, "\r\n");
  }
  WriteField(room, e.Point1);
  WriteField(room, e.Point2);
  WriteField(room, e.Point3);
  WriteField(room, e.Extra);
}

}  // namespace tessel
