// tessel: dumps X2 BOB model files as commented text.
#pragma once

// With Exact=On the plain dump keeps everything a well-formed input holds:
// lines "//@<keyword> <n> <n> ..." give the counts and values that the
// other lines leave out, and the texts taken from the input are written so
// that their line ends and '%' cannot be mistaken for the dump's own.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include "config/config_values.h"
#include "decoders/decoder.h"

namespace tessel {

// Whether the dump carries the Exact lines and escapes: Exact=On in the
// plain form (the converted form is the same with Exact on or off).
inline bool ExactOn(const TDecoder& d) { return d.Config.Exact && !d.Config.Convert; }

// Writes keyword ("//@MAT5") and each value in decimal, after a blank, then
// CR LF; on an open line it completes that line. Values cut short by the
// end of the input are not shown: then the line is not written.
void WriteExactLine(TDecoder& d, std::string_view keyword, std::initializer_list<std::int64_t> values);

// Appends a text taken from the input (an INFO text, a bone name, a note
// text): byte for byte, but with the Exact escapes CR, LF and '%' become
// "%0D", "%0A" and "%25".
void AppendInputText(const TDecoder& d, std::string& line, std::string_view text);
// The same for a path's name, which the Exact escapes also free of ';'
// ("%3B"), the end of the name on its line.
void AppendInputName(const TDecoder& d, std::string& line, std::string_view name);

}  // namespace tessel
