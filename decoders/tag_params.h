// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Tagged parameter records written by the format of their tag, through a
// writer that a STAT block keeps for all its frames.

#include <cstddef>
#include <cstdint>

#include "config/tag_formats.h"
#include "io/file_buff.h"
#include "io/text_writer.h"

namespace tessel {

// FindFormat for the frames of one STAT block: frames repeat a handful of
// tags, so the positions found are remembered, a few tags at a time. The
// format table does not change during a run, so a remembered position is
// what FindFormat would give again.
class TFormatLookup {
 public:
  std::int32_t Find(std::int32_t tag) {
    TEntry& entry = entries_[static_cast<std::uint32_t>(tag) % kEntries];
    if (!entry.known || entry.tag != tag) entry = {tag, FindFormat(tag), true};
    return entry.index;
  }

 private:
  struct TEntry {
    std::int32_t tag = 0;
    std::int32_t index = -1;
    bool known = false;
  };
  static constexpr std::size_t kEntries = 16;
  TEntry entries_[kEntries];
};

// DumpTagParams through text, with the record's format position as
// FindFormat gives it: the warning line of a doubtful format, then
// "{ 0x<tag>; " and the values group by group, leaving the line open; or,
// for -1, the unknown-format line, reading nothing and giving false. A
// record cut short by the end of the input holds the values that were
// wholly there.
bool WriteTagParams(TIOStream& in, TDumpWriter& text, std::int32_t tag, std::int32_t format_index);

}  // namespace tessel
