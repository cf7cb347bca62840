// tessel: dumps X2 BOB model files as commented text.
// The PART block: the body's triangles, grouped by material, read into
// the body's BodyParts as one table of entries.

#include <algorithm>
#include <limits>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "decoders/exact_lines.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

namespace {

// An entry: three point indices and the fourth value, 32 bits each.
constexpr std::int64_t kPartEntryBytes = 4 * 4;

// The group's material index, which stood at offset in the input.
void CheckMaterialIndex(TDecoder& d, const TPart& parts, std::int32_t material, std::int64_t offset) {
  if (material >= parts.MaterialCount) {
    WriteText(d.Out, MessageStart(d.Config, CP1251("Err: Индекс материала > числа объявленных материалов.\r\n"), offset));
  }
}

// The most entries the table can come to: those it holds and those the
// bytes left in the input can hold.
std::size_t MostEntries(TInStream& in, const TPart& parts) {
  return parts.Entries.size() + TableSize(in, std::numeric_limits<std::int32_t>::max(), kPartEntryBytes);
}

// Decodes the count entries of material at bytes onto the end of the
// table, which can come to most entries at the largest. Every entry the
// block keeps is decoded here, from the window or from a buffer of its own.
void AppendEntries(TPart& parts, std::int32_t material, const std::uint8_t* bytes, std::size_t count, std::size_t most) {
  std::vector<TPartEntry>& entries = parts.Entries;
  std::size_t total = entries.size();
  ReserveFor(entries, total + count, most);
  entries.resize(total + count);
  for (std::size_t j = 0; j < count; ++j, bytes += kPartEntryBytes) {
    entries[total++] = {material, BigEndianLong(bytes), BigEndianLong(bytes + 4), BigEndianLong(bytes + 8),
                        BigEndianLong(bytes + 12)};
  }
}

// The entries from number e on (up to count) that the input's window holds
// whole, decoded straight from it; returns the number after the last entry
// read.
std::int32_t ReadWholeEntries(TInStream& in, TPart& parts, std::int32_t material, std::int32_t e, std::int32_t count) {
  const std::span<const std::uint8_t> window = in.Window();
  const auto n = static_cast<std::int32_t>(
      std::min<std::int64_t>(count - e, static_cast<std::int64_t>(window.size()) / kPartEntryBytes));
  AppendEntries(parts, material, window.data(), static_cast<std::size_t>(n), MostEntries(in, parts));
  in.Skip(static_cast<std::int32_t>(n * kPartEntryBytes));
  return e + n;
}

// An entry across the window's edge, gathered into a buffer of its own and
// decoded as the window's are; returns whether it was whole (an entry cut
// short by the end of the input is not kept).
bool ReadOneEntry(TDecoder& d, TPart& parts, std::int32_t material) {
  std::uint8_t bytes[kPartEntryBytes];
  d.In.ReadExactly(bytes, kPartEntryBytes);
  if (d.In.PastEnd()) return false;
  AppendEntries(parts, material, bytes, 1, MostEntries(d.In, parts));
  return true;
}

// Reads up to count entries of material onto the end of the table.
void ReadEntries(TDecoder& d, TPart& parts, std::int32_t material, std::int32_t count) {
  for (std::int32_t e = 0; e < count && !InputEnded(d); ++e) {
    e = ReadWholeEntries(d.In, parts, material, e, count);
    if (e == count || !ReadOneEntry(d, parts, material)) break;
  }
}

// The entries of a group of a part table that stays in the input, when
// the input holds them all whole: they are passed over and noted as a run
// of the table, at entry number total on (runs an earlier PART block of
// the body left are dropped by its first group, as its entries are).
// Returns whether they were; else the table is read into BodyParts, and
// the group's entries are read.
bool LeaveEntriesInInput(TDecoder& d, TBodyModel& body, std::int32_t material, std::int32_t count,
                         std::size_t& total) {
  TInputTables& input = body.Input;
  if (!input.PartsInInput) return false;
  if (total == 0) input.PartRuns.clear();
  if (count <= 0) return true;
  if (BytesLeft(d.In) / kPartEntryBytes < count) {
    StorePartsFromInput(d, body);
    return false;
  }
  const std::int64_t at = d.In.Position();
  input.PartRuns.push_back({at, static_cast<std::uint32_t>(count), material});
  d.In.Seek(at + kPartEntryBytes * count);
  total += static_cast<std::size_t>(count);
  return true;
}

// One group: its material index, its entry count and the entries, stored
// at entry number total on (entries an earlier PART block of the body left
// from there on are dropped). The table grows as entries are read, up to
// the count all the same, so that a file cut short is read to its very
// end; an entry cut short by the end is not kept, nor is room left for
// entries that were never there.
void ReadGroup(TDecoder& d, TBodyModel& body, std::size_t& total) {
  TPart& parts = body.BodyParts;
  const std::int32_t material = ReadLong(d.In);
  const std::int64_t material_offset = OffsetOfLast(d.In, 4);
  const std::int32_t count = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@group", {material, count});
  CheckMaterialIndex(d, parts, material, material_offset);
  if (LeaveEntriesInInput(d, body, material, count, total)) return;
  std::vector<TPartEntry>& entries = parts.Entries;
  entries.resize(total);
  ReadEntries(d, parts, material, count);
  total = entries.size();
}

void ReadPartGroups(TDecoder& d, TBodyModel& body, std::size_t& total) {
  const std::int32_t group_count = ReadWord(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@part", {group_count});
  for (std::int32_t g = 0; g < group_count && !InputEnded(d); ++g) ReadGroup(d, body, total);
}

// The value between two parts of one PART block: its meaning is unknown,
// so it is read and passed over with a note.
void ReadPartSeparator(TDecoder& d) {
  const std::int32_t value = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@sep", {value});
  // The "c" in the second word is the Latin letter, as the line has always
  // been written.
  WriteText(d.Out, MessageStart(d.Config, CP1251("//Note: Ра" "c" "щепленная таблица PART. (Не отлажено!)\r\n"), OffsetOfLast(d.In, 4)));
}

}  // namespace

void ReadPART(TDecoder& d, TBodyModel& body) {
  TPart& parts = body.BodyParts;
  parts.PartCount = ReadLong(d.In);
  parts.PartValue = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@PART", {parts.PartCount, parts.PartValue});
  std::size_t total = 0;
  const std::int64_t part_count = parts.PartCount;
  for (std::int64_t k = 1; k <= part_count && !InputEnded(d); ++k) {
    if (k > 1) ReadPartSeparator(d);
    ReadPartGroups(d, body, total);
  }
  CheckClosingTag(d, "/PAR");
}

void StorePartsFromInput(TDecoder& d, TBodyModel& body) {
  TInputTables& input = body.Input;
  if (!input.PartsInInput) return;
  if (!input.PartRuns.empty()) {
    const TRevisit revisit(d.In, input.PartRuns.front().At);
    for (const TPartRun& run : input.PartRuns) {
      d.In.Seek(run.At);
      ReadEntries(d, body.BodyParts, run.Material, static_cast<std::int32_t>(run.Count));
    }
  }
  input.PartsInInput = false;
  input.PartRuns = {};
}

}  // namespace tessel
