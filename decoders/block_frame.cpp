// tessel: dumps X2 BOB model files as commented text.
#include "decoders/block_frame.h"

#include <string>

#include "decoders/block_tags.h"
#include "config/config_values.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

// With Offsets on, "//Err: Text" at offset 26 becomes "//Err: @0000001A Text".
std::string MessageStart(const TConfig& config, std::string_view start, std::int64_t offset) {
  std::string line(start);
  if (!config.Offsets) return line;
  std::string place("@");
  if (offset >= 0 && offset <= 0xFFFFFFFF) {
    AppendHexLong(place, static_cast<std::int32_t>(static_cast<std::uint32_t>(offset)));
  } else {
    // Beyond 32 bits the high half goes first, making sixteen digits: 0x100000000 gives
    // "@0000000100000000". A negative offset lands here too.
    AppendHexLong(place, static_cast<std::int32_t>(static_cast<std::uint64_t>(offset) >> 32));
    AppendHexLong(place, static_cast<std::int32_t>(static_cast<std::uint32_t>(offset)));
  }
  place += ' ';
  const std::size_t colon = line.find(": ");
  // A line without ": " gets the place at its very front.
  line.insert(colon == std::string::npos ? 0 : colon + 2, place);
  return line;
}

// Where the input ended: its size.
void block_frame_detail::ReportInputEnded(TDecoder& d) {
  if (d.In.PastEndReported()) return;
  // The mark is kept in the input, so block decoders nested in one another share it and the line
  // appears once.
  d.In.MarkPastEndReported();
  WriteText(d.Out, MessageStart(d.Config, kInputEndedLine, d.In.Size()));
}

bool CheckClosingTag(TDecoder& d, const char (&closing)[5]) {
  const std::int32_t value = ReadLong(d.In);
  // Asked before the comparison, so the end-of-input line precedes the missing-tag line. The four
  // bytes read stay consumed even when they don't match.
  InputEnded(d);
  if (value == MakeTag(closing)) return true;
  std::string line = MessageStart(d.Config, CP1251("//Err: Отсутствует закрывающий оператор "), OffsetOfLast(d.In, 4));
  // Four characters only: the array's fifth is the terminating NUL.
  line.append(closing, 4);
  line.append("\r\n");
  WriteText(d.Out, line);
  return false;
}

std::int64_t BytesLeft(TInStream& in) {
  if (in.PastEnd()) return 0;
  const std::int64_t left = in.Size() - in.Position();
  // A position beyond the size counts as 0, so no table size turns negative.
  return left > 0 ? left : 0;
}

}  // namespace tessel
