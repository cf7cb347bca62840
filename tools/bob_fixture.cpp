// tessel: dumps X2 BOB model files as commented text.

#include "tools/bob_fixture.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace tessel {

// Turns a readable fixture description into bytes in two passes. The lexer first splits the whole
// text into tokens, decoding quoted ones and stamping each with its line. The parser then walks
// that list once, appending bytes to a string and recursing for each repeat block. Because lexing
// finishes first, a bad escape near the end is reported before an unknown word near the start.
// Every mistake leaves as a TFixtureError, so no partial result is returned.
TFixtureError::TFixtureError(int line, const std::string& message)
    : std::runtime_error("line " + std::to_string(line) + ": " + message), line_(line), detail_(message) {}

namespace {

enum class TTokenKind { kWord, kTag, kText, kZText, kOpen, kClose };

// Tokens own their text, so they stay valid after the lexer and its view are gone.
struct TToken {
  TTokenKind kind;
  std::string text;  // a word as written; the decoded bytes of tags and texts
  int line;
};

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Braces, quotes and '#' end a word without a blank, so "repeat 2{w:1}" gives five tokens: repeat,
// 2, {, w:1 and }.
bool EndsWord(char c) { return IsSpace(c) || c == '{' || c == '}' || c == '#' || c == '\'' || c == '"'; }

// Returns -1 for anything that is not a digit; callers test for that before using the value.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits a description into tokens, decoding the quoted ones.
class TLexer {
 public:
  explicit TLexer(std::string_view text) : text_(text) {}

  std::vector<TToken> Tokens() {
    std::vector<TToken> tokens;
    // Blanks are skipped before the end test, so trailing blanks or a final comment never reach
    // Next, which reads the current character unchecked.
    for (SkipBlanks(); pos_ < text_.size(); SkipBlanks()) tokens.push_back(Next());
    return tokens;
  }

 private:
  void SkipBlanks() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      // The comment's newline is left in place for the next round, which counts it.
      if (c == '#') {
        while (pos_ < text_.size() && text_[pos_] != '\n') ++pos_;
      } else if (IsSpace(c)) {
        if (c == '\n') ++line_;
        ++pos_;
      } else {
        return;
      }
    }
  }

  TToken Next() {
    const char c = text_[pos_];
    if (c == '{' || c == '}') {
      ++pos_;
      return {c == '{' ? TTokenKind::kOpen : TTokenKind::kClose, std::string(1, c), line_};
    }
    if (c == '\'') return Tag();
    if (c == '"') return Quoted(TTokenKind::kText);
    // Must be tested before Word, which would otherwise take the z as a word of its own and lose
    // the zero byte.
    if (c == 'z' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
      ++pos_;
      return Quoted(TTokenKind::kZText);
    }
    return Word();
  }

  // Next has already ruled out every character that ends a word, so at least one character is
  // consumed and the lexer always advances.
  TToken Word() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !EndsWord(text_[pos_])) ++pos_;
    return {TTokenKind::kWord, std::string(text_.substr(start, pos_ - start)), line_};
  }

  TToken Tag() {
    TToken tag = Quoted(TTokenKind::kTag);
    // The size is taken after decoding, so '\x00\x01AB' is a valid tag, while a non-ASCII UTF-8
    // letter counts as several bytes.
    if (tag.text.size() != 4) {
      throw TFixtureError(tag.line, "a tag is four bytes, '" + tag.text + "' has " + std::to_string(tag.text.size()));
    }
    return tag;
  }

  // The bytes between a pair of quotes (the current character is the opening
  // one); a quoted text ends on its own line.
  TToken Quoted(TTokenKind kind) {
    const char quote = text_[pos_++];
    TToken token{kind, {}, line_};
    while (true) {
      // Stopping at a raw newline keeps line_ correct, since only SkipBlanks counts lines, and
      // reports a forgotten quote where it was opened.
      if (pos_ >= text_.size() || text_[pos_] == '\n') {
        throw TFixtureError(token.line, std::string("missing closing ") + quote);
      }
      const char c = text_[pos_++];
      if (c == quote) return token;
      token.text += c == '\\' ? Escape() : c;
    }
  }

  char Escape() {
    if (pos_ >= text_.size()) throw TFixtureError(line_, "escape at the end of the text");
    const char c = text_[pos_++];
    switch (c) {
      case '\\': return '\\';
      case '"': return '"';
      case '\'': return '\'';
      case 'r': return '\r';
      case 'n': return '\n';
      case 't': return '\t';
      case '0': return '\0';
      case 'x': return HexEscape();
    }
    throw TFixtureError(line_, std::string("unknown escape \\") + c);
  }

  // Takes exactly two digits: \x414 yields the byte 0x41 followed by the character 4.
  char HexEscape() {
    const int high = pos_ < text_.size() ? HexDigit(text_[pos_]) : -1;
    const int low = pos_ + 1 < text_.size() ? HexDigit(text_[pos_ + 1]) : -1;
    if (high < 0 || low < 0) throw TFixtureError(line_, "\\x needs two hexadecimal digits");
    pos_ += 2;
    return static_cast<char>(high * 16 + low);
  }

  std::string_view text_;
  std::size_t pos_ = 0;
  int line_ = 1;
};

