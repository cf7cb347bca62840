// tessel: dumps X2 BOB model files as commented text.
#pragma once

// What every block decoder shares: the closing-tag check, the one line
// that says where the input ran out, and the failure of a stretch of the
// input that its worker finds changed.

#include <cstdint>
#include <string>
#include <string_view>

#include "io/cp1251.h"
#include "io/io_error.h"
#include "decoders/decoder.h"

namespace tessel {

// The line written once, where a read first ran past the end of the input.
inline constexpr std::string_view kInputEndedLine = CP1251("//Err: Неожиданный конец файла, блок не дочитан.\r\n");

namespace block_frame_detail {
// Writes kInputEndedLine the first time it is called for the input.
void ReportInputEnded(TDecoder& d);
}  // namespace block_frame_detail

// With Offsets on, every message line of the dump ("//Err: ", "//Warn: ",
// "//Note: ", "Err: ") tells where in the input is what it reports: right
// after the line's first ": " stand "@", the byte offset in eight
// hexadecimal digits and a blank. start is the line's beginning, prefix
// included; with Offsets off it is returned as it is.
std::string MessageStart(const TConfig& config, std::string_view start, std::int64_t offset);
// The offset of the value of size bytes just read; once the input has
// ended, where the value cut short by the end began.
inline std::int64_t OffsetOfLast(TInStream& in, std::int64_t size) {
  const bool cut_short = in.PastEnd() && in.Position() == in.ShortReadEnd();
  return cut_short ? in.ShortReadStart() : in.Position() - size;
}

// True once the input is exhausted; the first time it says so in the dump.
// Inline: every counted loop asks it once per item.
inline bool InputEnded(TDecoder& d) {
  if (!d.In.PastEnd()) return false;
  block_frame_detail::ReportInputEnded(d);
  return true;
}

// Reads the value where the closing tag (for instance "/POI") should stand;
// if it is not there, writes "//Err: Отсутствует закрывающий оператор " +
// closing + "\r\n". Returns whether it was there.
bool CheckClosingTag(TDecoder& d, const char (&closing)[5]);

// The bytes a worker read for a batch do not hold the records or frames
// the walk found there: the input changed since, on the disk.
[[noreturn]] inline void InputChanged(const TBufferedFile& file) { throw IoError(file.ChangedWhileRead()); }

// Bytes left in the input after the current position (0 when exhausted):
// the most a count read from the file may size a table by.
std::int64_t BytesLeft(TInStream& in);

}  // namespace tessel
