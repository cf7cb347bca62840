// tessel: dumps X2 BOB model files as commented text.
// The POIN block: the body's point table, read into BodyPoints.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// A point is at least its tag and the 7 values of the smallest kind.
constexpr std::int64_t kMinPointBytes = 2 + 7 * 4;

// Reads the value_count values of point p into the table. When the values
// outgrow what was reserved, room is made for the points still to come as
// if they were all of this kind, so that a table of one kind grows once.
void ReadPointValues(TIOStream& in, TPoint& table, TIPoint& p, int value_count, std::size_t points_after) {
  std::vector<std::int32_t>& values = table.Values;
  if (values.size() + value_count > values.capacity()) {
    values.reserve(values.size() + value_count * (points_after + 1));
  }
  p.ValueStart = static_cast<std::uint32_t>(values.size());
  p.ValueCount = static_cast<std::uint16_t>(value_count);
  values.resize(values.size() + value_count);
  ReadLongs(in, values.data() + p.ValueStart, value_count);
}

// The values of the points from index first on were not read by this
// block: like a resized table they keep what they held before it (a point
// beyond the previous table holds nothing: tag 0, no values).
void KeepUnreadValues(TPoint& table, const std::vector<std::int32_t>& old_values, std::size_t first) {
  for (std::size_t i = first; i < table.Points.size(); ++i) {
    TIPoint& p = table.Points[i];
    const auto start = old_values.begin() + p.ValueStart;
    p.ValueStart = static_cast<std::uint32_t>(table.Values.size());
    table.Values.insert(table.Values.end(), start, start + p.ValueCount);
  }
}

// The points from index i on that the input's window holds whole, read
// straight from it while the table has room for them: most points of a
// large table are such. Returns the index after the last point read; a
// point of unknown kind, one across the window's edge and one that needs
// more room are left to the point-by-point reading.
std::size_t ReadWholePoints(TIOStream& in, TPoint& table, std::size_t i, std::size_t count) {
  const std::uint8_t* p = in.ReadWindow(0);
  const std::uint8_t* const begin = p;
  const std::uint8_t* const end = p + in.WindowLeft();
  std::vector<std::int32_t>& values = table.Values;
  std::size_t filled = values.size();
  // Room for as many values as the window can hold, or the table takes.
  values.resize(filled + std::min(values.capacity() - filled, static_cast<std::size_t>(end - p) / 4));
  const std::size_t last = std::min(count, table.Points.size());
  while (i < last && end - p >= 2) {
    const std::int32_t tag = p[0] << 8 | p[1];
    const int value_count = KnownValueCount(tag);
    const auto bytes = static_cast<std::ptrdiff_t>(2 + 4 * value_count);
    if (value_count == 0 || end - p < bytes || values.size() - filled < static_cast<std::size_t>(value_count)) break;
    TIPoint& point = table.Points[i++];
    point.PointTag = tag;
    point.ValueStart = static_cast<std::uint32_t>(filled);
    point.ValueCount = static_cast<std::uint16_t>(value_count);
    for (int j = 0; j < value_count; ++j) values[filled + j] = BigEndianLong(p + 2 + 4 * j);
    filled += static_cast<std::size_t>(value_count);
    p += bytes;
  }
  values.resize(filled);
  in.Skip(static_cast<std::int32_t>(p - begin));
  return i;
}

}  // namespace

int PointValueCount(std::int32_t point_tag, TIOStream& out) {
  const int count = KnownValueCount(point_tag);
  if (count == 0) {
    std::string line(CP1251("//Err: Неизвестный тег "));
    AppendHexLong(line, point_tag);
    line += CP1251(", таблица POIN пропускается.\r\n");
    WriteText(out, line);
  }
  return count;
}

// The table is sized by the point count, but never beyond what the input
// can still hold; points are read up to the count all the same, so that a
// file cut short is read to its very end. A point cut short by the end is
// not kept, nor is room left for points that were never there.
void ReadPOIN(TIOStream& in, TIOStream& out) {
  TPoint& table = BodyPoints;
  const std::int32_t count = ReadLong(in);
  const std::size_t room = TableSize(in, count, kMinPointBytes);
  const std::vector<std::int32_t> old_values = std::exchange(table.Values, {});
  table.Points.resize(room);
  table.Values.reserve(room * KnownValueCount(25));
  const auto points = static_cast<std::size_t>(std::max(count, 0));
  std::size_t i = 0;
  for (; i < points && !InputEnded(in, out); ++i) {
    i = ReadWholePoints(in, table, i, points);
    if (i == points) break;
    if (i == table.Points.size()) table.Points.emplace_back();
    TIPoint& p = table.Points[i];
    p.PointTag = ReadWord(in);
    if (in.PastEnd()) break;
    const int value_count = PointValueCount(p.PointTag, out);
    if (value_count == 0) break;
    ReadPointValues(in, table, p, value_count, room > i ? room - i - 1 : 0);
    if (in.PastEnd()) break;
  }
  if (in.PastEnd()) table.Points.resize(i);
  KeepUnreadValues(table, old_values, i);
  CheckClosingTag(in, out, "/POI");
}

}  // namespace tessel
