// tessel: dumps X2 BOB model files as commented text.
#include "decoders/input_rows.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <span>
#include <vector>

#include "decoders/body_rows.h"
#include "decoders/table_records.h"
#include "io/in_stream.h"
#include "io/table_writer.h"

namespace tessel {

namespace {

// Writes a table's rows from its records, a batch per stretch its marks
// cut: the batch reads the stretch from the input where it is formatted,
// row k written by row(text, batch, k, at, number) as TRowBatches asks.
template <typename TRow>
void WriteMarkedRows(TDecoder& d, const std::vector<TRecordMark>& marks, const TRow& row) {
  TRowBatches batches(d.Out, d.Tables);
  for (std::size_t m = 0; m + 1 < marks.size(); ++m) {
    batches.Read(d.In.File(), marks[m].At, static_cast<std::size_t>(marks[m + 1].At - marks[m].At));
    batches.Add(marks[m + 1].Record - marks[m].Record, marks[m].Record, row);
  }
  batches.Finish();
}

struct TPointRow {
  const TBufferedFile* file;

  std::size_t operator()(TDumpWriter& text, std::span<const std::uint8_t> batch, std::size_t, std::size_t at,
                         const TDecimalCounter& number) const {
    const std::uint8_t* const p = batch.data() + at;
    const std::int32_t tag = at + 2 <= batch.size() ? BigEndianWord(p) : 0;
    const std::size_t bytes = PointRecordBytes(tag);
    if (at + bytes > batch.size()) InputChanged(*file);
    WriteNumberedRow(text, number, [&](TTextRoom& room) {
      WritePlainPoint(room, tag, KnownValueCount(tag), [p](int j) { return BigEndianLong(p + 2 + 4 * j); });
    });
    return at + bytes;
  }
};

// Which points the rows of a weight table are of: row m of point
// order[m], the points in increasing order (the merged ones), or of point
// m where there is no order; the first covered points have their records
// in the input.
struct TWeightRows {
  const TIndex* order;
  std::size_t covered;

  std::size_t PointOf(std::size_t row) const { return order != nullptr ? static_cast<std::size_t>((*order)[row]) : row; }
};

// The offset after count weight records from offset at of the batch.
std::size_t PassOver(const TBufferedFile& file, std::span<const std::uint8_t> batch, std::size_t at,
                     std::size_t count) {
  for (; count > 0; --count) {
    if (at + 2 > batch.size()) InputChanged(file);
    at += WeightRecordBytes(BigEndianWord(batch.data() + at));
  }
  return at;
}

// Row k of a batch of weight records that begins with the record of point
// first_record, number first. The records of the points before the first
// row's and between two rows' points are in the batch too, and passed over
// here, on the workers; a row whose point has no record has no entries.
struct TWeightsRow {
  const TConfig* config;
  const TBufferedFile* file;
  TWeightRows rows;
  std::size_t first;
  std::size_t first_record;

  std::size_t operator()(TDumpWriter& text, std::span<const std::uint8_t> batch, std::size_t k, std::size_t at,
                         const TDecimalCounter& number) const {
    const std::size_t point = rows.PointOf(first + k);
    const std::uint8_t* p = nullptr;
    std::size_t weight_count = 0;
    if (point < rows.covered) {
      at = PassOver(*file, batch, at, point - (k > 0 ? rows.PointOf(first + k - 1) + 1 : first_record));
      if (at + 2 > batch.size()) InputChanged(*file);
      p = batch.data() + at;
      weight_count = static_cast<std::size_t>(BigEndianWord(p));
      at += WeightRecordBytes(static_cast<std::int32_t>(weight_count));
      if (at > batch.size()) InputChanged(*file);
    }
    WriteNumberedRow(text, number, [&](TTextRoom& room) {
      WriteWeights(room, *config, weight_count, [p](std::size_t j) {
        const std::uint8_t* entry = p + 2 + 6 * j;
        return TWeight{static_cast<std::uint16_t>(BigEndianWord(entry)), BigEndianLong(entry + 2)};
      });
    });
    return at;
  }
};

// The mark of the stretch that holds record r of the marked records.
std::size_t MarkOf(const std::vector<TRecordMark>& marks, std::size_t r) {
  const auto after = std::upper_bound(marks.begin(), marks.end(), r,
                                      [](std::size_t record, const TRecordMark& mark) { return record < mark.Record; });
  return static_cast<std::size_t>(after - marks.begin()) - 1;
}

// A part entry as the input has it, and the batch of a stretch of entries:
// the material of each, then the entries.
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kMaterialBytes = 4;

// Row k of a batch of rows entries, formatted by entry_text;
// material_before is the material of the entry before the batch's first
// (-1: there is none).
struct TPartRow {
  const TPartRowText* entry_text;
  std::int32_t material_before;
  std::size_t rows;

