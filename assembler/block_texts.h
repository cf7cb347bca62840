// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The assembler's block readers: each reads the text one block of the
// model wrote into the dump and appends the block's bytes to the model.
// They follow the dump in the order its lines stand, as the decoders wrote
// them, with the configuration the dump was made with.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "assembler/dump_cursor.h"
#include "assembler/model_bytes.h"
#include "config/config_values.h"

namespace tessel {

class TTableWriter;

struct TAssembly {
  TDumpCursor& Dump;
  const TConfig& Config;
  bool Exact = false;              // the plain form with its Exact lines
  TTableWriter* Tables = nullptr;  // the workers that read long tables; nullptr: none
  std::size_t PieceBytes = 0;      // the text of a piece of a long table
};

// A number the structure needs ("//@POIN n", a count): without it the
// structure is lost.
std::int32_t RequiredInt32(TAssembly& a, std::string_view what);

// Passes over comment lines: lines that begin with "//" but are none of
// the assembler's own lines ("//@..."), the body count of a BODY block
// ("//# body"), nor, where an INFO block may stand, an INFO text.
void SkipComments(TAssembly& a, bool info_may_stand);
// True when an INFO block's text stands at the cursor.
bool AtInfo(const TAssembly& a);
// A text of the input as the dump shows it, back to its bytes: with Exact,
// "%XX" escapes give their byte; a zero byte or a broken escape is an
// error at the text's place.
std::string InputText(TAssembly& a, std::string_view shown, std::size_t at);

// The value of up to eight hexadecimal digits as the dump writes them
// (upper case); nullopt for any other text.
std::optional<std::uint32_t> UpperHexValue(std::string_view digits);
// The digits after the last "// " of a table row's line (its number), or
// nothing where the line does not end in them.
std::string_view RowNumberText(std::string_view line);

// Whether a table row just read counts as a row: one read without an error
// does, and so does a faulty one that ends in its number ("// <n>"), so that
// the rows after it keep their numbers; a stray line does not.
class TRowCheck {
 public:
  explicit TRowCheck(const TAssembly& a) : start_(a.Dump.Position()), errors_(a.Dump.ErrorCount()) {}
  bool Counts(const TAssembly& a) const { return a.Dump.ErrorCount() == errors_ || Numbered(a); }

 private:
  bool Numbered(const TAssembly& a) const;  // the row's line ends in "// <n>"

  std::size_t start_;
  std::size_t errors_;
};

// A table row's end: "// <i>" and the line end, for the row numbered i.
bool RowEnd(TAssembly& a, std::int32_t i);
// The "; " after a value, or records that it is missing after what.
bool FieldEnd(TAssembly& a, std::string_view what);
// A value followed by "; ", or records "expected <what>".
bool Field(TAssembly& a, std::int32_t& value, std::string_view what);
// The raw value behind a number the converted form printed in fixed
// digits (raw times scale): the one nearest the printed value over scale,
// checked with the dump's own formatter. nullopt, with an error at the
// number's place, when no 32-bit value prints as shown.
std::optional<std::int32_t> FixedRaw(TAssembly& a, std::string_view shown, double scale, std::size_t at,
                                     std::string_view scale_name);
// The same for a fixed number at the cursor, up to (not including) stop.
std::optional<std::int32_t> TakeFixedRaw(TAssembly& a, std::string_view stop, double scale,
                                         std::string_view scale_name);

// The blocks. Each is entered where the block's text begins and writes the
// block from its opening tag to its closing tag.
void AssembleBOB1(TAssembly& a, TModelBytes& model);
void AssembleINFO(TAssembly& a, TModelBytes& model);
void AssembleBODY(TAssembly& a, TModelBytes& model, std::int32_t material_count);
void AssembleCUT1(TAssembly& a, TModelBytes& model);
// A STAT block's frames, "STAT" to "/STA"; the count before the tag is the
// caller's. Returns the number of frames read.
std::int32_t AssembleSTAT(TAssembly& a, TModelBytes& model);

// The start of the CUT1 block's text at the cursor (else a BOB1 block's).
bool AtCUT1(const TAssembly& a);

}  // namespace tessel
