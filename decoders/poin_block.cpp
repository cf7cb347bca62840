// tessel: dumps X2 BOB model files as commented text.
// The POIN block: the body's point table, read into BodyPoints.

#include <algorithm>
#include <span>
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

// The most values a point has (tag 31).
constexpr std::size_t kMaxPointValues = 11;

// Reads the value_count values of point p into the table, which may come
// to points_after more points; false, storing nothing, when the input ends
// inside them.
bool ReadPointValues(TInputCursor& in, TPoint& table, TIPoint& p, int value_count, std::size_t points_after) {
  const std::span<const std::uint8_t> bytes = in.Bytes(4 * static_cast<std::size_t>(value_count));
  if (in.Ended()) return false;
  std::vector<std::int32_t>& values = table.Values;
  ReserveFor(values, values.size() + value_count, values.size() + kMaxPointValues * (points_after + 1));
  p.ValueStart = static_cast<std::uint32_t>(values.size());
  p.ValueCount = static_cast<std::uint16_t>(value_count);
  for (int j = 0; j < value_count; ++j) values.push_back(BigEndianLong(bytes.data() + 4 * j));
  return true;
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

// Room for the points the block declared but did not read, up to the
// table's room, as a table resized to the count keeps it; the room beyond
// the records an earlier POIN block of the body left is taken from the
// run's budget. Returns the number of points left out.
std::size_t KeepUnreadPoints(TPoint& table, std::size_t room) {
  if (table.Points.size() >= room) return 0;
  const std::size_t unread = room - table.Points.size();
  const std::size_t kept = TakeUnreadPoints(unread);
  table.Points.resize(table.Points.size() + kept);
  return unread - kept;
}

void WriteLeftOutPoints(TIOStream& out, std::size_t left_out) {
  std::string line(CP1251("//Warn: POIN: места для непрочитанных точек больше нет, пропущено строк: "));
  AppendInt(line, static_cast<std::int64_t>(left_out));
  line += ".\r\n";
  WriteText(out, line);
}

}  // namespace

void WriteUnknownPointTag(std::int32_t point_tag, TIOStream& out) {
  std::string line(CP1251("//Err: Неизвестный тег "));
  AppendHexLong(line, point_tag);
  line += CP1251(", таблица POIN пропускается.\r\n");
  WriteText(out, line);
}

// The table grows as points are read, to the point count but never beyond
// what the input can still hold; points are read up to the count all the
// same, so that a file cut short is read to its very end. A point cut
// short by the end is not kept, nor is room left for points that were
// never there. The room for points that a point of unknown kind left
// unread is made at the end, as far as the run's budget allows.
void ReadPOIN(TInputCursor& in, TIOStream& out) {
  TPoint& table = BodyPoints;
  const std::int32_t count = in.ReadLong();
  const std::size_t room = TableSize(in, count, kMinPointBytes);
  const std::vector<std::int32_t> old_values = std::exchange(table.Values, {});
  table.Points.resize(std::min(table.Points.size(), room));  // the records an earlier block left
  const auto points = static_cast<std::size_t>(std::max(count, 0));
  std::size_t i = 0;
  for (; i < points && !InputEnded(in, out); ++i) {
    if (i == table.Points.size()) {
      ReserveFor(table.Points, i + 1, room);
      table.Points.emplace_back();
    }
    TIPoint& p = table.Points[i];
    p.PointTag = in.ReadWord();
    if (in.Ended()) break;
    const int value_count = PointValueCount(p.PointTag, out);
    if (value_count == 0) break;
    if (!ReadPointValues(in, table, p, value_count, room > i ? room - i - 1 : 0)) break;
  }
  if (in.Ended()) table.Points.resize(i);
  const std::size_t left_out = in.Ended() ? 0 : KeepUnreadPoints(table, room);
  KeepUnreadValues(table, old_values, i);
  CheckClosingTag(in, out, "/POI");
  if (left_out > 0) WriteLeftOutPoints(out, left_out);
}

}  // namespace tessel
