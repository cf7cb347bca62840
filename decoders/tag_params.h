// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Tagged parameter records written by the format of their tag, through a
// writer that a STAT block keeps for all its frames.

#include <cstddef>
#include <cstdint>

#include "config/tag_formats.h"
#include "decoders/decoder.h"
#include "io/text_writer.h"

namespace tessel {

// What a record's tag says about it: its format's position in
// FormatTable (FindFormat; -1 for none) and, for a record short enough to
// be read and written in one piece, the number of its values (else -1).
struct TRecordFormat {
  std::int32_t index = -1;
  std::int32_t short_values = -1;
  std::int64_t values = 0;  // the number of its values, of all groups
  // The most bytes WriteTagParams writes for it, a doubtful format's
  // warning line included: a format of many groups writes a blank for each
  // even where they hold no values.
  std::size_t text_room = 0;
};
TRecordFormat RecordFormat(const TConfig& config, std::int32_t tag);

// RecordFormat for the frames of one STAT block: frames repeat a handful
// of tags, so what was found is remembered, a few tags at a time. The
// format table does not change during a run, so a remembered result is
// what RecordFormat would give again.
class TFormatLookup {
 public:
  explicit TFormatLookup(const TConfig& config) : config_(config) {}
  const TRecordFormat& Find(std::int32_t tag) {
    TEntry& entry = entries_[static_cast<std::uint32_t>(tag) % kEntries];
    if (!entry.known || entry.tag != tag) entry = {tag, RecordFormat(config_, tag), true};
    return entry.format;
  }

 private:
  const TConfig& config_;
  struct TEntry {
    std::int32_t tag = 0;
    TRecordFormat format;
    bool known = false;
  };
  static constexpr std::size_t kEntries = 16;
  TEntry entries_[kEntries];
};

// DumpTagParams through text, for a record whose tag says format: the
// warning line of a doubtful format, then "{ 0x<tag>; " and the values
// group by group, leaving the line open; or, without a format, the
// unknown-format line, reading nothing and giving false. A record cut
// short by the end of the input holds the values that were wholly there.
bool WriteTagParams(TDecoder& d, TDumpWriter& text, std::int32_t tag, const TRecordFormat& format);

// The room a short record (TRecordFormat::short_values not negative)
// takes at most, and such a record written into room from the bytes of
// its values, all there: the tag and the values as WriteRecordBytes
// writes them. The room leaves 64 bytes to spare in a writer's largest.
std::size_t ShortRecordRoom(std::int32_t values, std::size_t groups);
void WriteShortRecordBytes(TTextRoom& room, std::int32_t tag, const TIFmt& format, const std::uint8_t* bytes);

// The warning of a doubtful format, for a record whose tag stood at offset
// in the input.
void WriteFormatWarning(TDumpWriter& text, const TConfig& config, std::int32_t tag, std::int64_t offset);
// "{ 0x<tag>; " and the values of a record group by group, leaving the
// line open, from size bytes copied out of the input (big-endian). Fewer
// bytes than the format needs give the record as the end of the input cuts
// it: the values wholly there.
void WriteRecordBytes(TDumpWriter& text, std::int32_t tag, const TIFmt& format, const std::uint8_t* bytes,
                      std::size_t size);

}  // namespace tessel
