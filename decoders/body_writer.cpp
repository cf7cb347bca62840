// tessel: dumps X2 BOB model files as commented text.
#include "decoders/body_writer.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <span>
#include <vector>

#include "config/config_values.h"
#include "decoders/body_rows.h"
#include "decoders/input_rows.h"
#include "decoders/point_merge.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"
#include "io/table_writer.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// The tables have millions of rows: the table writer (io/table_writer.h)
// takes them row by row, each row through a TDumpWriter that formats every
// number straight into the dump or a piece's memory, into one room. Lines
// written by other means (the point-tag error line) come after the table's
// rows.

void WriteCountLine(TDumpWriter& text, std::string_view label, std::size_t count, std::string_view end) {
  text.Text(label);
  text.Int(static_cast<std::int64_t>(count), end);
}

// Position value j of p times F, rounded with halves to the even neighbour.
std::int64_t RoundedPosition(const TPoint& points, const TIPoint& p, std::uint32_t j, double f) {
  return RoundHalfEven(static_cast<double>(points.Value(p, j)) * f);
}

void WritePoint(TTextRoom& room, const TConfig& config, const TPoint& points, const TIPoint& p, int value_count) {
  if (config.Convert) {
    const double f = config.Const('F').Value;
    for (std::uint32_t j = 0; j < 3; ++j) WriteField(room, RoundedPosition(points, p, j, f));
    return;
  }
  WritePlainPoint(room, p.PointTag, value_count, [&](int j) { return points.Value(p, static_cast<std::uint32_t>(j)); });
}

void WritePointRow(TDumpWriter& text, const TConfig& config, const TPoint& points, const TIPoint& p,
                   const TDecimalCounter& number) {
  WriteNumberedRow(text, number,
                   [&](TTextRoom& room) { WritePoint(room, config, points, p, KnownValueCount(p.PointTag)); });
}

void WriteWeightsRow(TDumpWriter& text, const TConfig& config, std::span<const TWeight> weights,
                     const TDecimalCounter& number) {
  WriteNumberedRow(text, number, [&](TTextRoom& room) {
    WriteWeights(room, config, weights.size(), [weights](std::size_t j) { return weights[j]; });
  });
}

// The point of the body that a part entry's index names, if there is one.
const TIPoint* NamedPoint(const TPoint& points, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= points.Points.size()) return nullptr;
  return &points.Points[static_cast<std::size_t>(index)];
}

// The merged index of a point; an index that names no point as read.
std::int32_t MergedIndex(const TIndex& point_map, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= point_map.size()) return index;
  return point_map[static_cast<std::size_t>(index)];
}

// What the converted part table needs of a point, gathered once per body
// into one record per point of BodyPoints: the entries name points all
// over tables far larger than the processor's caches, and so each corner
// costs one memory access instead of one for the point's record, one for
// its values and one for its merged index.
struct TEntryPoint {
  std::int32_t merged;     // the merged index (MergedIndex)
  std::int32_t corner[2];  // values 3 and 4, the corner pair
  std::int32_t last;       // L, or kAskThePoint
};
// L of a point of unknown tag, and of a point whose L is this very value:
// LastOfAskedPoint tells them apart by the point's tag.
constexpr std::int32_t kAskThePoint = std::numeric_limits<std::int32_t>::min();

// L of the entry's first point, a point of the body whose record says
// kAskThePoint. A point of an unknown tag says so inside the entry's line
// and gives -1; any other has that very value. Only the point's tag is
// read: the point's values are given up once the records are gathered.
constexpr std::string_view kUnknownTagInEntry = CP1251("Неизвестный тег в POINT ");

std::int32_t LastOfAskedPoint(TTextRoom& room, const TPoint& points, std::int32_t index) {
  const TIPoint* p = NamedPoint(points, index);
  if (p == nullptr || KnownValueCount(p->PointTag) != 0) return kAskThePoint;
  room.Text(kUnknownTagInEntry);
  room.Hex(static_cast<std::uint32_t>(p->PointTag), 8, "\r\n");
  return -1;
}

// The records of all the body's points, four values each (merged, the
// corner pair, last), in an array of their own or, where that fits, in the
// memory of the points' values, which they replace.
class TEntryPoints {
 public:
  TEntryPoints() = default;
  // Gathers the records from the body, and takes its values' memory for
  // them where each record can be written over values already read (the
  // body keeps no values then).
  TEntryPoints(TTableWriter& tables, TBodyModel& body);

