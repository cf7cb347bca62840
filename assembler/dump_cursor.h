// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The assembler's view of a dump: a cursor over its bytes that knows its
// line and column, takes the dump's literals and numbers, and collects the
// errors of an edited dump with the place each was found.

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tessel {

struct TDumpError {
  std::int64_t Line = 0;    // from 1
  std::int64_t Column = 0;  // from 1, in bytes
  std::string Message;
};

// Raised where the dump's structure is lost, so that nothing after the
// place can be read in sequence; the errors found so far stay listed.
class TStructureLost : public std::runtime_error {
 public:
  TStructureLost() : std::runtime_error("the dump's structure is lost") {}
};

class TDumpCursor {
 public:
  // At most this many errors are listed; the rest are counted.
  static constexpr std::size_t kListedErrors = 200;

  explicit TDumpCursor(std::string_view text) : text_(text) {}

  // A cursor of its own over the lines [begin, end) of this one's text,
  // begin a line's start: positions are the same, lines count from 1.
  TDumpCursor Piece(std::size_t begin, std::size_t end) const {
    TDumpCursor piece(text_.substr(0, end));
    piece.pos_ = piece.line_start_ = begin;
    return piece;
  }
  // Moves on to where piece, a Piece of this cursor that began here, stands.
  void Follow(const TDumpCursor& piece) {
    pos_ = piece.pos_;
    if (piece.line_ > 1) {
      line_ += piece.line_ - 1;
      line_start_ = piece.line_start_;
    }
  }
  std::string_view Text() const { return text_; }

  bool AtEnd() const { return pos_ >= text_.size(); }
  bool AtLineStart() const { return pos_ == line_start_; }
  std::size_t Position() const { return pos_; }

  // True when the text at the cursor begins with literal.
  bool Peek(std::string_view literal) const {
    if (text_.size() - pos_ < literal.size()) return false;
    const char* const here = text_.data() + pos_;
    for (std::size_t i = 0; i < literal.size(); ++i) {  // literals are short: no call to compare them
      if (here[i] != literal[i]) return false;
    }
    return true;
  }
  // Takes literal when it stands at the cursor.
  bool Take(std::string_view literal) {
    if (!Peek(literal)) return false;
    Advance(literal.size());
    return true;
  }
  // Takes literal, or records "expected <what>" and returns false.
  bool Expect(std::string_view literal, std::string_view what) { return Take(literal) || Missing(what); }
  // Expect, and loses the structure when literal is missing.
  void Require(std::string_view literal, std::string_view what);

  // A decimal integer as the dump writes it: "-" before negative values.
  std::optional<std::int64_t> TakeInt();
  // A signed 32-bit number, or records "expected <what>".
  bool Int32(std::int32_t& value, std::string_view what);
  // An unsigned 16-bit number, or records "expected <what>".
  bool Word(std::uint16_t& value, std::string_view what);
  // The bytes up to (not including) stop on this line; nothing taken and
  // nullopt when the line has no stop.
  std::optional<std::string_view> TakeUntil(std::string_view stop);
  // The rest of the line, without its CR LF, which is taken too.
  std::string_view TakeLine();
  // The rest of the line, not taken.
  std::string_view RestOfLine() const { return LineFrom(pos_); }
  // The text from position (passed or not) to the end of its line.
  std::string_view LineFrom(std::size_t position) const;
  // True when the line after the current one is empty.
  bool NextLineEmpty() const;
  // Takes the CR LF that ends the line, or records what stands there.
  bool LineEnd();
  // Goes past the next CR LF (to the end when there is none).
  void SkipLine();

  // Records an error at the cursor, or at the given position.
  void Error(std::string message);
  void ErrorAt(std::size_t position, std::string message);
  // Records an error and loses the structure.
  [[noreturn]] void Lost(std::string message);

  const std::vector<TDumpError>& Errors() const { return errors_; }
  std::size_t ErrorCount() const { return error_count_; }

 private:
  // Moves the cursor count bytes on, counting the lines it passes.
  void Advance(std::size_t count) {
    const char* const bytes = text_.data() + pos_;
    for (std::size_t i = 0; i < count; ++i) {
      if (bytes[i] == '\n') {
        ++line_;
        line_start_ = pos_ + i + 1;
      }
    }
    pos_ += count;
  }
  // Records "expected <what>, found ..."; returns false.
  bool Missing(std::string_view what);
  // TakeInt's work, without the optional: the number comes back in a register.
  bool ParseInt(std::int64_t& value);
  TDumpError Place(std::size_t position) const;

  std::string_view text_;
  std::size_t pos_ = 0;
  std::size_t line_start_ = 0;
  std::int64_t line_ = 1;
  std::vector<TDumpError> errors_;
  std::size_t error_count_ = 0;
};

}  // namespace tessel
