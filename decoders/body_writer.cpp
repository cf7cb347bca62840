// tessel: dumps X2 BOB model files as commented text.
#include "decoders/body_writer.h"

#include <span>

#include "config/config_values.h"
#include "decoders/point_merge.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// The tables have millions of rows: every number goes straight into the
// dump (io/text_writer.h), followed by its separator in the same call.

void WriteField(TIOStream& out, std::int64_t value) { WriteInt(out, value, "; "); }

void WriteIndexComment(TIOStream& out, std::size_t index) {
  WriteText(out, "// ");
  WriteInt(out, static_cast<std::int64_t>(index), "\r\n");
}

void WriteCountLine(TIOStream& out, std::string_view label, std::size_t count, std::string_view end) {
  WriteText(out, label);
  WriteInt(out, static_cast<std::int64_t>(count), end);
}

// Position value j of p times F, rounded with halves to the even neighbour.
std::int64_t RoundedPosition(const TPoint& points, const TIPoint& p, std::uint32_t j, double f) {
  return RoundHalfEven(static_cast<double>(points.Value(p, j)) * f);
}

void WritePoint(TIOStream& out, const TPoint& points, const TIPoint& p, int value_count) {
  if (Config.Convert) {
    const double f = Const('F').Value;
    for (std::uint32_t j = 0; j < 3; ++j) WriteField(out, RoundedPosition(points, p, j, f));
    return;
  }
  WriteField(out, p.PointTag);
  for (int j = 0; j < value_count; ++j) WriteField(out, points.Value(p, static_cast<std::uint32_t>(j)));
}

void WriteWeights(TIOStream& out, std::span<const TWeight> weights) {
  if (!Config.Convert) {
    WriteField(out, static_cast<std::int64_t>(weights.size()));
    for (const TWeight& w : weights) {
      WriteField(out, w.Bone);
      WriteField(out, w.Weight);
    }
    return;
  }
  const double scale = Const('W').Value;
  for (const TWeight& w : weights) {
    WriteField(out, w.Bone);
    WriteFixed(out, static_cast<double>(w.Weight) * scale, "; ");
  }
  WriteText(out, "-1; ");
}

// The point of BodyPoints that a part entry's index names, if there is one.
const TIPoint* NamedPoint(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= BodyPoints.Points.size()) return nullptr;
  return &BodyPoints.Points[static_cast<std::size_t>(index)];
}

// The merged index of a point; an index that names no point as read.
std::int32_t MergedIndex(std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= PointMap.size()) return index;
  return PointMap[static_cast<std::size_t>(index)];
}

// L, the last value of the entry's first point. A point of an unknown tag
// says so inside the entry's line; it and an index that names no point give
// -1.
std::int32_t LastValue(TIOStream& out, std::int32_t index) {
  const TIPoint* p = NamedPoint(index);
  if (p == nullptr) return -1;
  const int value_count = KnownValueCount(p->PointTag);
  if (value_count == 0) {
    std::string line(CP1251("Неизвестный тег в POINT "));
    AppendHexLong(line, p->PointTag);
    line += "\r\n";
    WriteText(out, line);
    return -1;
  }
  return BodyPoints.Value(*p, static_cast<std::uint32_t>(value_count - 1));
}

// Values 3 and 4 of the named point, scaled by C; 0, 0 when it names none.
void WriteCornerPair(TIOStream& out, std::int32_t index) {
  const TIPoint* p = NamedPoint(index);
  WriteScaled(p != nullptr ? BodyPoints.Value(*p, 3) : 0, out);
  WriteScaled(p != nullptr ? BodyPoints.Value(*p, 4) : 0, out);
  WriteText(out, " ");
}

void WriteConvertedEntry(TIOStream& out, const TPart& parts, const TPartEntry& e) {
  const std::int32_t corners[3] = {e.Point1, e.Point2, e.Point3};
  WriteField(out, e.Material);
  for (const std::int32_t index : corners) WriteField(out, MergedIndex(index));
  const std::int32_t last = LastValue(out, e.Point1);
  if (parts.MaterialCount == 0) {
    WriteText(out, "-17; ");
    WriteField(out, last);
    return;
  }
  if (last == 0) {
    WriteText(out, "-9; ");
  } else {
    WriteText(out, "-25; ");
    WriteField(out, last);
  }
  for (const std::int32_t index : corners) WriteCornerPair(out, index);
}

void WritePlainEntry(TIOStream& out, const TPartEntry& e) {
  WriteField(out, e.Point1);
  WriteField(out, e.Point2);
  WriteField(out, e.Point3);
  WriteField(out, e.Extra);
}

}  // namespace

void WriteBody(TIOStream& out) {
  if (!Config.Convert) {
    WritePOIN(BodyPoints, out);
    WriteWEIGHTS(BodyPoints, out);
    WriteParts(BodyParts, out);
    return;
  }
  MergePoints();
  const TPointTable merged(MergedPoints, BodyPoints);
  WritePOIN(merged, out);
  WriteWEIGHTS(merged, out);
  WriteParts(BodyParts, out);
}

void WritePOIN(const TPointTable& table, TIOStream& out) {
  if (Config.Verbose) WriteCountLine(out, "//POIN ", table.Count(), "\r\n");
  for (std::size_t i = 0; i < table.Count(); ++i) {
    const TIPoint& p = table.At(i);
    const int value_count = PointValueCount(p.PointTag, out);
    if (value_count == 0) break;  // the table ends at a point of unknown kind
    WritePoint(out, table.Source(), p, value_count);
    WriteIndexComment(out, i);
  }
  if (Config.Convert) WriteText(out, "-1; -1; -1; // End of POIN.\r\n");
  WriteText(out, "\r\n\r\n");
}

void WriteWEIGHTS(const TPointTable& table, TIOStream& out) {
  if (!table.HasWeights()) return;
  WriteCountLine(out, "WEIGHTS ", table.Count(), ";\r\n");
  for (std::size_t i = 0; i < table.Count(); ++i) {
    WriteWeights(out, table.Source().WeightsOf(table.At(i)));
    WriteIndexComment(out, i);
  }
  if (Config.Convert) WriteText(out, "-1;\r\n");
  WriteText(out, "\r\n\r\n");
}

void WriteParts(const TPart& parts, TIOStream& out) {
  WriteCountLine(out, "//parts = ", parts.Entries.size(), "\r\n");
  std::int32_t material = -1;
  for (std::size_t i = 0; i < parts.Entries.size(); ++i) {
    const TPartEntry& e = parts.Entries[i];
    if (e.Material != material) {
      material = e.Material;
      if (!Config.Convert) {
        WriteText(out, CP1251("// материал = "));
        WriteInt(out, material, "\r\n");
      }
    }
    if (Config.Convert) {
      WriteConvertedEntry(out, parts, e);
    } else {
      WritePlainEntry(out, e);
    }
    WriteIndexComment(out, i);
  }
  if (Config.Convert) {
    WriteText(out, "-99; 00000000000010000001;\r\n-99; 0000000000000000; /Mark end of body\r\n");
  }
  WriteText(out, "\r\n");
}

void WriteScaled(std::int32_t value, TIOStream& out) {
  WriteFixed(out, static_cast<double>(value) * Const('C').Value, "; ");
}

}  // namespace tessel