  std::size_t size() const { return size_; }
  TEntryPoint operator[](std::size_t i) const {
    const std::int32_t* r = data_ + kValues * i;
    return {r[0], {r[1], r[2]}, r[3]};
  }
  const void* Address(std::size_t i) const { return data_ + kValues * i; }

 private:
  static constexpr std::size_t kValues = 4;
  // Writes the record of point i at records, once it has read the point.
  static void Gather(std::int32_t* records, const TBodyModel& body, std::size_t i);
  static bool FitsInValues(const TPoint& points);
  void GatherInPlace(TBodyModel& body);
  void GatherApart(TTableWriter& tables, const TBodyModel& body);

  std::vector<std::int32_t> values_;        // the points' values, overwritten by the records
  std::unique_ptr<std::int32_t[]> apart_;  // or the records' own memory
  const std::int32_t* data_ = nullptr;
  std::size_t size_ = 0;
};

TEntryPoints::TEntryPoints(TTableWriter& tables, TBodyModel& body) : size_(body.BodyPoints.Points.size()) {
  if (FitsInValues(body.BodyPoints)) {
    GatherInPlace(body);
  } else {
    GatherApart(tables, body);
  }
}

void TEntryPoints::Gather(std::int32_t* records, const TBodyModel& body, std::size_t i) {
  const TPoint& points = body.BodyPoints;
  const TIPoint& p = points.Points[i];
  const int value_count = KnownValueCount(p.PointTag);
  const std::int32_t record[kValues] = {
      MergedIndex(body.PointMap, static_cast<std::int32_t>(i)), points.Value(p, 3), points.Value(p, 4),
      value_count == 0 ? kAskThePoint : points.LastValue(p)};
  std::copy(record, record + kValues, records + kValues * i);
}

// Whether the records, written in order from the start of the values,
// each after its point's values are read, never reach values still to be
// read: those of every point after point i begin at 4 (i + 1) or later.
bool TEntryPoints::FitsInValues(const TPoint& points) {
  std::size_t first_after = points.Values.size();  // where the values after point i begin, at the earliest
  for (std::size_t i = points.Points.size(); i-- > 0;) {
    if (first_after < kValues * (i + 1)) return false;
    const TIPoint& p = points.Points[i];
    if (p.ValueCount != 0) first_after = std::min<std::size_t>(first_after, p.ValueStart);
  }
  return true;
}

// One pass in order, on this thread: the records overwrite values that
// earlier records' points have read.
void TEntryPoints::GatherInPlace(TBodyModel& body) {
  std::int32_t* const records = body.BodyPoints.Values.data();
  for (std::size_t i = 0; i < size_; ++i) Gather(records, body, i);
  values_ = std::move(body.BodyPoints.Values);
  body.BodyPoints.Values = {};
  data_ = values_.data();
}

// The records are made without zeros, so each page of them is first
// touched by the worker that fills it.
void TEntryPoints::GatherApart(TTableWriter& tables, const TBodyModel& body) {
  apart_ = LargeArray<std::int32_t>(kValues * size_);
  std::int32_t* const records = apart_.get();
  tables.RunOnPieces(size_, [records, &body](std::size_t begin, std::size_t end) {
    for (std::size_t i = begin; i < end; ++i) Gather(records, body, i);
  });
  data_ = records;
}

// The record of the point an entry's index names; an index that names no
// point has its index as read as its merged index (there is one record for
// each point), the corner pair 0, 0 and L -1.
TEntryPoint EntryPoint(const TEntryPoints& table, std::int32_t index) {
  if (index >= 0 && static_cast<std::size_t>(index) < table.size()) return table[static_cast<std::size_t>(index)];
  return {index, {0, 0}, -1};
}

// The corner pair scaled by c, each followed by "; ", then " ".
void WriteCornerPair(TTextRoom& room, double c, const TEntryPoint& p) {
  room.Fixed(static_cast<double>(p.corner[0]) * c, "; ");
  room.Fixed(static_cast<double>(p.corner[1]) * c, "; ");
  room.Text(" ");
}

