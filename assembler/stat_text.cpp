// tessel: dumps X2 BOB model files as commented text.
// A STAT block's frames back to their records: each frame line's tag names
// its format, whose groups say how many values follow and how they were
// printed (raw, or scaled by a constant in the converted form).

#include <cstdint>
#include <optional>
#include <string>

#include "assembler/block_texts.h"
#include "assembler/raw_values.h"
#include "assembler/table_pieces.h"
#include "config/tag_formats.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// "0x" and four or eight hexadecimal digits, then "; ".
std::optional<std::int32_t> ReadTag(TAssembly& a) {
  const std::optional<std::string_view> digits = a.Dump.TakeUntil("; ");
  if (!digits || (digits->size() != 4 && digits->size() != 8)) return std::nullopt;
  const std::optional<std::uint32_t> tag = UpperHexValue(*digits);
  if (!tag || !a.Dump.Take("; ")) return std::nullopt;
  return static_cast<std::int32_t>(*tag);
}

// One value of a group as the frame shows it, followed by ";".
std::optional<std::int32_t> ReadValue(TAssembly& a, const TFmtGroup& group) {
  const std::size_t at = a.Dump.Position();
  const bool scaled = a.Config.Convert && group.Scaled;
  if (!scaled) {
    std::int32_t value = 0;
    if (!a.Dump.Int32(value, "a frame value") || !a.Dump.Expect(";", "\";\" after a frame value")) return std::nullopt;
    return value;
  }
  const std::optional<std::string_view> shown = a.Dump.TakeUntil(";");
  if (!shown) {
    a.Dump.Error("expected a frame value and \";\"");
    return std::nullopt;
  }
  a.Dump.Take(";");
  if (group.AsFloat) return FixedRaw(a, *shown, group.Scale, at, "the format's constant");
  std::optional<std::int32_t> raw;
  TDumpCursor number(*shown);
  if (const std::optional<std::int64_t> printed = number.TakeInt(); printed && number.AtEnd()) {
    raw = NthRaw(RawRangeForRounded(*printed, group.Scale), 0);
  }
  if (!raw) a.Dump.ErrorAt(at, "no 32-bit value times the format's constant rounds to " + std::string(*shown));
  return raw;
}

bool ReadFrame(TAssembly& a, TModelBytes& frames, std::int32_t number) {
  const std::size_t at = a.Dump.Position();
  if (!a.Dump.Expect("{ 0x", "a frame ({ 0x...)")) return false;
  const std::optional<std::int32_t> tag = ReadTag(a);
  if (!tag) {
    a.Dump.ErrorAt(at, "expected a frame's tag of four or eight hexadecimal digits and \"; \"");
    return false;
  }
  const std::int32_t index = FindFormat(a.Config.FormatTable, *tag);
  if (index < 0) {
    a.Dump.ErrorAt(at, "the configuration has no format for the frame's tag " + HexLong(*tag));
    return false;
  }
  TModelBytes& record = frames;  // written as read: after an error no model is written
  record.Long(*tag);
  for (const TFmtGroup& group : a.Config.FormatTable[static_cast<std::size_t>(index)].Groups) {
    for (std::int32_t i = 0; i < group.Count; ++i) {
      const std::optional<std::int32_t> value = ReadValue(a, group);
      if (!value) return false;
      record.Long(*value);
    }
    if (!a.Dump.Expect(" ", "the blank after a group of the frame's format")) return false;
  }
  std::int32_t shown = 0;
  const std::size_t number_at = a.Dump.Position();
  if (!a.Dump.Expect("} // ", "\"} // \" and the frame's number (the format has no more values)") ||
      !a.Dump.Int32(shown, "the frame's number")) {
    return false;
  }
  if (shown != number) {
    a.Dump.ErrorAt(number_at, "the frame is numbered " + std::to_string(shown) + " where frame " +
                                  std::to_string(number) + " stands: a frame is missing or one too many");
  }
  return a.Dump.LineEnd();
}

// A STAT block's frames as they are read: into the model, or into the
// bytes of a piece of them.
struct TFrames {
  TModelBytes* Out = nullptr;
  TModelBytes Own;
  std::int32_t Rows = 0;
};

struct TFrameRows {
  using TState = TFrames;
  static constexpr std::int32_t kFirstNumber = 1;
  static void Read(TAssembly& a, TFrames& frames) {
    // The first frame's warning may end an open line (a second CONS
    // block's text, which has no line end of its own).
    if (!a.Dump.AtLineStart() && a.Dump.Peek("//Warn: ")) a.Dump.SkipLine();
    for (SkipComments(a, false); !a.Dump.AtEnd() && !a.Dump.Peek("\r\n"); SkipComments(a, false)) {
      ++frames.Rows;
      if (!ReadFrame(a, *frames.Out, frames.Rows)) a.Dump.SkipLine();
    }
  }
  static void Begin(const TFrames&, TFrames& piece, std::int32_t rows_before) {
    piece.Out = &piece.Own;
    piece.Rows = rows_before;
  }
  // A piece's own bytes; the model, where the frames of one reading go, has
  // its room already.
  static void Reserve(TFrames& frames, std::size_t text_bytes) {
    if (frames.Out == &frames.Own) frames.Own.Bytes().reserve(text_bytes);
  }
  static std::int32_t RowsAfter(const TFrames& frames) { return frames.Rows; }
  static void Join(TFrames& whole, TFrames& piece) {
    whole.Out->Append(piece.Own);
    whole.Rows = piece.Rows;
  }
};

}  // namespace

std::int32_t AssembleSTAT(TAssembly& a, TModelBytes& model) {
  model.Tag("STAT");
  TFrames frames;
  frames.Out = &model;
  ReadRows<TFrameRows>(a, frames);
  a.Dump.Require("\r\n", "the empty line after the frames");
  model.Tag("/STA");
  return frames.Rows;
}

}  // namespace tessel