// A number as written: decimal or 0x hexadecimal, with an optional minus.
// Magnitudes beyond 32 bits are refused.
std::int64_t ParseNumber(std::string_view text, int line) {
  const std::string written(text);
  const bool negative = !text.empty() && text.front() == '-';
  if (negative) text.remove_prefix(1);
  int base = 10;
  // A bare "0x" fails the length test, stays decimal and is then refused at the x.
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    base = 16;
    text.remove_prefix(2);
  }
  // Catches an empty text and a lone minus, as in "w:" or "w:-".
  if (text.empty()) throw TFixtureError(line, "'" + written + "' is not a number");
  std::int64_t value = 0;
  for (const char c : text) {
    const int digit = HexDigit(c);
    if (digit < 0 || digit >= base) throw TFixtureError(line, "'" + written + "' is not a number");
    value = value * base + digit;
    // Checked after every digit, so value stays below 2^32 before each step and the 64-bit
    // arithmetic cannot overflow however long the text is.
    if (value > 0xFFFFFFFFLL) throw TFixtureError(line, "'" + written + "' does not fit in 32 bits");
  }
  return negative ? -value : value;
}

// Highest byte first: 258 in four bytes becomes 00 00 01 02.
void AppendBigEndian(std::string& out, std::int64_t value, int bytes) {
  const auto bits = static_cast<std::uint32_t>(value);  // two's complement for negatives
  for (int shift = 8 * (bytes - 1); shift >= 0; shift -= 8) out += static_cast<char>((bits >> shift) & 0xFF);
}

// w:N and l:N; a value fits when it is a signed or an unsigned number of the width.
void AppendNumber(std::string& out, std::string_view written, int bytes, int line) {
  const std::int64_t value = ParseNumber(written, line);
  const std::int64_t limit = std::int64_t{1} << (8 * bytes);
  // For two bytes limit is 65536, so -32768 to 65535 pass; -1 and 65535 both give FF FF.
  if (value < -limit / 2 || value >= limit) {
    throw TFixtureError(line, "'" + std::string(written) + "' does not fit in " + std::to_string(8 * bytes) + " bits");
  }
  AppendBigEndian(out, value, bytes);
}

void AppendHexBytes(std::string& out, std::string_view digits, int line) {
  if (digits.empty() || digits.size() % 2 != 0) {
    throw TFixtureError(line, "x: needs an even, non-zero number of hexadecimal digits");
  }
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigit(digits[i]);
    const int low = HexDigit(digits[i + 1]);
    if (high < 0 || low < 0) throw TFixtureError(line, "'" + std::string(digits) + "' is not hexadecimal");
    out += static_cast<char>(high * 16 + low);
  }
}