void WriteConvertedEntry(TTextRoom& room, double c, const TBodyModel& body, const TPartEntry& e,
                         const TEntryPoints& table) {
  const TPart& parts = body.BodyParts;
  const TEntryPoint corners[3] = {EntryPoint(table, e.Point1), EntryPoint(table, e.Point2), EntryPoint(table, e.Point3)};
  WriteField(room, e.Material);
  for (const TEntryPoint& p : corners) WriteField(room, p.merged);
  const std::int32_t last = corners[0].last == kAskThePoint ? LastOfAskedPoint(room, body.BodyPoints, e.Point1) : corners[0].last;
  if (parts.MaterialCount == 0) {
    room.Text("-17; ");
    WriteField(room, last);
    return;
  }
  if (last == 0) {
    room.Text("-9; ");
  } else {
    room.Text("-25; ");
    WriteField(room, last);
  }
  for (const TEntryPoint& p : corners) WriteCornerPair(room, c, p);
}

// The converted form reads ahead: the records of the entry kPartsReadAhead
// further on are loaded while this one is written.
void PrefetchCorners(const TPartEntry& e, const TEntryPoints& table) {
  for (const std::int32_t index : {e.Point1, e.Point2, e.Point3}) {
    if (index >= 0 && static_cast<std::size_t>(index) < table.size()) PrefetchMemory(table.Address(static_cast<std::size_t>(index)));
  }
}

// The text of the part entries in each form, wherever the entries are.
class TPlainPartText final : public TPartRowText {
 public:
  void WriteRow(TDumpWriter& text, const TPartEntry& e, std::int32_t material_before,
                const TDecimalCounter& number) const override {
    WriteNumberedRow(text, number, [&](TTextRoom& room) { WritePlainEntry(room, e, material_before); });
  }
};

class TConvertedPartText final : public TPartRowText {
 public:
  TConvertedPartText(const TConfig& config, const TBodyModel& body, const TEntryPoints& table)
      : c_(config.Const('C').Value), body_(body), table_(table) {}
  void WriteRow(TDumpWriter& text, const TPartEntry& e, std::int32_t, const TDecimalCounter& number) const override {
    WriteNumberedRow(text, number, [&](TTextRoom& room) { WriteConvertedEntry(room, c_, body_, e, table_); });
  }
  void Prefetch(const TPartEntry& e) const override { PrefetchCorners(e, table_); }

 private:
  double c_;
  const TBodyModel& body_;
  const TEntryPoints& table_;
};

// The rows of a point table up to its first point of unknown kind, where
// the table ends.
std::size_t KnownRows(const TPointTable& table) {
  std::size_t rows = 0;
  while (rows < table.Count() && KnownValueCount(table.At(rows).PointTag) != 0) ++rows;
  return rows;
}

// Entry i of the body's part table.
void WritePartRow(TDumpWriter& text, const TPartRowText& entry_text, const std::vector<TPartEntry>& entries,
                  std::size_t i, const TDecimalCounter& number) {
  if (i + kPartsReadAhead < entries.size()) entry_text.Prefetch(entries[i + kPartsReadAhead]);
  entry_text.WriteRow(text, entries[i], i == 0 ? -1 : entries[i - 1].Material, number);
}

// The converted part table needs neither the weights nor the merged point
// list: they are given up before it gathers its records of the points,
// which then take their room instead of adding to the body's peak. Once
// gathered, the records hold all it needs of the points' values and of the
// point map, and those are given up too.
void ReleaseWrittenTables(TBodyModel& body) {
  std::vector<TWeight>().swap(body.BodyPoints.Weights);
  TIndex().swap(body.MergedPoints.Points);
}
void ReleaseGatheredTables(TBodyModel& body) {
  std::vector<std::int32_t>().swap(body.BodyPoints.Values);
  TIndex().swap(body.PointMap);
}

// The text around the rows of each of the three tables, whatever their
// rows come from: the head line (its label, the row count and what follows
// it; the point table's only with Verbose on), and the end (a line of the
// converted form, then blank lines).
struct TTableText {
  std::string_view label;
  std::string_view after_count;
  bool verbose_only;
  std::string_view converted_end;
  std::string_view blank_lines;
};
constexpr TTableText kPointsText{"//POIN ", "\r\n", true, "-1; -1; -1; // End of POIN.\r\n", "\r\n\r\n"};
constexpr TTableText kWeightsText{"WEIGHTS ", ";\r\n", false, "-1;\r\n", "\r\n\r\n"};
constexpr TTableText kPartsText{"//parts = ", "\r\n", false,
                                "-99; 00000000000010000001;\r\n-99; 0000000000000000; /Mark end of body\r\n", "\r\n"};

