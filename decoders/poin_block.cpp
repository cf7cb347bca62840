// tessel: dumps X2 BOB model files as commented text.
// The POIN block: the body's point table, read into the body's BodyPoints.

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "decoders/exact_lines.h"
#include "decoders/table_records.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// The most values a point has (tag 31).
constexpr std::size_t kMaxPointValues = 11;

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

// How many of the points_left points at p the window holds whole, up to
// the first of unknown kind, and how many values they have: the whole
// points are counted by their tags first, so that the table grows by what
// they hold and no more.
struct TWholePoints {
  std::size_t points = 0;
  std::size_t values = 0;
};
TWholePoints CountWholePoints(const std::uint8_t* p, const std::uint8_t* end, std::size_t points_left) {
  TWholePoints whole;
  while (whole.points < points_left && end - p >= 2) {
    const auto value_count = static_cast<std::size_t>(KnownValueCount(p[0] << 8 | p[1]));
    const auto bytes = static_cast<std::ptrdiff_t>(2 + 4 * value_count);
    if (value_count == 0 || end - p < bytes) break;
    ++whole.points;
    whole.values += value_count;
    p += bytes;
  }
  return whole;
}

// The values a table keeps of a point with value_count values: all, or
// those the converted form writes.
std::size_t KeptValues(const TPoint& table, std::size_t value_count) {
  return table.ConvertedValues != 0 ? kConvertedValues : value_count;
}

// Stores the whole.points points whose bytes stand at p, each its tag and
// its values as CountWholePoints counted them, as the points from index i
// on of a table with room for room points; their values go onto the end of
// the table's values: all but the last of those the table keeps, then the
// last. Every point the block reads is stored here, from the window or from
// a buffer of its own. Returns the bytes they took.
std::size_t StorePoints(TPoint& table, const std::uint8_t* p, TWholePoints whole, std::size_t i, std::size_t room) {
  std::vector<std::int32_t>& values = table.Values;
  std::size_t filled = values.size();
  const std::size_t points_after = std::max<std::size_t>(room > i ? room - i : 0, 1);
  const std::size_t kept = table.ConvertedValues != 0 ? kConvertedValues * whole.points : whole.values;
  ReserveFor(values, filled + kept, filled + KeptValues(table, kMaxPointValues) * points_after);
  values.resize(filled + kept);
  ReserveFor(table.Points, i + whole.points, room);
  if (table.Points.size() < i + whole.points) table.Points.resize(i + whole.points);
  const std::uint8_t* const begin = p;
  for (std::size_t n = 0; n < whole.points; ++n) {
    const std::int32_t tag = p[0] << 8 | p[1];
    const int value_count = KnownValueCount(tag);
    const auto point_kept = static_cast<int>(KeptValues(table, static_cast<std::size_t>(value_count)));
    TIPoint& point = table.Points[i++];
    point.PointTag = static_cast<std::uint16_t>(tag);
    point.ValueStart = static_cast<std::uint32_t>(filled);
    point.ValueCount = static_cast<std::uint16_t>(point_kept);
    for (int j = 0; j < point_kept - 1; ++j) values[filled + j] = BigEndianLong(p + 2 + 4 * j);
    values[filled + point_kept - 1] = BigEndianLong(p + 2 + 4 * (value_count - 1));
    filled += static_cast<std::size_t>(point_kept);
    p += 2 + 4 * value_count;
  }
  return static_cast<std::size_t>(p - begin);
}

// The points from index i on, up to last, that the input's window holds
// whole, stored straight from it: most points of a large table are such.
// Returns the index after the last point read; a point of unknown kind and
// one across the window's edge are left to ReadOnePoint.
std::size_t ReadWholePoints(TInStream& in, TPoint& table, std::size_t i, std::size_t last) {
  const std::span<const std::uint8_t> window = in.Window();
  const TWholePoints whole = CountWholePoints(window.data(), window.data() + window.size(), last > i ? last - i : 0);
  in.Skip(static_cast<std::int32_t>(StorePoints(table, window.data(), whole, i, last)));
  return i + whole.points;
}

// Point i, which the window does not hold whole: its tag, then its values
// gathered after the tag into a buffer of its own, stored as the window's
// points are. Returns whether it was stored; reading stops at a point of
// unknown kind (which the record keeps as its tag) and at the end of the
// input.
bool ReadOnePoint(TDecoder& d, TPoint& table, std::size_t i, std::size_t room) {
  if (i == table.Points.size()) {
    ReserveFor(table.Points, i + 1, room);
    table.Points.emplace_back();
  }
  const std::int32_t tag = ReadWord(d.In);
  table.Points[i].PointTag = static_cast<std::uint16_t>(tag);  // a word: 0 to 65535
  if (d.In.PastEnd()) return false;
  const int value_count = PointValueCount(d, tag, OffsetOfLast(d.In, 2));
  if (value_count == 0) {
    table.UnknownTagOffset = OffsetOfLast(d.In, 2);
    return false;
  }
  std::uint8_t bytes[2 + 4 * kMaxPointValues] = {static_cast<std::uint8_t>(tag >> 8), static_cast<std::uint8_t>(tag)};
  d.In.ReadExactly(bytes + 2, static_cast<std::uint16_t>(4 * value_count));
  if (d.In.PastEnd()) return false;
  StorePoints(table, bytes, {1, static_cast<std::size_t>(value_count)}, i, room);
  return true;
}

