// tessel: dumps X2 BOB model files as commented text.
// The cursor over a dump's text: literals, numbers, lines and errors.

#include "assembler/dump_cursor.h"

#include <limits>

namespace tessel {

namespace {

constexpr std::string_view kLineEnd = "\r\n";

// What stands at a place, for a message: the start of the rest of its line.
std::string Shown(std::string_view rest) {
  // At most this many bytes of the line are quoted; a quote that fills all 24 closes with "..." to
  // show that it may be cut.
  constexpr std::size_t kShown = 24;
  if (rest.empty()) return "the end of the dump";
  if (rest.starts_with(kLineEnd)) return "the end of the line";
  const std::string_view start = rest.substr(0, kShown);
  std::string shown(start.substr(0, start.find_first_of("\r\n")));
  return "\"" + shown + (shown.size() == kShown ? "...\"" : "\"");
}

}  // namespace

// The result is false in every case, so a caller can report and fail in one return statement. The
// cursor stays where the literal was looked for.
bool TDumpCursor::Missing(std::string_view what) {
  Error("expected " + std::string(what) + ", found " + Shown(text_.substr(pos_)));
  return false;
}

// Turns a failed Expect into TStructureLost, so the code after a Require can count on the literal
// having been there.
void TDumpCursor::Require(std::string_view literal, std::string_view what) {
  if (!Expect(literal, what)) throw TStructureLost();
}

// Reads an optional "-" and then digits; a "+", a blank or a lone "-" is refused. On failure
// neither the cursor nor value changes. From "-12; " it yields -12 and leaves the cursor on the
// ";".
bool TDumpCursor::ParseInt(std::int64_t& value) {
  // Digits hold no line end, so the cursor moves on without a search.
  constexpr std::size_t kMostDigits = 18;  // any such number fits 64 bits
  const char* const begin = text_.data() + pos_;
  const char* const end = text_.data() + text_.size();
  const bool negative = begin != end && *begin == '-';
  const char* const digits = begin + (negative ? 1 : 0);
  const char* p = digits;
  std::int64_t number = 0;
  for (; p != end && *p >= '0' && *p <= '9'; ++p) {
    // Tested before the multiplication, so a 19th digit ends the parse before number could
    // overflow. Leading zeros count as digits too.
    if (static_cast<std::size_t>(p - digits) == kMostDigits) return false;
    number = number * 10 + (*p - '0');
  }
  if (p == digits) return false;
  pos_ += static_cast<std::size_t>(p - begin);
  value = negative ? -number : number;
  return true;
}

std::optional<std::int64_t> TDumpCursor::TakeInt() {
  std::int64_t value = 0;
  if (!ParseInt(value)) return std::nullopt;
  return value;
}

// A number outside 32 bits has already been taken when the range is tested, so the error goes to
// start, its first character, and the cursor stays behind the number. value is set only on
// success.
bool TDumpCursor::Int32(std::int32_t& value, std::string_view what) {
  const std::size_t start = pos_;
  std::int64_t number = 0;
  if (!ParseInt(number)) {
    Error("expected " + std::string(what) + ", found " + Shown(text_.substr(pos_)));
    return false;
  }
  if (number < std::numeric_limits<std::int32_t>::min() || number > std::numeric_limits<std::int32_t>::max()) {
    ErrorAt(start, std::string(what) + " " + std::to_string(number) + " does not fit 32 bits");
    return false;
  }
  value = static_cast<std::int32_t>(number);
  return true;
}

bool TDumpCursor::Word(std::uint16_t& value, std::string_view what) {
  const std::size_t start = pos_;
  std::int32_t number = 0;
  if (!Int32(number, what)) return false;
  if (number < 0 || number > 0xFFFF) {
    ErrorAt(start, std::string(what) + " " + std::to_string(number) + " is not in 0 to 65535");
    return false;
  }
  value = static_cast<std::uint16_t>(number);
  return true;
}

std::string_view TDumpCursor::LineFrom(std::size_t position) const {
  // substr throws for a position past the end, hence the clamp; such a position gives an empty
  // line.
  const std::string_view rest = text_.substr(std::min(position, text_.size()));
  return rest.substr(0, rest.find(kLineEnd));
}

bool TDumpCursor::NextLineEmpty() const {
  const std::size_t end = text_.find(kLineEnd, pos_);
  return end != std::string_view::npos && text_.substr(end + kLineEnd.size()).starts_with(kLineEnd);
}

// The stop itself is not taken: with "; " on "ab; c" the result is "ab" and the cursor stands on
// the ";". If nothing is found the cursor does not move.
std::optional<std::string_view> TDumpCursor::TakeUntil(std::string_view stop) {
  // Only up to the stop or the line's end, whichever comes first: items
  // taken one by one from a long line cost the line's length once.
  const std::string_view rest = text_.substr(pos_);
  if (stop.empty()) return rest.substr(0, 0);
  for (std::size_t at = 0; at < rest.size(); ++at) {
    const char c = rest[at];
    if (c == stop.front() && rest.substr(at).starts_with(stop)) {
      Advance(at);
      return rest.substr(0, at);
    }
    if (c == '\r' && rest.substr(at).starts_with(kLineEnd)) break;
  }
  return std::nullopt;
}

std::string_view TDumpCursor::TakeLine() {
  const std::string_view line = RestOfLine();
  Advance(line.size());
  // The last line may lack a line end, so the result of this Take is not needed.
  Take(kLineEnd);
  return line;
}

bool TDumpCursor::LineEnd() { return Expect(kLineEnd, "the end of the line"); }

void TDumpCursor::SkipLine() {
  // Goes by "\n" alone, and without one moves to the end of the text, so a loop that skips bad
  // rows still advances.
  const std::size_t lf = text_.find('\n', pos_);
  Advance(lf == std::string_view::npos ? text_.size() - pos_ : lf + 1 - pos_);
}

TDumpError TDumpCursor::Place(std::size_t position) const {
  // Only the start of the cursor's own line is known, so a position before it or past the cursor
  // is replaced by the cursor's. Columns count from 1: line_start_ 100 and position 104 give
  // column 5.
  if (position < line_start_ || position > pos_) position = pos_;
  return {line_, static_cast<std::int64_t>(position - line_start_) + 1, {}};
}

void TDumpCursor::ErrorAt(std::size_t position, std::string message) {
  // Counted before the limit is tested, so the count stays complete when further messages are
  // dropped.
  ++error_count_;
  if (errors_.size() >= kListedErrors) return;
  TDumpError error = Place(position);
  error.Message = std::move(message);
  errors_.push_back(std::move(error));
}

void TDumpCursor::Error(std::string message) { ErrorAt(pos_, std::move(message)); }

void TDumpCursor::Lost(std::string message) {
  Error(std::move(message));
  throw TStructureLost();
}

}  // namespace tessel
