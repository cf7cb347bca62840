// tessel: dumps X2 BOB model files as commented text.
// The PART block: the body's triangles, grouped by material, read into
// BodyParts as one table of entries.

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

// One group: its material index, its entry count and the entries, appended
// at entry number total on.
void ReadGroup(TIOStream& in, TIOStream& out, std::size_t& total) {
  const std::int32_t material = ReadLong(in);
  CheckMaterialIndex(out, material);
  const std::size_t count = TableSize(in, ReadLong(in), kPartEntryBytes);
  std::vector<TPartEntry>& entries = BodyParts.Entries;
  ReserveFor(entries, total + count);
  entries.resize(total + count);
  for (std::size_t e = 0; e < count && !InputEnded(in, out); ++e) {
    TPartEntry& entry = entries[total];
    entry.Material = material;
    entry.Point1 = ReadLong(in);
    entry.Point2 = ReadLong(in);
    entry.Point3 = ReadLong(in);
    entry.Extra = ReadLong(in);
    ++total;
  }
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
  const std::int64_t part_count = BodyParts.PartCount;
  for (std::int64_t k = 1; k <= part_count && !InputEnded(in, out); ++k) {
    if (k > 1) ReadPartSeparator(in, out);
    ReadPartGroups(in, out, total);
  }
  CheckClosingTag(in, out, "/PAR");
}

}  // namespace tessel
