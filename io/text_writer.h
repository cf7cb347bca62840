// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A stretch of the dump written straight into the output stream's window:
// numbers are formatted where they belong in the window, so that no line
// is built and nothing is allocated per value, and the window's bookkeeping
// is done once per stretch instead of once per piece. Where the window's
// capacity ends, the writer formats into a buffer of its own and hands that
// to WriteText, which writes it across the window's edge; the dump's bytes
// are the same either way.
//
// TDumpWriter writes piece by piece. For the rows of the large tables it
// hands out a TTextRoom (Row), room that most rows fit in, filled at a
// cursor the compiler keeps in a register; each piece checks the room's
// end, and a row longer than the room goes on in new room.
//
// While a writer holds written bytes, nothing else may write to the
// stream: Commit hands them over (the destructor does too), and then others
// may write again before this writer goes on.
//
// A writer may also fill a TTextBlock, a piece of the dump kept in memory
// until it is written to the stream (pieces formatted by the workers of
// io/text_pieces.h): the same bytes, in memory instead of the window.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>


#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

// The decimal text of a number that goes up by one at a time, kept as
// text: the numbers of consecutive rows and frames cost an increment of the
// last digit instead of a conversion each.
class TDecimalCounter {
 public:
  explicit TDecimalCounter(std::uint64_t first) {
    length_ = static_cast<int>(FormatUnsigned(digits_, first) - digits_);
  }
  void Next() {
    int i = length_ - 1;
    while (i >= 0 && digits_[i] == '9') digits_[i--] = '0';
    if (i >= 0) {
      ++digits_[i];
      return;
    }
    digits_[0] = '1';  // all nines became zeros: one digit more
    digits_[length_++] = '0';
  }

 private:
  friend class TTextRoom;
  static constexpr int kCopied = 20;  // the most digits of a 64-bit number
  char digits_[kCopied + 4] = {};     // the text, then bytes of no meaning
  int length_ = 0;
};

class TDumpWriter;

// Room for a piece of the dump, filled at a cursor. Each piece may store
// bytes of no meaning after its text, which the next piece replaces, and
// checks that it fits (the k...Room constants below are what the pieces
// take at most): one that does not hands what the room holds to the writer
// and goes on in new room, so that a row of any length comes out whole.
class TTextRoom {
 public:
  // The longest text written after a number in the same call.
  static constexpr std::size_t kMaxAfter = 16;
  static constexpr std::size_t kIntRoom = kMaxIntText + kMaxAfter;
  static constexpr std::size_t kFixedRoom = kMaxFixedText + kMaxAfter;
  static constexpr std::size_t kHexRoom = 8 + kMaxAfter;
  static constexpr std::size_t kCountRoom = TDecimalCounter::kCopied + kMaxAfter;

  // IntText of v, then after (a separator such as "; ").
  void Int(std::int64_t v, std::string_view after = {}) {
    if (after.size() > kMaxAfter) return Split([&] { Int(v); }, after);
    Need(kMaxIntText + after.size());
    p_ = FormatInt(p_, v);
    Put(after);
  }
  // FixedText of x, then after.
  void Fixed(double x, std::string_view after = {}) {
    if (after.size() > kMaxAfter) return Split([&] { Fixed(x); }, after);
    Need(kMaxFixedText + after.size());
    p_ = FormatFixed(p_, x);
    Put(after);
  }
  // The last digits (2, 4 or 8) hexadecimal digits of v, then after.
  void Hex(std::uint32_t v, int digits, std::string_view after = {}) {
    if (after.size() > kMaxAfter) return Split([&] { Hex(v, digits); }, after);
    Need(8 + after.size());
    p_ = FormatHex(p_, v, digits);
    Put(after);
  }
  // The counter's number, then after.
  void Count(const TDecimalCounter& counter, std::string_view after = {}) {
    if (after.size() > kMaxAfter) return Split([&] { Count(counter); }, after);
    Need(TDecimalCounter::kCopied + after.size());
    std::memcpy(p_, counter.digits_, TDecimalCounter::kCopied);
    p_ += counter.length_;
    Put(after);
  }
  void Text(std::string_view text);

 private:
  friend class TDumpWriter;
  TTextRoom(char* p, char* end, TDumpWriter* writer) : p_(p), end_(end), writer_(writer) {}
  // Makes sure n more bytes fit, in new room where they do not.
  void Need(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) Grow(n);
  }
  void Grow(std::size_t n);
  // A piece, then a text after it longer than kMaxAfter.
  template <typename TPiece>
  void Split(const TPiece& piece, std::string_view after) {
    piece();
    Text(after);
  }
  void Put(std::string_view text) {
    if (text.empty()) return;  // an empty view may hold no pointer at all
    std::memcpy(p_, text.data(), text.size());
    p_ += text.size();
  }
  char* p_;
  char* end_;             // where the room ends
  TDumpWriter* writer_;   // who gives more room
};

// What a piece formatted into memory leaves to be written in line after
// its text (io/table_writer.h): the rows it had no room for.
using TTextRest = std::function<void(TDumpWriter& text)>;

// A piece of the dump in memory. Its storage stays when it is emptied,
// so that a block used again formats into memory already in place.
class TTextBlock {
 public:
  // A block holding this much text is full: a writer of rows stops there
  // and leaves the rest to be written in line.
  static constexpr std::size_t kFullText = 256 * 1024;

  std::string_view Text() const { return {bytes_.data(), used_}; }
  const TTextRest& Rest() const { return rest_; }
  void Clear() {
    used_ = 0;
    rest_ = nullptr;
  }

