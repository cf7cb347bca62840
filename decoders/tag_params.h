// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Tagged parameter records written by the format of their tag, through a
// writer that a STAT block keeps for all its frames.

#include <cstddef>
#include <cstdint>
#include <span>

#include "config/tag_formats.h"
#include "io/text_writer.h"

namespace tessel {

// What a record's tag says about it: its format's position in
// FormatTable (FindFormat; -1 for none) and the number of its values.
struct TRecordFormat {
  std::int32_t index = -1;
  std::int64_t values = 0;  // the number of its values, of all groups
  // The most bytes WriteRecord writes for it, a doubtful format's warning
  // line included: a format of many groups writes a blank for each even
  // where they hold no values.
  std::size_t text_room = 0;
};
TRecordFormat RecordFormat(std::int32_t tag);

// RecordFormat for the frames of one STAT block: frames repeat a handful
// of tags, so what was found is remembered, a few tags at a time. The
// format table does not change during a run, so a remembered result is
// what RecordFormat would give again.
class TFormatLookup {
 public:
  const TRecordFormat& Find(std::int32_t tag) {
    TEntry& entry = entries_[static_cast<std::uint32_t>(tag) % kEntries];
    if (!entry.known || entry.tag != tag) entry = {tag, RecordFormat(tag), true};
    return entry.format;
  }

 private:
  struct TEntry {
    std::int32_t tag = 0;
    TRecordFormat format;
    bool known = false;
  };
  static constexpr std::size_t kEntries = 16;
  TEntry entries_[kEntries];
};

// A record whose tag has a format (index not negative), from the bytes of
// its values as the input has them (big-endian): the warning line of a
// doubtful format, then "{ 0x<tag>; " and the values group by group,
// leaving the line open. Fewer bytes than the format needs give the record
// as the end of the input cuts it: the values wholly there.
void WriteRecord(TDumpWriter& text, std::int32_t tag, const TRecordFormat& record,
                 std::span<const std::uint8_t> values);
// The line of a record whose tag has no format.
void WriteUnknownFormat(TDumpWriter& text, std::int32_t tag);

}  // namespace tessel
