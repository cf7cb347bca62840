// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The input cursor: the one way a decoder reads the BOB file. It reads
// through a window over the file (TBufferedFile) and keeps the state of
// the input's end: once a read runs past it, the bytes it could not
// deliver count as zero, the cursor stays PastEnd, and every decoder's
// loop ends; nothing here throws for that.
//
// Typed reads (ReadWord, ReadLong, ...) serve single values; Bytes gives
// a run of bytes the window holds whole, so that a table is read straight
// from the window by the same cursor. The common case of every read, a
// transfer inside the window, is inline; the rest goes through the file.

#include <cstdint>
#include <span>
#include <string>

#include "io/file_buff.h"
#include "io/io_error.h"

namespace tessel {

class TInStream {
 public:
  TInStream(const std::string& file_name, std::int32_t buffer_size) : file_(file_name, buffer_size) {}

  // The file under the cursor, for the run driver, which opens and closes
  // it; decoders read through the cursor alone.
  TBufferedFile& File() { return file_; }

  std::int64_t Position() { return file_.Position(); }
  std::int64_t Size() { return file_.Size(); }
  void Seek(std::int64_t pos) { file_.Seek(pos); }

  // Whether a read has run past the end of the input, and whether the
  // dump has said so already.
  bool PastEnd() const { return past_end_; }
  void MarkPastEnd() { past_end_ = true; }
  bool PastEndReported() const { return past_end_reported_; }
  void MarkPastEndReported() { past_end_reported_ = true; }
  // Where the last read that the window could not serve whole began and
  // ended: a value cut short by the input's end began there.
  std::int64_t ShortReadStart() const { return short_read_start_; }
  std::int64_t ShortReadEnd() const { return short_read_end_; }
  // All the cursor knows of the input's end, for a visit to bytes read
  // before (TRevisit).
  struct TEndState {
    bool past_end = false;
    bool past_end_reported = false;
    std::int64_t short_read_start = 0;
    std::int64_t short_read_end = -1;
  };
  TEndState EndState() const { return {past_end_, past_end_reported_, short_read_start_, short_read_end_}; }
  void SetEndState(const TEndState& state) {
    past_end_ = state.past_end;
    past_end_reported_ = state.past_end_reported;
    short_read_start_ = state.short_read_start;
    short_read_end_ = state.short_read_end;
  }

  // The bytes after the position that the window holds, perhaps none;
  // Skip(count) moves past count of them.
  std::span<const std::uint8_t> Window() const {
    return {file_.ReadWindow(0), static_cast<std::size_t>(file_.WindowLeft())};
  }
  void Skip(std::int32_t count) { file_.Skip(count); }
  // The count bytes at the position, moved past, when the window holds
  // them whole; else an empty span, and the position stays.
  std::span<const std::uint8_t> Bytes(std::int32_t count) {
    const std::uint8_t* bytes = file_.ReadWindow(count);
    if (bytes == nullptr) return {};
    file_.Skip(count);
    return {bytes, static_cast<std::size_t>(count)};
  }
  // Reads count bytes into bytes, as many as the input holds; the rest
  // are zero and the input is past its end.
  void ReadExactly(std::uint8_t* bytes, std::uint16_t count);
  // Reads up to count bytes into bytes; returns how many the input held.
  // A short read does not mark the end: the caller decides.
  std::uint16_t ReadSome(void* bytes, std::uint16_t count);

 private:
  TBufferedFile file_;
  bool past_end_ = false;
  bool past_end_reported_ = false;
  std::int64_t short_read_start_ = 0;
  std::int64_t short_read_end_ = -1;
};

// A visit to bytes of the input read before: from its construction to its
// end the cursor reads from pos on as if it came there for the first time,
// with no end of the input met (nor reported, should the file have been
// cut meanwhile); then the cursor is where it was, knowing of the input's
// end what it knew. For the readers of a table that was only walked past.
class TRevisit {
 public:
  TRevisit(TInStream& in, std::int64_t pos) : in_(in), position_(in.Position()), end_(in.EndState()) {
    in_.SetEndState({.past_end_reported = true});
    in_.Seek(pos);
  }
  // A failure to go back is not raised here, which may be while the
  // visit's own failure passes: a file that failed stays failed, and its
  // next read, or its closing, raises the error again.
  ~TRevisit() {
    try {
      in_.Seek(position_);
    } catch (const IoError&) {
    }
    in_.SetEndState(end_);
  }
  TRevisit(const TRevisit&) = delete;
  TRevisit& operator=(const TRevisit&) = delete;

 private:
  TInStream& in_;
  const std::int64_t position_;
  const TInStream::TEndState end_;
};

// The 32-bit value of four bytes, first most significant, as a
// two's-complement value.
inline std::int32_t BigEndianLong(const std::uint8_t* b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(b[0]) << 24 | static_cast<std::uint32_t>(b[1]) << 16 |
                                   static_cast<std::uint32_t>(b[2]) << 8 | static_cast<std::uint32_t>(b[3]));
}
// Two bytes, first most significant: 0 to 65535.
inline std::int32_t BigEndianWord(const std::uint8_t* b) { return b[0] << 8 | b[1]; }

// Two bytes, first most significant: 0 to 65535.
inline std::int32_t ReadWord(TInStream& in) {
  if (const std::span<const std::uint8_t> b = in.Bytes(2); !b.empty()) return BigEndianWord(b.data());
  std::uint8_t b[2] = {0, 0};
  in.ReadExactly(b, 2);
  return BigEndianWord(b);
}

// Four bytes, first most significant, as a two's-complement value.
inline std::int32_t ReadLong(TInStream& in) {
  if (const std::span<const std::uint8_t> b = in.Bytes(4); !b.empty()) return BigEndianLong(b.data());
  std::uint8_t b[4] = {0, 0, 0, 0};
  in.ReadExactly(b, 4);
  return BigEndianLong(b);
}

// n successive ReadLong results into a[0..n-1].
inline void ReadLongs(TInStream& in, std::int32_t* a, std::int32_t n) {
  if (const std::span<const std::uint8_t> b = in.Bytes(4 * n); !b.empty()) {
    for (std::int32_t i = 0; i < n; ++i) a[i] = BigEndianLong(b.data() + 4 * i);
    return;
  }
  for (std::int32_t i = 0; i < n; ++i) a[i] = ReadLong(in);
}

// n successive ReadWord results into a[0..n-1]; throws std::out_of_range
// when n exceeds the array's size (after reading that word).
void ReadWords(TInStream& in, std::int32_t n, std::int32_t* a, std::int32_t size);
// Bytes up to the first zero byte (consumed, not part of the result). At
// the end of the input it returns what it has.
std::string ReadZString(TInStream& in);

}  // namespace tessel
