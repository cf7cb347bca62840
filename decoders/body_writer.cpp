// tessel: dumps X2 BOB model files as commented text.
#include "decoders/body_writer.h"

#include <span>

#include "config/config_values.h"
#include "decoders/point_merge.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

namespace {

void AppendField(std::string& line, std::int64_t value) {
  AppendInt(line, value);
  line += "; ";
}

void AppendIndexComment(std::string& line, std::size_t index) {
  line += "// ";
  AppendInt(line, static_cast<std::int64_t>(index));
  line += "\r\n";
}

void WriteCountLine(TIOStream& out, std::string& line, const char* label, std::size_t count, const char* end) {
  line = label;
  AppendInt(line, static_cast<std::int64_t>(count));
  line += end;
  WriteText(out, line);
}

// Position value j of p times F, rounded with halves to the even neighbour.
std::int64_t RoundedPosition(const TPoint& points, const TIPoint& p, std::uint32_t j) {
  return RoundHalfEven(static_cast<double>(points.Value(p, j)) * Const('F').Value);
}

void AppendPoint(std::string& line, const TPoint& points, const TIPoint& p, int value_count) {
  if (Config.Convert) {
    for (std::uint32_t j = 0; j < 3; ++j) AppendField(line, RoundedPosition(points, p, j));
    return;
  }
  AppendField(line, p.PointTag);
  for (int j = 0; j < value_count; ++j) AppendField(line, points.Value(p, static_cast<std::uint32_t>(j)));
}

void AppendWeights(std::string& line, std::span<const TWeight> weights) {
  if (!Config.Convert) AppendField(line, static_cast<std::int64_t>(weights.size()));
  for (const TWeight& w : weights) {
    AppendField(line, w.Bone);
    if (Config.Convert) {
      AppendFixed(line, static_cast<double>(w.Weight) * Const('W').Value);
      line += "; ";
    } else {
      AppendField(line, w.Weight);
    }
  }
  if (Config.Convert) line += "-1; ";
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
std::int32_t LastValue(std::string& line, std::int32_t index) {
  const TIPoint* p = NamedPoint(index);
  if (p == nullptr) return -1;
  const int value_count = KnownValueCount(p->PointTag);
  if (value_count == 0) {
    line += CP1251("Неизвестный тег в POINT ");
    AppendHexLong(line, p->PointTag);
    line += "\r\n";
    return -1;
  }
  return BodyPoints.Value(*p, static_cast<std::uint32_t>(value_count - 1));
}

// Values 3 and 4 of the named point, scaled by C; 0, 0 when it names none.
void AppendCornerPair(std::string& line, std::int32_t index) {
  const TIPoint* p = NamedPoint(index);
  WriteScaled(line, p != nullptr ? BodyPoints.Value(*p, 3) : 0);
  WriteScaled(line, p != nullptr ? BodyPoints.Value(*p, 4) : 0);
  line += " ";
}

void AppendConvertedEntry(std::string& line, const TPart& parts, const TPartEntry& e) {
  const std::int32_t corners[3] = {e.Point1, e.Point2, e.Point3};
  AppendField(line, e.Material);
  for (const std::int32_t index : corners) AppendField(line, MergedIndex(index));
  const std::int32_t last = LastValue(line, e.Point1);
  if (parts.MaterialCount == 0) {
    line += "-17; ";
    AppendField(line, last);
    return;
  }
  if (last == 0) {
    line += "-9; ";
  } else {
    line += "-25; ";
    AppendField(line, last);
  }
  for (const std::int32_t index : corners) AppendCornerPair(line, index);
}

void AppendPlainEntry(std::string& line, const TPartEntry& e) {
  AppendField(line, e.Point1);
  AppendField(line, e.Point2);
  AppendField(line, e.Point3);
  AppendField(line, e.Extra);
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
  std::string line;
  if (Config.Verbose) WriteCountLine(out, line, "//POIN ", table.Count(), "\r\n");
  for (std::size_t i = 0; i < table.Count(); ++i) {
    const TIPoint& p = table.At(i);
    const int value_count = PointValueCount(p.PointTag, out);
    if (value_count == 0) break;  // the table ends at a point of unknown kind
    line.clear();
    AppendPoint(line, table.Source(), p, value_count);
    AppendIndexComment(line, i);
    WriteText(out, line);
  }
  if (Config.Convert) WriteText(out, "-1; -1; -1; // End of POIN.\r\n");
  WriteText(out, "\r\n\r\n");
}

void WriteWEIGHTS(const TPointTable& table, TIOStream& out) {
  if (!table.HasWeights()) return;
  std::string line;
  WriteCountLine(out, line, "WEIGHTS ", table.Count(), ";\r\n");
  for (std::size_t i = 0; i < table.Count(); ++i) {
    line.clear();
    AppendWeights(line, table.Source().WeightsOf(table.At(i)));
    AppendIndexComment(line, i);
    WriteText(out, line);
  }
  if (Config.Convert) WriteText(out, "-1;\r\n");
  WriteText(out, "\r\n\r\n");
}

void WriteParts(const TPart& parts, TIOStream& out) {
  std::string line;
  WriteCountLine(out, line, "//parts = ", parts.Entries.size(), "\r\n");
  std::int32_t material = -1;
  for (std::size_t i = 0; i < parts.Entries.size(); ++i) {
    const TPartEntry& e = parts.Entries[i];
    line.clear();
    if (e.Material != material) {
      material = e.Material;
      if (!Config.Convert) {
        line += CP1251("// материал = ");
        AppendInt(line, material);
        line += "\r\n";
      }
    }
    if (Config.Convert) {
      AppendConvertedEntry(line, parts, e);
    } else {
      AppendPlainEntry(line, e);
    }
    AppendIndexComment(line, i);
    WriteText(out, line);
  }
  if (Config.Convert) {
    WriteText(out, "-99; 00000000000010000001;\r\n-99; 0000000000000000; /Mark end of body\r\n");
  }
  WriteText(out, "\r\n");
}

void WriteScaled(std::string& line, std::int32_t value) {
  AppendFixed(line, static_cast<double>(value) * Const('C').Value);
  line += "; ";
}

}  // namespace tessel
