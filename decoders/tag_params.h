// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Tagged parameter records written by the format of their tag, through a
// writer that a STAT block keeps for all its frames.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "config/tag_formats.h"
#include "decoders/decoder.h"
#include "io/in_stream.h"
#include "io/text_writer.h"

namespace tessel {

// What a record's tag says about it: its format's position in
// FormatTable (FindFormat; -1 for none) and the number of its values, of
// all groups.
struct TRecordFormat {
  std::int32_t index = -1;
  std::int64_t values = 0;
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

// A record as read, or a run of its values: count values as the input
// has them (big-endian, four bytes each), the first of them the record's
// value number first; last when no more of the record follow them (they
// end it, or the input ended inside it); whole when they are all of the
// record's values.
struct TRecordValues {
  const std::uint8_t* bytes = nullptr;
  std::int64_t first = 0;
  std::int64_t count = 0;
  bool last = true;
  bool whole = false;
};

namespace record_detail {

// "{ 0x" and the tag, then "; ". Tags of 16 bits show four digits, all
// others eight.
inline void WriteRecordTag(TTextRoom& room, std::int32_t tag) {
  room.Text("{ 0x");
  room.Hex(static_cast<std::uint32_t>(tag), tag >= 0 && tag <= 0xFFFF ? 4 : 8, "; ");
}

inline void WriteValue(TTextRoom& room, const TFmtGroup& group, std::int32_t value) {
  if (!group.Scaled) {
    room.Int(value, ";");
    return;
  }
  const double scaled = static_cast<double>(value) * group.Scale;
  if (group.AsFloat) {
    room.Fixed(scaled, ";");
  } else {
    room.Int(RoundHalfEven(scaled), ";");
  }
}

// WriteRecord, compiled once for a run that is the whole record (most
// are), which needs no look for where it ends, and once for any run.
template <bool kWhole>
void WriteRun(TTextRoom& room, const TIFmt& format, std::int32_t tag, const TRecordValues& values) {
  auto group = format.Groups.begin();
  std::int64_t done = 0;  // values of the group a run before printed
  if (kWhole || values.first == 0) {
    WriteRecordTag(room, tag);
  } else {  // past the groups that end where the run begins, or before
    std::int64_t end = 0;
    while (group != format.Groups.end() && end + group->Count <= values.first) end += (group++)->Count;
    done = values.first - end;
  }
  const std::uint8_t* p = values.bytes;
  const std::uint8_t* const end = p + 4 * values.count;
  for (; group != format.Groups.end(); ++group, done = 0) {
    auto now = static_cast<std::size_t>(group->Count - done);
    bool cut = false;  // the group goes on in the next run, or the input ended in it
    if constexpr (!kWhole) {
      const auto left = static_cast<std::size_t>(end - p) / 4;
      cut = now > left;
      if (cut) now = left;
    }
    for (const std::uint8_t* stop = p + 4 * now; p != stop; p += 4) WriteValue(room, *group, BigEndianLong(p));
    if (cut) {
      if (values.last) room.Text(" ");
      return;
    }
    room.Text(" ");
  }
}

}  // namespace record_detail

// The one printer of a record's values: "{ 0x<tag>; " before value 0,
// then the values, each group ended by " ", leaving the line open. A
// record cut short (last, before its format's end) ends with the group
// the input ended in. A record read in runs is printed run by run, each
// continuing where the one before stopped.
//
// Inline, with all it calls: a scene's frames are written by it millions
// of times, and only in the caller's own code can the room's cursor stay
// in a register.
inline void WriteRecord(TTextRoom& room, const TIFmt& format, std::int32_t tag, const TRecordValues& values) {
  if (values.whole) {
    record_detail::WriteRun<true>(room, format, tag, values);
  } else {
    record_detail::WriteRun<false>(room, format, tag, values);
  }
}

// Reads the values of a record of that many values whose tag was read,
// in runs of at most kRecordRun values, and gives each run to print (a
// TRecordValues): straight from the window when it holds the run whole,
// else through a buffer, so that a record of any length takes bounded
// memory. Only values wholly in the input are
// given; a record cut short marks the input past its end.
inline constexpr std::int64_t kRecordRun = 4096;
template <typename TPrint>
void ReadRecord(TInStream& in, std::int64_t values, const TPrint& print) {
  std::uint8_t buffer[4 * kRecordRun];
  for (std::int64_t first = 0;;) {
    const auto wanted = static_cast<std::int32_t>(std::min(values - first, kRecordRun));
    TRecordValues run{buffer, first, wanted, false};
    bool cut = false;
    if (const std::span<const std::uint8_t> bytes = in.Bytes(4 * wanted); !bytes.empty()) {
      run.bytes = bytes.data();
    } else if (wanted != 0) {
      const std::uint16_t got = in.ReadSome(buffer, static_cast<std::uint16_t>(4 * wanted));
      cut = got < 4 * wanted;
      if (cut) in.MarkPastEnd();
      run.count = got / 4;
    }
    run.last = cut || first + run.count == values;
    run.whole = !cut && first == 0 && run.last;
    print(run);
    if (run.last) return;
    first += run.count;
  }
}

// The warning of a doubtful format, for a record whose tag stood at offset
// in the input.
void WriteFormatWarning(TDumpWriter& text, const TConfig& config, std::int32_t tag, std::int64_t offset);

// DumpTagParams through text, for a record whose tag, just read, says
// format: the warning line of a doubtful format, then the record read and
// printed (ReadRecord, WriteRecord), leaving the line open; or, without a
// format, the unknown-format line, reading nothing and giving false.
bool WriteTagParams(TDecoder& d, TDumpWriter& text, std::int32_t tag, const TRecordFormat& format);

}  // namespace tessel
