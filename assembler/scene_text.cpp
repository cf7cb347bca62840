// tessel: dumps X2 BOB model files as commented text.
// A scene's text back to its CUT1 block: the INFO text, the version, and
// per path the header, the NAME, CONS, NOTE, STAT and embedded BOB1 blocks
// in the order they stand, and the values the path passed over (Exact).

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

#include "assembler/block_texts.h"
#include "assembler/raw_values.h"
#include "config/config_list.h"
#include "decoders/block_decoders.h"
#include "io/cp1251.h"
#include "io/text_format.h"

namespace tessel {

namespace {

constexpr std::string_view kNoteStart = "// Note track length ";

std::string_view ModelStart() { return CP1251("L { //Начинается встроенный боди\r\n"); }
std::string_view ModelEnd() { return CP1251("} //Встроенный боди закончился\r\n\r\n"); }

// One path: its header values, and its sub-blocks written into the model
// as they are read (the extra-tag value, known only once its text is read
// without Exact, is written over its place at the end).
struct TPathText {
  explicit TPathText(TModelBytes& model) : Blocks(model) {}
  std::int32_t P = 0, B = 0, C = 0, F = 0, Extra = 0;
  bool ExtraWritten = false;
  TModelBytes& Blocks;
  std::size_t ExtraAt = 0;      // where the extra-tag value stands
  std::size_t BlocksStart = 0;  // where the sub-blocks begin
};

// The 32-bit value that stands right before the next sub-block's tag: the
// last value of the blocks so far, or the extra-tag value.
std::int32_t ValueBefore(const TPathText& path) {
  const std::string& bytes = path.Blocks.Bytes();
  if (bytes.size() < path.BlocksStart + 4) return path.Extra;
  std::uint32_t v = 0;
  for (std::size_t i = bytes.size() - 4; i < bytes.size(); ++i) v = v << 8 | static_cast<unsigned char>(bytes[i]);
  return static_cast<std::int32_t>(v);
}

// The count before a NOTE or STAT tag: without Exact the assembler writes
// it, once the rows are counted; with Exact it is the value passed over
// before the tag, checked against the rows.
struct TCountBefore {
  std::size_t At = 0;
  std::int32_t Before = 0;
};

TCountBefore BeginCount(const TAssembly& a, TPathText& path) {
  const TCountBefore count{path.Blocks.Bytes().size(), ValueBefore(path)};
  if (!a.Exact) path.Blocks.Long(0);
  return count;
}

void EndCount(TAssembly& a, TPathText& path, const TCountBefore& place, std::int32_t count, std::int32_t rows,
              std::string_view block) {
  if (!a.Exact) {
    path.Blocks.PutLong(place.At, count);
    return;
  }
  if (place.Before != count && !(place.Before <= 0 && rows == 0)) {
    a.Dump.Error("the " + std::string(block) + " block has " + std::to_string(rows) +
                 " rows and the value before it (//@skip) is " + std::to_string(place.Before));
  }
}

// ---- the extra-tag text -------------------------------------------------------

// Upper-case hexadecimal digits, eight or sixteen of them.
bool IsHexDigits(std::string_view digits) {
  for (std::size_t at = 0; at < digits.size(); at += 8) {
    if (!UpperHexValue(digits.substr(at, 8))) return false;
  }
  return true;
}

// A message text without the input offset that Offsets=On puts after its
// first ": " ("@" and eight or sixteen hexadecimal digits, then a blank):
// the offset of the model written is not the offset of the model dumped.
std::string_view WithoutOffset(const TConfig& config, std::string_view text, std::string& room) {
  const std::size_t colon = text.find(": ");
  if (!config.Offsets || colon == std::string_view::npos) return text;
  const std::string_view rest = text.substr(colon + 2);
  for (const std::size_t digits : {8, 16}) {
    if (rest.size() > digits + 1 && rest[0] == '@' && rest[digits + 1] == ' ' && IsHexDigits(rest.substr(1, digits))) {
      room = std::string(text.substr(0, colon + 2)) + std::string(rest.substr(digits + 2));
      return room;
    }
  }
  return text;
}

bool IsExtraText(const TConfig& config, std::int32_t extra, std::string_view text) {
  std::string room, written_room;
  const std::string written = ExtraTagText(config, extra, 0);
  return WithoutOffset(config, written, written_room) == WithoutOffset(config, text, room);
}

// The value a fallback text names: the first eight hexadecimal digits after
// a blank and before a '.'.
std::optional<std::int32_t> FallbackValue(std::string_view text) {
  for (std::size_t at = text.find(' '); at != std::string_view::npos && at + 9 < text.size(); at = text.find(' ', at + 1)) {
    const std::optional<std::uint32_t> value = UpperHexValue(text.substr(at + 1, 8));
    if (text[at + 9] != '.' || !value) continue;
    return static_cast<std::int32_t>(*value);
  }
  return std::nullopt;
}

// The smallest extra-tag value whose text is this one; nullopt for none.
std::optional<std::int32_t> ExtraOfText(const TConfig& config, std::string_view text) {
  if (text.empty()) return 0;
  for (std::int32_t extra = 1; extra <= 0xFF; ++extra) {
    if (IsExtraText(config, extra, text)) return extra;
  }
  const std::optional<std::int32_t> named = FallbackValue(text);
  if (named && IsExtraText(config, *named, text)) return named;
  return std::nullopt;
}

// The rest of the line is the extra-tag text; it ends the header line.
void ReadExtraText(TAssembly& a, TPathText& path) {
  path.ExtraWritten = true;
  if (a.Exact) {
    a.Dump.Require(ExtraTagText(a.Config, path.Extra, 0) + "\r\n", "the extra-tag text of //@PATH's value");
    return;
  }
  const std::size_t at = a.Dump.Position();
  const std::string_view text = a.Dump.TakeLine();
  const std::optional<std::int32_t> extra = ExtraOfText(a.Config, text);
  if (!extra) {
    a.Dump.ErrorAt(at, "the extra-tag text \"" + std::string(text) + "\" is no N key's text of the configuration");
    return;
  }
  path.Extra = *extra;
}

// ---- the sub-blocks -----------------------------------------------------------------

void ReadName(TAssembly& a, TPathText& path) {
  const std::size_t at = a.Dump.Position();
  const std::optional<std::string_view> shown = a.Dump.TakeUntil(a.Exact ? ";" : "; ");
  if (!shown) a.Dump.Lost("expected a path's name and \"; \"");
  a.Dump.Require("; ", "\"; \" after the path's name");
  path.Blocks.Tag("NAME");
  path.Blocks.ZString(InputText(a, *shown, at));
  path.Blocks.Tag("/NAM");
}

// A CONS pair's scaled value: with Exact its raw value stands after "@";
// else the raw value nearest the quotient that prints the same.
std::int32_t ReadConsValue(TAssembly& a, double k) {
  const std::size_t at = a.Dump.Position();
  const std::optional<std::string_view> shown = a.Dump.TakeUntil(a.Exact ? "@" : "; ");
  if (!shown) a.Dump.Lost("expected a constant's value");
  std::int32_t raw = 0;
  if (a.Exact) {
    a.Dump.Take("@");
    raw = RequiredInt32(a, "the constant's raw value");
    if (FixedText(static_cast<double>(raw) * k) != *shown) {
      a.Dump.ErrorAt(at, "the constant's value " + std::string(*shown) + " is not its raw value " +
                             std::to_string(raw) + " times K");
    }
  } else {
    raw = FixedRaw(a, *shown, k, at, "K").value_or(0);
  }
  a.Dump.Require("; ", "\"; \" after a constant's value");
  return raw;
}

void ReadConstants(TAssembly& a, TPathText& path) {
  const std::int32_t count = RequiredInt32(a, "the number of constants");
  a.Dump.Require("; ", "\"; \" after the number of constants");
  const double k = a.Config.Const('K').Value;
  path.Blocks.Tag("CONS");
  path.Blocks.Long(count);
  for (std::int32_t i = 0; i < count; ++i) {
    path.Blocks.Long(RequiredInt32(a, "a constant's number"));
    a.Dump.Require(";", "\";\" after a constant's number");
    path.Blocks.Long(ReadConsValue(a, k));
  }
  path.Blocks.Tag("/CON");
  if (!path.ExtraWritten) ReadExtraText(a, path);
}

void ReadNotes(TAssembly& a, TPathText& path) {
  const std::int32_t count = RequiredInt32(a, "the note track's length");
  a.Dump.Require("\r\nT\r\n", "the note track's lines");
  const TCountBefore place = BeginCount(a, path);
  TModelBytes& notes = path.Blocks;
  notes.Tag("NOTE");
  std::int32_t rows = 0;
  for (; !a.Dump.AtEnd() && !a.Dump.Take("-1;\r\n"); ++rows) {
    std::int32_t value = 0;
    const std::string_view line = a.Dump.RestOfLine();
    if (!a.Dump.Int32(value, "a note's value") || !a.Dump.Expect("; ", "\"; \" after a note's value") ||
        !line.ends_with(";")) {
      a.Dump.SkipLine();
      continue;
    }
    const std::size_t at = a.Dump.Position();
    const std::string_view rest = a.Dump.RestOfLine();
    notes.Long(value);
    notes.ZString(InputText(a, rest.substr(0, rest.size() - 1), at));
    a.Dump.TakeLine();
  }
  if (rows != std::max(count, 0)) {
    a.Dump.Error("the note track's length is " + std::to_string(count) + " and it has " + std::to_string(rows) +
                 " notes");
  }
  a.Dump.Require("\r\n", "the empty line after the note track");
  notes.Tag("/NOT");
  EndCount(a, path, place, count, rows, "NOTE");
}

void ReadFrames(TAssembly& a, TPathText& path) {
  std::int32_t count = -1;
  if (a.Dump.Take("//STAT ")) {
    count = RequiredInt32(a, "the frame count");
    a.Dump.Require("\r\n", "the end of the line");
  }
  if (a.Exact) a.Dump.Require("//@STAT\r\n", "the STAT block's line //@STAT");
  const TCountBefore place = BeginCount(a, path);
  const std::int32_t rows = AssembleSTAT(a, path.Blocks);
  if (count < 0) count = rows;
  if (rows != std::max(count, 0)) {
    a.Dump.Error("the STAT block says " + std::to_string(count) + " frames and has " + std::to_string(rows));
  }
  EndCount(a, path, place, count, rows, "STAT");
}

void ReadEmbeddedModel(TAssembly& a, TPathText& path) {
  AssembleBOB1(a, path.Blocks);
  SkipComments(a, false);
  a.Dump.Require(ModelEnd(), "the end of the embedded model (} //...)");
}

// True when a NOTE, STAT or BOB1 block's text stands at the cursor.
bool AtLineBlock(const TAssembly& a) {
  const TDumpCursor& d = a.Dump;
  if (d.Peek(kNoteStart) || d.Peek(ModelStart())) return true;
  if (a.Exact) return d.Peek("//@STAT\r\n") || (a.Config.Verbose && d.Peek("//STAT "));
  return d.Peek("//STAT ") || d.Peek("{ 0x") || d.Peek("//Warn: ");
}

// Without Verbose and Exact a STAT block of no frames leaves just its line
// end: an empty line, or the end of a line left open (by a second CONS
// block's text). A line end in a path is one when the path goes on after
// the line ends, or when more follow than the path's end takes: its own,
// and after the last path the scene's. (Three in a row always hold one;
// the look ahead stops there.)
bool AtEmptyFrames(const TAssembly& a) {
  if (a.Exact || a.Config.Verbose || !a.Dump.Peek("\r\n")) return false;
  TDumpCursor ahead = a.Dump;
  int empty_lines = 0;
  while (empty_lines < 3 && ahead.Take("\r\n")) ++empty_lines;
  const bool path_goes_on = ahead.Peek("N ") || ahead.Peek("K ") || AtLineBlock({ahead, a.Config, a.Exact});
  if (path_goes_on) return true;
  return empty_lines > (ahead.Peek("P ") ? 1 : 2);
}

// The extra-tag text stands here: the rest of the open header line, or an
// empty text when a NOTE, STAT or BOB1 block follows on the next line (else
// the line end is the path's end).
bool AtExtraText(const TAssembly& a) {
  if (!a.Dump.Peek("\r\n")) return !a.Dump.AtLineStart();
  TDumpCursor ahead = a.Dump;
  ahead.Take("\r\n");
  const TAssembly look{ahead, a.Config, a.Exact};
  return AtLineBlock(look) || AtEmptyFrames(look);
}

// The path's extra-tag text stands at the cursor, not yet read. With Exact
// the value is known, and its text (written when the first CONS, NOTE,
// STAT or BOB1 block comes) stands here when one of those blocks follows:
// a path of none of them has no text, whatever its value.
bool ExtraTextStands(const TAssembly& a, const TPathText& path) {
  if (path.ExtraWritten) return false;
  if (!a.Exact) return AtExtraText(a) && !a.Dump.Peek("// End PATH\r\n");
  const std::string text = ExtraTagText(a.Config, path.Extra, 0) + "\r\n";
  if (!a.Dump.Peek(text)) return false;
  TDumpCursor ahead = a.Dump;
  ahead.Take(text);
  return AtLineBlock({ahead, a.Config, a.Exact});
}

// One sub-block or passed-over value; false at the path's end.
bool ReadPathItem(TAssembly& a, TPathText& path) {
  TDumpCursor& d = a.Dump;
  if (d.Take("N ")) {
    ReadName(a, path);
  } else if (d.Take("K ")) {
    ReadConstants(a, path);
  } else if (a.Exact && d.Take("//@skip ")) {
    path.Blocks.Long(RequiredInt32(a, "a passed-over value"));
    d.Require("\r\n", "the end of the line");
  } else if (ExtraTextStands(a, path)) {
    ReadExtraText(a, path);
  } else if (d.Take(kNoteStart)) {
    ReadNotes(a, path);
  } else if (d.Take(ModelStart())) {
    ReadEmbeddedModel(a, path);
  } else if (AtLineBlock(a)) {
    ReadFrames(a, path);
  } else if (AtEmptyFrames(a)) {
    d.Take("\r\n");
    const TCountBefore place = BeginCount(a, path);
    path.Blocks.Tag("STAT");
    path.Blocks.Tag("/STA");
    EndCount(a, path, place, 0, 0, "STAT");
  } else if (d.Take("// End PATH\r\n")) {
    d.Require("\r\n", "the empty line after a path");
    return false;
  } else if (d.Take("\r\n")) {
    return false;
  } else if (d.AtLineStart() && d.Peek("//") && !d.Peek("//@")) {
    d.SkipLine();
  } else {
    d.Lost("expected a path's NAME, CONS, NOTE, STAT or embedded model, or the path's end");
  }
  return true;
}

// The header's C or F piece, shown when the value is above 0. With Exact
// the value is //@PATH's, and the piece must show it: an edit of the piece
// alone would otherwise be lost.
void ReadShownValue(TAssembly& a, std::string_view name, std::int32_t& value) {
  const std::size_t at = a.Dump.Position();
  std::optional<std::int32_t> shown;
  if (a.Dump.Take(std::string(name) + " ")) {
    shown = RequiredInt32(a, "the path's " + std::string(name) + " value");
    a.Dump.Require("; ", "\"; \" after the path's " + std::string(name) + " value");
  }
  if (!a.Exact) {
    value = shown.value_or(0);
  } else if (shown != (value > 0 ? std::optional<std::int32_t>(value) : std::nullopt)) {
    a.Dump.ErrorAt(at, "the header's " + std::string(name) + " does not show //@PATH's value " + std::to_string(value) +
                           " (" + std::string(name) + " stands in the header when it is above 0)");
  }
}

void ReadPathHeader(TAssembly& a, TPathText& path) {
  if (a.Exact) {
    a.Dump.Require("//@PATH ", "the path's line //@PATH");
    path.C = RequiredInt32(a, "the path's C value");
    a.Dump.Require(" ", "the path's F value");
    path.F = RequiredInt32(a, "the path's F value");
    a.Dump.Require(" ", "the path's extra-tag value");
    path.Extra = RequiredInt32(a, "the path's extra-tag value");
    a.Dump.Require("\r\n", "the end of the line");
  }
  a.Dump.Require("P ", "a path's header (P n; B n; ...)");
  path.P = RequiredInt32(a, "the path's P value");
  a.Dump.Require("; B ", "\"; B \" in the path's header");
  path.B = RequiredInt32(a, "the path's B value");
  a.Dump.Require("; ", "\"; \" after the path's B value");
  ReadShownValue(a, "C", path.C);
  ReadShownValue(a, "F", path.F);
}

void AssemblePATH(TAssembly& a, TModelBytes& model) {
  TPathText path(model);
  ReadPathHeader(a, path);
  model.Tag("PATH");
  for (const std::int32_t value : {path.P, path.B, path.C, path.F}) model.Long(value);
  path.ExtraAt = model.Bytes().size();
  model.Long(path.Extra);
  path.BlocksStart = model.Bytes().size();
  while (ReadPathItem(a, path)) {
  }
  model.PutLong(path.ExtraAt, path.Extra);
  model.Tag("/PAT");
}

bool AtPath(TAssembly& a) {
  SkipComments(a, false);
  return a.Exact ? a.Dump.Peek("//@PATH ") : a.Dump.Peek("P ");
}

}  // namespace

bool AtCUT1(const TAssembly& a) {
  TDumpCursor ahead = a.Dump;
  TAssembly look{ahead, a.Config, a.Exact};
  SkipComments(look, true);
  if (AtInfo(look)) {
    TModelBytes scratch;
    try {
      AssembleINFO(look, scratch);
    } catch (const TStructureLost&) {
      return false;
    }
    SkipComments(look, false);
  }
  return ahead.Peek("VER: ");
}

void AssembleCUT1(TAssembly& a, TModelBytes& model) {
  model.Tag("CUT1");
  SkipComments(a, true);
  if (AtInfo(a)) AssembleINFO(a, model);
  SkipComments(a, false);
  a.Dump.Require("VER: ", "the scene's version (VER: n;)");
  model.Long(RequiredInt32(a, "the scene's version"));
  a.Dump.Require(";\r\n", "\";\" after the version");
  std::int32_t count = -1;
  if (a.Exact) {
    a.Dump.Require("//@CUT1 ", "the scene's line //@CUT1");
    count = RequiredInt32(a, "the path count");
    a.Dump.Require("\r\n", "the end of the line");
  }
  const std::size_t count_at = model.Bytes().size();
  model.Long(0);  // the path count, once the paths are counted
  std::int32_t read = 0;
  for (; count < 0 ? AtPath(a) : read < count; ++read) {
    if (count >= 0 && !AtPath(a)) a.Dump.Lost("expected a path (//@PATH)");
    AssemblePATH(a, model);
  }
  model.PutLong(count_at, count < 0 ? read : count);
  model.Tag("/CUT");
  SkipComments(a, false);
  a.Dump.Require("\r\n", "the empty line after the scene's paths");
}

}  // namespace tessel