 private:
  friend class TDumpWriter;
  // Room for n more bytes at the end of the text, growing by doubling.
  char* Room(std::size_t n) {
    if (bytes_.size() - used_ < n) bytes_.resize(std::max({used_ + n, 2 * bytes_.size(), kFirstSize}));
    return bytes_.data() + used_;
  }
  static constexpr std::size_t kFirstSize = 64 * 1024;
  std::vector<char> bytes_;
  std::size_t used_ = 0;
  TTextRest rest_;
};

class TDumpWriter {
 public:
  // The most room one Reserve may ask for, and what Row asks for.
  static constexpr std::size_t kMaxRoom = 1024;
  static constexpr std::size_t kRowRoom = 512;

  explicit TDumpWriter(TOutStream& out) : out_(&out) {}
  // Appends to block instead of writing to a stream.
  explicit TDumpWriter(TTextBlock& block) : block_(&block) {}
  // Hands over what was written. A destructor may not raise: a failure
  // of the stream is recorded in it instead, and raised again by its next
  // transfer or its closing.
  ~TDumpWriter() {
    try {
      Commit();
    } catch (const IoError& error) {
      if (out_ != nullptr) out_->RecordFailure(error);
    }
  }
  TDumpWriter(const TDumpWriter&) = delete;
  TDumpWriter& operator=(const TDumpWriter&) = delete;

  // Room for up to n (at most kMaxRoom) bytes at the end of what was
  // written; Filled(room) then takes what was written there.
  TTextRoom Reserve(std::size_t n) {
    if (static_cast<std::size_t>(end_ - p_) < n) MakeRoom(n);
    return TTextRoom(p_, end_, this);
  }
  // Room for a row of a table: what most rows take at most. A row that
  // takes more grows its room as it goes.
  TTextRoom Row() { return Reserve(kRowRoom); }
  void Filled(const TTextRoom& room) { p_ = room.p_; }

  // Whether this writer fills a block that is full; a stream is never.
  bool Full() const {
    return block_ != nullptr && block_->used_ + static_cast<std::size_t>(p_ - begin_) >= TTextBlock::kFullText;
  }
  // Leaves rest to be written in line after the block's text (a stream
  // writes it at once).
  void Leave(TTextRest rest) {
    if (block_ == nullptr) {
      rest(*this);
      return;
    }
    block_->rest_ = std::move(rest);
  }

  // Single pieces, each in a room of its own.
  void Int(std::int64_t v, std::string_view after = {}) {
    TTextRoom room = Reserve(TTextRoom::kIntRoom);
    room.Int(v, after);
    Filled(room);
  }
  void Fixed(double x, std::string_view after = {}) {
    TTextRoom room = Reserve(TTextRoom::kFixedRoom);
    room.Fixed(x, after);
    Filled(room);
  }
  void Count(const TDecimalCounter& counter, std::string_view after = {}) {
    TTextRoom room = Reserve(TTextRoom::kCountRoom);
    room.Count(counter, after);
    Filled(room);
  }
  void Text(std::string_view text) {
    if (text.size() > kMaxRoom) {
      WriteLongText(text);
      return;
    }
    TTextRoom room = Reserve(text.size());
    room.Text(text);
    Filled(room);
  }

  // Hands the bytes written so far to the stream.
  void Commit() {
    const auto used = static_cast<std::size_t>(p_ - begin_);
    if (used != 0) {
      if (block_ != nullptr) {
        block_->used_ += used;
      } else if (aside_) {
        WriteText(*out_, std::string_view(begin_, used));
      } else {
        out_->Wrote(static_cast<std::int32_t>(used));
      }
    }
    begin_ = p_ = end_ = nullptr;
    aside_ = false;
  }

 private:
  friend class TTextRoom;
  // The new room a room goes on in: its cursor and its end. A room takes
  // it by value, so that its own cursor never leaves the registers of the
  // code that fills it (char stores into the text could otherwise be
  // writing over it, as far as the compiler can tell).
  struct TNewRoom {
    char* p;
    char* end;
  };
  // A room filled up to p that needs n more bytes than it has: what it
  // holds is handed over, and it goes on in new room (n is at most
  // kMaxRoom).
  TNewRoom Regrow(char* p, std::size_t n) {
    p_ = p;
    MakeRoom(n);
    return {p_, end_};
  }
  // A text longer than any room, in the middle of a room's row.
  TNewRoom PutLong(char* p, std::string_view text) {
    p_ = p;
    WriteLongText(text);
    MakeRoom(TTextRoom::kMaxAfter);
    return {p_, end_};
  }

  // Hands over what was written, then writes on in the window if it has
  // room for n more bytes, else in the buffer aside; or in the block,
  // which grows to hold n more bytes. Out of line, as the writing of a
  // long text: they are the slow paths of every room, taken once per
  // window or piece.
  void MakeRoom(std::size_t n);
  void WriteLongText(std::string_view text);

  TOutStream* out_ = nullptr;     // the stream written to, or
  TTextBlock* block_ = nullptr;  // the block appended to
  char* begin_ = nullptr;  // the bytes not yet handed over: [begin_, p_)
  char* p_ = nullptr;
  char* end_ = nullptr;    // where the room ends
  bool aside_ = false;     // writing in aside_text_, not in the window
  char aside_text_[kMaxRoom];
};

inline void TTextRoom::Grow(std::size_t n) {
  const TDumpWriter::TNewRoom room = writer_->Regrow(p_, n);
  p_ = room.p;
  end_ = room.end;
}

inline void TTextRoom::Text(std::string_view text) {
  if (text.size() > TDumpWriter::kMaxRoom) {
    const TDumpWriter::TNewRoom room = writer_->PutLong(p_, text);
    p_ = room.p;
    end_ = room.end;
    return;
  }
  Need(text.size());
  Put(text);
}

}  // namespace tessel