// Turns the token list into bytes; a repeat block is built once and copied.
class TFixtureParser {
 public:
  explicit TFixtureParser(std::vector<TToken> tokens) : tokens_(std::move(tokens)) {}

  std::string Build() { return Sequence(0); }

 private:
  // Items up to the end of the input (open_line 0) or up to the "}" that
  // closes the block opened on open_line.
  std::string Sequence(int open_line) {
    std::string out;
    while (pos_ < tokens_.size()) {
      const TToken& token = tokens_[pos_++];
      if (token.kind == TTokenKind::kClose) {
        if (open_line == 0) throw TFixtureError(token.line, "'}' without repeat");
        return out;
      }
      Item(token, out);
    }
    if (open_line != 0) throw TFixtureError(open_line, "repeat block is not closed");
    return out;
  }

  void Item(const TToken& token, std::string& out) {
    switch (token.kind) {
      case TTokenKind::kTag:
      case TTokenKind::kText: out += token.text; return;
      // The strings carry their length, so zero bytes inside a text survive as well as the one
      // added here.
      case TTokenKind::kZText: out += token.text + '\0'; return;
      case TTokenKind::kOpen: throw TFixtureError(token.line, "'{' without repeat");
      case TTokenKind::kClose: return;  // handled by Sequence
      case TTokenKind::kWord: Word(token, out); return;
    }
  }

  void Word(const TToken& token, std::string& out) {
    const std::string_view word = token.text;
    if (word == "repeat") return Repeat(token.line, out);
    if (word.starts_with("w:")) return AppendNumber(out, word.substr(2), 2, token.line);
    if (word.starts_with("l:")) return AppendNumber(out, word.substr(2), 4, token.line);
    if (word.starts_with("x:")) return AppendHexBytes(out, word.substr(2), token.line);
    throw TFixtureError(token.line, "unknown token '" + token.text + "'");
  }

  void Repeat(int line, std::string& out) {
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TTokenKind::kWord) {
      throw TFixtureError(line, "repeat needs a count");
    }
    // The count goes through ParseNumber, so hexadecimal works too: repeat 0x10 makes 16 copies.
    const std::int64_t count = ParseNumber(tokens_[pos_++].text, line);
    if (count < 0) throw TFixtureError(line, "a repeat count cannot be negative");
    if (pos_ >= tokens_.size() || tokens_[pos_].kind != TTokenKind::kOpen) {
      throw TFixtureError(line, "repeat needs '{' after its count");
    }
    ++pos_;
    // The body is parsed even for a count of 0, which moves pos_ past its brace and still reports
    // mistakes inside it.
    const std::string body = Sequence(line);
    AppendCopies(out, body, static_cast<std::uint64_t>(count), line);
  }

  static void AppendCopies(std::string& out, const std::string& body, std::uint64_t count, int line) {
    // An empty body must leave here, because the check below divides by its size.
    if (body.empty() || count == 0) return;
    // Dividing instead of multiplying avoids overflow, and the first test keeps the subtraction
    // from wrapping. With out empty and a 4-byte body, up to 268435456 copies pass.
    if (out.size() > kMaxFixtureBytes || count > (kMaxFixtureBytes - out.size()) / body.size()) {
      throw TFixtureError(line, "repeat makes the input larger than " + std::to_string(kMaxFixtureBytes) + " bytes");
    }
    out.reserve(out.size() + body.size() * count);
    for (std::uint64_t i = 0; i < count; ++i) out += body;
  }

  std::vector<TToken> tokens_;
  std::size_t pos_ = 0;
};

}  // namespace

std::string BuildFixture(std::string_view text) { return TFixtureParser(TLexer(text).Tokens()).Build(); }

}  // namespace tessel