// Reads up to points points into the table from index 0 on, the table
// growing to room at most; returns the index after the last point read.
std::size_t ReadPoints(TDecoder& d, TPoint& table, std::size_t points, std::size_t room) {
  std::size_t i = 0;
  for (; i < points && !InputEnded(d); ++i) {
    i = ReadWholePoints(d.In, table, i, std::min(points, room));
    if (i == points || !ReadOnePoint(d, table, i, room)) break;
  }
  return i;
}

// The first POIN block of a body whose tables may stay in the input is
// only walked, when every point it declares stands whole in the input
// and is of a known kind: its rows come from the input then. Not in the
// converted form, whose merge looks the points up all over the table.
// Returns whether it was; else the position stays, and the block is read.
bool LeavePointsInInput(TDecoder& d, TBodyModel& body, std::int32_t count) {
  TInputTables& input = body.Input;
  if (!input.Allowed || d.Config.Convert || input.PointsInInput() || !body.BodyPoints.Points.empty() ||
      d.In.PastEnd()) {
    return false;
  }
  const auto points = static_cast<std::size_t>(std::max(count, 0));
  if (TableSize(d.In, count, kMinPointBytes) < points) return false;
  const std::int64_t at = d.In.Position();
  if (!MarkRecords(d.In, points, d.Tables.PieceRows(), kRecordBatchBytes,
                   [](std::int32_t tag) { return KnownPointRecordBytes(tag); }, input.PointMarks)) {
    d.In.Seek(at);
    return false;
  }
  return true;
}

// Room for the points the block declared but did not read, up to the
// table's room, as a table resized to the count keeps it; the room beyond
// the records an earlier POIN block of the body left is taken from the
// run's budget. Returns the number of points left out.
std::size_t KeepUnreadPoints(TUnreadPointBudget& budget, TPoint& table, std::size_t room) {
  if (table.Points.size() >= room) return 0;
  const std::size_t unread = room - table.Points.size();
  const std::size_t kept = budget.Take(unread);
  table.Points.resize(table.Points.size() + kept);
  return unread - kept;
}

// Reports the point of unknown kind that left the points unread.
void WriteLeftOutPoints(TDecoder& d, std::size_t left_out, std::int64_t offset) {
  std::string line =
      MessageStart(d.Config, CP1251("//Warn: POIN: места для непрочитанных точек больше нет, пропущено строк: "), offset);
  AppendInt(line, static_cast<std::int64_t>(left_out));
  line += ".\r\n";
  WriteText(d.Out, line);
}

}  // namespace

int PointValueCount(TDecoder& d, std::int32_t point_tag, std::int64_t offset) {
  const int count = KnownValueCount(point_tag);
  if (count == 0) {
    std::string line = MessageStart(d.Config, CP1251("//Err: Неизвестный тег "), offset);
    AppendHexLong(line, point_tag);
    line += CP1251(", таблица POIN пропускается.\r\n");
    WriteText(d.Out, line);
  }
  return count;
}

// The table grows as points are read, to the point count but never beyond
// what the input can still hold; points are read up to the count all the
// same, so that a file cut short is read to its very end. A point cut
// short by the end is not kept, nor is room left for points that were
// never there. The room for points that a point of unknown kind left
// unread is made at the end, as far as the run's budget allows.
void ReadPOIN(TDecoder& d, TBodyModel& body) {
  TPoint& table = body.BodyPoints;
  const std::int32_t count = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@POIN", {count});
  if (LeavePointsInInput(d, body, count)) {
    CheckClosingTag(d, "/POI");
    return;
  }
  StorePointsFromInput(d, body);   // the points of an earlier block, which this one changes,
  StoreWeightsFromInput(d, body);  // and their weights
  const std::size_t room = TableSize(d.In, count, kMinPointBytes);
  const std::vector<std::int32_t> old_values = std::exchange(table.Values, {});
  table.Points.resize(std::min(table.Points.size(), room));  // the records an earlier block left
  const auto points = static_cast<std::size_t>(std::max(count, 0));
  const std::size_t i = ReadPoints(d, table, points, room);
  if (d.In.PastEnd()) table.Points.resize(i);
  const std::size_t left_out = d.In.PastEnd() ? 0 : KeepUnreadPoints(d.UnreadPoints, table, room);
  KeepUnreadValues(table, old_values, i);
  CheckClosingTag(d, "/POI");
  if (left_out > 0) WriteLeftOutPoints(d, left_out, table.UnknownTagOffset);
}

void StorePointsFromInput(TDecoder& d, TBodyModel& body) {
  TInputTables& input = body.Input;
  if (!input.PointsInInput()) return;
  if (input.PointCount() > 0) {
    const TRevisit revisit(d.In, input.PointsAt());
    ReadPoints(d, body.BodyPoints, input.PointCount(), input.PointCount());
  }
  input.PointMarks = {};
}

}  // namespace tessel
