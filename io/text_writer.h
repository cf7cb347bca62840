// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Numbers written straight into the dump: the text is formatted in the
// output stream's window itself, so that no line is built and nothing is
// allocated per value. Where the window's capacity ends within the text,
// it is formatted aside and handed to WriteText, which writes it across the
// window's edge; the dump's bytes are the same either way.
//
// Each call is complete in itself (nothing is held back), so these writers
// mix freely with WriteText and with lines built as strings.

#include <cstdint>
#include <string_view>

#include "io/file_buff.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

namespace text_writer_detail {

// The longest text written after a number in the same call.
inline constexpr std::size_t kMaxAfter = 16;

// format(p) writes at most max_bytes at p and returns the end; after
// (at most kMaxAfter bytes) follows the number.
template <std::size_t max_bytes, typename Format>
inline void WriteFormatted(TIOStream& out, std::string_view after, Format format) {
  constexpr std::size_t kRoom = max_bytes + kMaxAfter;
  char* room = out.WriteWindow(static_cast<std::int32_t>(kRoom));
  char aside[kRoom];
  char* p = room != nullptr ? room : aside;
  char* end = format(p);
  std::memcpy(end, after.data(), after.size());
  end += after.size();
  if (room != nullptr) {
    out.Wrote(static_cast<std::int32_t>(end - room));
  } else {
    WriteText(out, std::string_view(aside, static_cast<std::size_t>(end - aside)));
  }
}

}  // namespace text_writer_detail

// IntText of v, then after (a separator such as "; ", at most 16 bytes).
inline void WriteInt(TIOStream& out, std::int64_t v, std::string_view after = {}) {
  text_writer_detail::WriteFormatted<kMaxIntText>(out, after, [v](char* p) { return FormatInt(p, v); });
}

// FixedText of x, then after (at most 16 bytes).
inline void WriteFixed(TIOStream& out, double x, std::string_view after = {}) {
  text_writer_detail::WriteFormatted<kMaxFixedText>(out, after, [x](char* p) { return FormatFixed(p, x); });
}

}  // namespace tessel