  std::int32_t Material(std::span<const std::uint8_t> batch, std::size_t k) const {
    std::int32_t material = 0;
    std::memcpy(&material, batch.data() + kMaterialBytes * k, sizeof material);
    return material;
  }
  TPartEntry Entry(std::span<const std::uint8_t> batch, std::size_t k) const {
    const std::uint8_t* const p = batch.data() + kMaterialBytes * rows + kEntryBytes * k;
    return {Material(batch, k), BigEndianLong(p), BigEndianLong(p + 4), BigEndianLong(p + 8), BigEndianLong(p + 12)};
  }
  std::size_t operator()(TDumpWriter& text, std::span<const std::uint8_t> batch, std::size_t k, std::size_t at,
                         const TDecimalCounter& number) const {
    if (k + kPartsReadAhead < rows) entry_text->Prefetch(Entry(batch, k + kPartsReadAhead));
    entry_text->WriteRow(text, Entry(batch, k), k == 0 ? material_before : Material(batch, k - 1), number);
    return at;
  }
};

// The materials of count entries of material onto the end of the batch.
void AddMaterials(std::vector<std::uint8_t>& batch, std::int32_t material, std::size_t count) {
  std::uint8_t bytes[kMaterialBytes];
  std::memcpy(bytes, &material, sizeof material);
  for (std::size_t e = 0; e < count; ++e) batch.insert(batch.end(), bytes, bytes + kMaterialBytes);
}

}  // namespace

void WriteInputPoints(TDecoder& d, const TInputTables& input) {
  WriteMarkedRows(d, input.PointMarks, TPointRow{&d.In.File()});
}

// Each batch holds the records of the points from its first row's to its
// last row's, read as one stretch from the mark before the first: the main
// thread only finds the marks.
void WriteInputWeights(TDecoder& d, const TInputTables& input, std::size_t count, const TIndex* order) {
  const TWeightRows rows{order, input.WeightPoints()};
  const std::vector<TRecordMark>& marks = input.WeightMarks;
  TRowBatches batches(d.Out, d.Tables);
  for (std::size_t first = 0; first < count;) {
    std::size_t last = std::min(count, first + d.Tables.PieceRows());
    const std::size_t point = rows.PointOf(first);
    std::size_t first_record = 0;
    if (point < rows.covered) {
      const std::size_t begin = MarkOf(marks, point);
      // The stretches within kRecordBatchBytes, one at least: the rows of
      // points past them wait for the next batch.
      const std::int64_t most = marks[begin].At + static_cast<std::int64_t>(kRecordBatchBytes);
      std::size_t end = begin + 1;
      while (end + 1 < marks.size() && marks[end + 1].At <= most) ++end;
      const std::size_t past = end + 1 < marks.size() ? marks[end].Record : std::numeric_limits<std::size_t>::max();
      while (last > first + 1 && rows.PointOf(last - 1) >= past) --last;
      end = MarkOf(marks, std::min(rows.PointOf(last - 1), rows.covered - 1)) + 1;
      first_record = marks[begin].Record;
      batches.Read(d.In.File(), marks[begin].At, static_cast<std::size_t>(marks[end].At - marks[begin].At));
    }
    batches.Add(last - first, first, TWeightsRow{&d.Config, &d.In.File(), rows, first, first_record});
    first = last;
  }
  batches.Finish();
}

// Each batch holds the materials of its entries, then reads the entries of
// each run it takes from the input.
void WriteInputParts(TDecoder& d, const TInputTables& input, const TPartRowText& entry_text) {
  const std::size_t batch_rows =
      std::min(d.Tables.PieceRows(), kRecordBatchBytes / (kMaterialBytes + kEntryBytes));
  TRowBatches batches(d.Out, d.Tables);
  std::size_t first = 0;  // the number of the batch's first entry
  std::size_t rows = 0;   // the entries in the batch
  std::int32_t material_before = -1;  // of the entry before the batch's first
  std::int32_t material_last = -1;    // of the batch's last entry
  const auto add = [&] {
    batches.Add(rows, first, TPartRow{&entry_text, material_before, rows});
    first += rows;
    rows = 0;
    material_before = material_last;
  };
  for (const TPartRun& run : input.PartRuns) {
    for (std::size_t taken = 0; taken < run.Count;) {
      const std::size_t n = std::min<std::size_t>(run.Count - taken, batch_rows - rows);
      AddMaterials(batches.Input(), run.Material, n);
      batches.Read(d.In.File(), run.At + static_cast<std::int64_t>(kEntryBytes * taken), kEntryBytes * n);
      material_last = run.Material;
      taken += n;
      rows += n;
      if (rows == batch_rows) add();
    }
  }
  if (rows > 0) add();
  batches.Finish();
}

}  // namespace tessel