void WriteTableHead(TDecoder& d, const TTableText& table, std::size_t count) {
  if (table.verbose_only && !d.Config.Verbose) return;
  TDumpWriter text(d.Out);
  WriteCountLine(text, table.label, count, table.after_count);
}

void WriteTableEnd(TDecoder& d, const TTableText& table) {
  TDumpWriter text(d.Out);
  if (d.Config.Convert) text.Text(table.converted_end);
  text.Text(table.blank_lines);
}

// The part table; in the converted form with the records gathered of the
// body's points.
void WriteParts(TDecoder& d, const TBodyModel& body, const TEntryPoints& records) {
  const TConfig& config = d.Config;
  const TInputTables& input = body.Input;
  const std::vector<TPartEntry>& entries = body.BodyParts.Entries;
  WriteTableHead(d, kPartsText, input.PartsInInput ? input.PartCount() : entries.size());
  const TPlainPartText plain;
  const TConvertedPartText converted(config, body, records);
  const TPartRowText& entry_text = config.Convert ? static_cast<const TPartRowText&>(converted) : plain;
  if (input.PartsInInput) {
    WriteInputParts(d, input, entry_text);
  } else {
    d.Tables.WriteRows(d.Out, entries.size(), [&](TDumpWriter& text, std::size_t i, const TDecimalCounter& number) {
      WritePartRow(text, entry_text, entries, i, number);
    });
  }
  WriteTableEnd(d, kPartsText);
}

// The plain form: each table from the body's tables, or from the input
// where it stands there.
void WritePlainBody(TDecoder& d, const TBodyModel& body) {
  const TInputTables& input = body.Input;
  const TPointTable points(body.BodyPoints);
  if (!input.PointsInInput()) {
    WritePOIN(d, points);
  } else {
    WriteTableHead(d, kPointsText, input.PointCount());
    WriteInputPoints(d, input);
    WriteTableEnd(d, kPointsText);
  }
  WriteWEIGHTS(d, points, input);
  WriteParts(d, body, TEntryPoints());
}

}  // namespace

void WriteBody(TDecoder& d, TBodyModel& body) {
  if (!d.Config.Convert) {
    WritePlainBody(d, body);
    return;
  }
  {
    const TPointTable merged(body.MergedPoints, body.BodyPoints);
    WritePOIN(d, merged);
    WriteWEIGHTS(d, merged, body.Input);
  }
  ReleaseWrittenTables(body);
  const TEntryPoints records(d.Tables, body);
  ReleaseGatheredTables(body);
  WriteParts(d, body, records);
}

void WritePOIN(TDecoder& d, const TPointTable& table) {
  const TConfig& config = d.Config;
  TOutStream& out = d.Out;
  WriteTableHead(d, kPointsText, table.Count());
  const std::size_t rows = KnownRows(table);
  d.Tables.WriteRows(out, rows, [&](TDumpWriter& text, std::size_t i, const TDecimalCounter& number) {
    WritePointRow(text, config, table.Source(), table.At(i), number);
  });
  if (rows < table.Count()) {  // its error line
    PointValueCount(d, table.At(rows).PointTag, table.Source().UnknownTagOffset);
  }
  WriteTableEnd(d, kPointsText);
}

void WriteWEIGHTS(TDecoder& d, const TPointTable& table, const TInputTables& input) {
  if (!table.HasWeights()) return;
  const TConfig& config = d.Config;
  const std::size_t count = input.PointsInInput() ? input.PointCount() : table.Count();
  WriteTableHead(d, kWeightsText, count);
  if (input.PointsInInput() || input.WeightsInInput()) {
    WriteInputWeights(d, input, count, table.Order());
  } else {
    d.Tables.WriteRows(d.Out, count, [&](TDumpWriter& text, std::size_t i, const TDecimalCounter& number) {
      WriteWeightsRow(text, config, table.Source().WeightsOf(table.At(i)), number);
    });
  }
  WriteTableEnd(d, kWeightsText);
}

}  // namespace tessel
