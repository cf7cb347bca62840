// tessel: dumps X2 BOB model files as commented text.
// The PART block: the body's triangles, grouped by material, read into
// the body's BodyParts as one table of entries.

#include <algorithm>
#include <limits>

#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"

namespace tessel {

namespace {

// An entry: three point indices and the fourth value, 32 bits each.
constexpr std::int64_t kPartEntryBytes = 4 * 4;

// The material index just read from in.
void CheckMaterialIndex(TIOStream& in, TIOStream& out, const TPart& parts, std::int32_t material) {
  if (material >= parts.MaterialCount) {
    WriteText(out, MessageStart(CP1251("Err: Индекс материала > числа объявленных материалов.\r\n"), OffsetOfLast(in, 4)));
  }
}

TPartEntry ReadPartEntry(TIOStream& in, std::int32_t material) {
  TPartEntry entry;
  entry.Material = material;
  entry.Point1 = ReadLong(in);
  entry.Point2 = ReadLong(in);
  entry.Point3 = ReadLong(in);
  entry.Extra = ReadLong(in);
  return entry;
}

// The most entries the table can come to: those it holds and those the
// bytes left in the input can hold.
std::size_t MostEntries(TIOStream& in, const TPart& parts) {
  return parts.Entries.size() + TableSize(in, std::numeric_limits<std::int32_t>::max(), kPartEntryBytes);
}

// The entries from number e on (up to count) that the input's window holds
// whole, read straight from it onto the table's end; returns the number
// after the last entry read.
std::int32_t ReadWholeEntries(TIOStream& in, TPart& parts, std::int32_t material, std::int32_t e, std::int32_t count) {
  std::vector<TPartEntry>& entries = parts.Entries;
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count - e, in.WindowLeft() / kPartEntryBytes));
  std::size_t total = entries.size();
  ReserveFor(entries, total + n, MostEntries(in, parts));
  entries.resize(total + n);
  const std::uint8_t* p = in.ReadWindow(0);
  for (std::int32_t j = 0; j < n; ++j, p += kPartEntryBytes) {
    entries[total++] = {material, BigEndianLong(p), BigEndianLong(p + 4), BigEndianLong(p + 8), BigEndianLong(p + 12)};
  }
  in.Skip(static_cast<std::int32_t>(n * kPartEntryBytes));
  return e + n;
}

// One group: its material index, its entry count and the entries, stored
// at entry number total on (entries an earlier PART block of the body left
// from there on are dropped). The table grows as entries are read, up to
// the count all the same, so that a file cut short is read to its very
// end; an entry cut short by the end is not kept, nor is room left for
// entries that were never there.
void ReadGroup(TIOStream& in, TIOStream& out, TPart& parts, std::size_t& total) {
  const std::int32_t material = ReadLong(in);
  CheckMaterialIndex(in, out, parts, material);
  const std::int32_t count = ReadLong(in);
  std::vector<TPartEntry>& entries = parts.Entries;
  entries.resize(total);
  for (std::int32_t e = 0; e < count && !InputEnded(in, out); ++e) {
    e = ReadWholeEntries(in, parts, material, e, count);
    if (e == count) break;
    const TPartEntry entry = ReadPartEntry(in, material);
    if (in.PastEnd()) break;
    ReserveFor(entries, entries.size() + 1, MostEntries(in, parts));
    entries.push_back(entry);
  }
  total = entries.size();
}

void ReadPartGroups(TIOStream& in, TIOStream& out, TPart& parts, std::size_t& total) {
  const std::int32_t group_count = ReadWord(in);
  for (std::int32_t g = 0; g < group_count && !InputEnded(in, out); ++g) ReadGroup(in, out, parts, total);
}

// The value between two parts of one PART block: its meaning is unknown,
// so it is read and passed over with a note.
void ReadPartSeparator(TIOStream& in, TIOStream& out) {
  ReadLong(in);
  // The "c" in the second word is the Latin letter, as the line has always
  // been written.
  WriteText(out, MessageStart(CP1251("//Note: Ра" "c" "щепленная таблица PART. (Не отлажено!)\r\n"), OffsetOfLast(in, 4)));
}

}  // namespace

void ReadPART(TIOStream& in, TIOStream& out, TBodyModel& body) {
  TPart& parts = body.BodyParts;
  parts.PartCount = ReadLong(in);
  parts.PartValue = ReadLong(in);
  std::size_t total = 0;
  const std::int64_t part_count = parts.PartCount;
  for (std::int64_t k = 1; k <= part_count && !InputEnded(in, out); ++k) {
    if (k > 1) ReadPartSeparator(in, out);
    ReadPartGroups(in, out, parts, total);
  }
  CheckClosingTag(in, out, "/PAR");
}

}  // namespace tessel
