// tessel: dumps X2 BOB model files as commented text.
#include "decoders/input_rows.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "decoders/body_rows.h"
#include "decoders/table_records.h"
#include "io/in_stream.h"
#include "io/table_writer.h"

namespace tessel {

namespace {

// A batch ends after this many bytes, or PieceRows rows: enough batches to
// keep every worker busy, each small enough to stay in the caches.
constexpr std::size_t kBatchBytes = 64 * 1024;

// Writes rows [0, count) from the records at offset at of the input, row k
// by row(text, batch, k, at, number) as TRowBatches asks.
template <typename TBytes, typename TRow>
void WriteRecordRows(TDecoder& d, std::int64_t at, std::size_t count, const TBytes& record_bytes, const TRow& row) {
  if (count == 0) return;
  const TRevisit revisit(d.In, at);
  TRowBatches batches(d.Out, d.Tables);
  for (std::size_t first = 0; first < count;) {
    const std::size_t rows =
        PassRecords(d.In, &batches.Input(), kBatchBytes, std::min(count - first, d.Tables.PieceRows()), record_bytes);
    batches.Add(rows, first, row);
    first += rows;
  }
  batches.Finish();
}

struct TPointRow {
  std::size_t operator()(TDumpWriter& text, std::span<const std::uint8_t> batch, std::size_t, std::size_t at,
                         const TDecimalCounter& number) const {
    const std::uint8_t* const p = batch.data() + at;
    const std::int32_t tag = BigEndianWord(p);
    const int value_count = KnownValueCount(tag);
    TTextRoom room = text.Row();
    WritePlainPoint(room, tag, value_count, [p](int j) { return BigEndianLong(p + 2 + 4 * j); });
    WriteIndexComment(room, number);
    text.Filled(room);
    return at + PointRecordBytes(tag);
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

// The offset after count weight records from offset at of the batch, or
// its end.
std::size_t PassOver(std::span<const std::uint8_t> batch, std::size_t at, std::size_t count) {
  for (; count > 0 && at + 2 <= batch.size(); --count) at += WeightRecordBytes(BigEndianWord(batch.data() + at));
  return std::min(at, batch.size());
}

// Row k of a batch of weight records that begins with the record of the
// point of its first row, number first. The records of the points between
// two rows' points are in the batch too, and passed over here, on the
// workers; a row whose point has no record has no entries.
struct TWeightsRow {
  const TConfig* config;
  TWeightRows rows;
  std::size_t first;

  std::size_t operator()(TDumpWriter& text, std::span<const std::uint8_t> batch, std::size_t k, std::size_t at,
                         const TDecimalCounter& number) const {
    const std::size_t point = rows.PointOf(first + k);
    const std::uint8_t* p = nullptr;
    std::size_t weight_count = 0;
    if (point < rows.covered) {
      if (k > 0) at = PassOver(batch, at, point - rows.PointOf(first + k - 1) - 1);
      if (at + 2 <= batch.size() && at + WeightRecordBytes(BigEndianWord(batch.data() + at)) <= batch.size()) {
        p = batch.data() + at;
        weight_count = static_cast<std::size_t>(BigEndianWord(p));
        at += WeightRecordBytes(static_cast<std::int32_t>(weight_count));
      }
    }
    TTextRoom room = text.Row();
    WriteWeights(room, *config, weight_count, [p](std::size_t j) {
      const std::uint8_t* entry = p + 2 + 6 * j;
      return TWeight{static_cast<std::uint16_t>(BigEndianWord(entry)), BigEndianLong(entry + 2)};
    });
    WriteIndexComment(room, number);
    text.Filled(room);
    return at;
  }
};

// A part entry in a batch: its material, then its 16 bytes as the input
// has them.
constexpr std::size_t kEntryBytes = 16;
constexpr std::size_t kBatchedEntryBytes = 4 + kEntryBytes;

std::int32_t BatchedMaterial(const std::uint8_t* p) {
  std::int32_t material = 0;
  std::memcpy(&material, p, sizeof material);
  return material;
}

TPartEntry BatchedEntry(const std::uint8_t* p) {
  return {BatchedMaterial(p), BigEndianLong(p + 4), BigEndianLong(p + 8), BigEndianLong(p + 12), BigEndianLong(p + 16)};
}

// Row k of a batch of entries, formatted by entry_text; material_before is
// the material of the entry before the batch's first (-1: there is none).
struct TPartRow {
  const TPartRowText* entry_text;
  std::int32_t material_before;

  std::size_t operator()(TDumpWriter& text, std::span<const std::uint8_t> batch, std::size_t k, std::size_t at,
                         const TDecimalCounter& number) const {
    const std::uint8_t* const p = batch.data() + at;
    const std::size_t ahead = at + kPartsReadAhead * kBatchedEntryBytes;
    if (ahead < batch.size()) entry_text->Prefetch(BatchedEntry(batch.data() + ahead));
    TTextRoom room = text.Row();
    entry_text->Write(room, BatchedEntry(p), k == 0 ? material_before : BatchedMaterial(p - kBatchedEntryBytes));
    WriteIndexComment(room, number);
    text.Filled(room);
    return at + kBatchedEntryBytes;
  }
};

// Copies up to most entries of material from the input's position onto
// the batch, each after its material; returns how many.
std::size_t CopyEntries(TInStream& in, std::vector<std::uint8_t>& batch, std::int32_t material, std::size_t most) {
  std::uint8_t material_bytes[4];
  std::memcpy(material_bytes, &material, sizeof material);
  std::size_t n = 0;
  while (n < most) {
    const std::span<const std::uint8_t> window = in.Window();
    const std::size_t whole = std::min(most - n, window.size() / kEntryBytes);
    const std::uint8_t* p = window.data();
    for (std::size_t e = 0; e < whole; ++e, p += kEntryBytes) {
      batch.insert(batch.end(), material_bytes, material_bytes + 4);
      batch.insert(batch.end(), p, p + kEntryBytes);
    }
    in.Skip(static_cast<std::int32_t>(whole * kEntryBytes));
    n += whole;
    if (n == most) break;
    batch.insert(batch.end(), material_bytes, material_bytes + 4);
    AppendInputBytes(in, batch, kEntryBytes);
    ++n;
  }
  return n;
}

}  // namespace

void WriteInputPoints(TDecoder& d, const TInputTables& input) {
  WriteRecordRows(d, input.PointsAt, input.PointCount, PointRecordBytes, TPointRow{});
}

// Each batch holds the records of the points from its first row's to its
// last row's, as one copy: the main thread only finds where they end.
void WriteInputWeights(TDecoder& d, const TInputTables& input, std::size_t count, const TIndex* order) {
  const TWeightRows rows{order, input.WeightPoints};
  std::optional<TRevisit> revisit;  // only where there are records to read
  if (rows.covered > 0) revisit.emplace(d.In, input.WeightsAt);
  std::size_t next = 0;  // the point whose record stands at the position
  TRowBatches batches(d.Out, d.Tables);
  for (std::size_t first = 0; first < count;) {
    std::size_t last = std::min(count, first + d.Tables.PieceRows());
    const std::size_t point = rows.PointOf(first);
    if (point < rows.covered) {
      if (point < next) {  // the points do not increase: from the first record again
        d.In.Seek(input.WeightsAt);
        next = 0;
      }
      next += PassRecords(d.In, nullptr, 0, point - next, WeightRecordBytes);
      const std::size_t wanted = std::min(rows.PointOf(last - 1), rows.covered - 1) + 1 - point;
      const std::size_t copied = PassRecords(d.In, &batches.Input(), kBatchBytes, wanted, WeightRecordBytes);
      next += copied;
      // The batch ends before the first row whose record did not come.
      if (copied < wanted) {
        while (last > first + 1 && rows.PointOf(last - 1) >= next) --last;
      }
    }
    batches.Add(last - first, first, TWeightsRow{&d.Config, rows, first});
    first = last;
  }
  batches.Finish();
}

void WriteInputParts(TDecoder& d, const TInputTables& input, const TPartRowText& entry_text) {
  if (input.PartRuns.empty()) return;
  const std::size_t batch_rows = std::min(d.Tables.PieceRows(), kBatchBytes / kBatchedEntryBytes);
  TRowBatches batches(d.Out, d.Tables);
  std::size_t first = 0;  // the number of the batch's first entry
  std::size_t rows = 0;   // the entries in the batch
  std::int32_t material_before = -1;  // of the entry before the batch's first
  const TRevisit revisit(d.In, input.PartRuns.front().At);
  for (const TPartRun& run : input.PartRuns) {
    d.In.Seek(run.At);
    for (std::size_t copied = 0; copied < run.Count;) {
      const std::size_t n =
          CopyEntries(d.In, batches.Input(), run.Material, std::min<std::size_t>(run.Count - copied, batch_rows - rows));
      copied += n;
      rows += n;
      if (rows < batch_rows) continue;
      batches.Add(rows, first, TPartRow{&entry_text, material_before});
      first += rows;
      rows = 0;
      material_before = run.Material;
    }
  }
  if (rows > 0) batches.Add(rows, first, TPartRow{&entry_text, material_before});
  batches.Finish();
}

}  // namespace tessel
