// tessel: dumps X2 BOB model files as commented text.
// The PART block: the body's triangles, grouped by material, read into
// BodyParts as one table of entries.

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

void CheckMaterialIndex(TIOStream& out, std::int32_t material) {
  if (material >= BodyParts.MaterialCount) {
    WriteText(out, CP1251("Err: Индекс материала > числа объявленных материалов.\r\n"));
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

// The entries from number e on (up to count) that the input's window holds
// whole and the table has room for, read straight from it into entry
// number total on; returns the number after the last entry read.
std::int32_t ReadWholeEntries(TIOStream& in, std::int32_t material, std::int32_t e, std::int32_t count,
                              std::size_t& total) {
  std::vector<TPartEntry>& entries = BodyParts.Entries;
  const std::int64_t fit = std::min<std::int64_t>(in.WindowLeft() / kPartEntryBytes,
                                                  static_cast<std::int64_t>(entries.size() - total));
  const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count - e, fit));
  const std::uint8_t* p = in.ReadWindow(0);
  for (std::int32_t j = 0; j < n; ++j, p += kPartEntryBytes) {
    entries[total++] = {material, BigEndianLong(p), BigEndianLong(p + 4), BigEndianLong(p + 8), BigEndianLong(p + 12)};
  }
  in.Skip(static_cast<std::int32_t>(n * kPartEntryBytes));
  return e + n;
}

// One group: its material index, its entry count and the entries, stored
// at entry number total on. The table is sized by the count, but never
// beyond what the input can still hold; the entries are read up to the
// count all the same, so that a file cut short is read to its very end.
// An entry cut short by the end is not kept, nor is room left for entries
// that were never there.
void ReadGroup(TIOStream& in, TIOStream& out, std::size_t& total) {
  const std::int32_t material = ReadLong(in);
  CheckMaterialIndex(out, material);
  const std::int32_t count = ReadLong(in);
  std::vector<TPartEntry>& entries = BodyParts.Entries;
  const std::size_t room = TableSize(in, count, kPartEntryBytes);
  ReserveFor(entries, total + room);
  entries.resize(total + room);
  for (std::int32_t e = 0; e < count && !InputEnded(in, out); ++e) {
    e = ReadWholeEntries(in, material, e, count, total);
    if (e == count) break;
    const TPartEntry entry = ReadPartEntry(in, material);
    if (in.PastEnd()) break;
    if (total == entries.size()) entries.push_back(entry);
    else entries[total] = entry;
    ++total;
  }
  if (in.PastEnd()) entries.resize(total);
}

void ReadPartGroups(TIOStream& in, TIOStream& out, std::size_t& total) {
  const std::int32_t group_count = ReadWord(in);
  for (std::int32_t g = 0; g < group_count && !InputEnded(in, out); ++g) ReadGroup(in, out, total);
}

// The value between two parts of one PART block: its meaning is unknown,
// so it is read and passed over with a note.
void ReadPartSeparator(TIOStream& in, TIOStream& out) {
  ReadLong(in);
  // The "c" in the second word is the Latin letter, as the line has always
  // been written.
  WriteText(out, CP1251("//Note: Ра" "c" "щепленная таблица PART. (Не отлажено!)\r\n"));
}

}  // namespace

void ReadPART(TIOStream& in, TIOStream& out) {
  BodyParts.PartCount = ReadLong(in);
  BodyParts.PartValue = ReadLong(in);
  std::size_t total = 0;
  // Room for as many entries as the rest of the input can hold, reserved
  // once: growing group by group would copy the table again and again.
  // Only what is read is ever touched.
  ReserveFor(BodyParts.Entries, TableSize(in, std::numeric_limits<std::int32_t>::max(), kPartEntryBytes));
  const std::int64_t part_count = BodyParts.PartCount;
  for (std::int64_t k = 1; k <= part_count && !InputEnded(in, out); ++k) {
    if (k > 1) ReadPartSeparator(in, out);
    ReadPartGroups(in, out, total);
  }
  CheckClosingTag(in, out, "/PAR");
}

}  // namespace tessel
