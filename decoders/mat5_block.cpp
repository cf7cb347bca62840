// tessel: dumps X2 BOB model files as commented text.
// The MAT5 block: the model's material table, one line per material.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/exact_lines.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

constexpr std::int32_t kMaterialWords = 24;
// Not written in the converted form.
constexpr std::int32_t kUnusedWord = 11;
// Written as three flags in the converted form.
constexpr std::int32_t kFlagsWord = 16;

void AppendWord(std::string& line, std::int32_t word) {
  AppendInt(line, word);
  line += "; ";
}

void AppendFlags(std::string& line, std::int32_t word) {
  line += (word & 0x02) != 0 ? "1;" : "0;";
  line += (word & 0x10) != 0 ? "1;" : "0;";
  line += (word & 0x08) != 0 ? "1; " : "0; ";
}

void BuildMaterialLine(const TConfig& config, std::string& line, const std::int32_t (&words)[kMaterialWords]) {
  line = "MATERIAL5: ";
  for (std::int32_t i = 0; i < kMaterialWords; ++i) {
    if (!config.Convert) {
      AppendWord(line, words[i]);
    } else if (i == kFlagsWord) {
      AppendFlags(line, words[i]);
    } else if (i != kUnusedWord) {
      AppendWord(line, words[i]);
    }
  }
  line += "\r\n";
}

}  // namespace

void DumpMAT5(TDecoder& d, std::int32_t& material_count) {
  material_count = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@MAT5", {material_count});
  std::string line;
  for (std::int32_t m = 0; m < material_count; ++m) {
    std::int32_t words[kMaterialWords] = {};
    ReadWords(d.In, kMaterialWords, words, kMaterialWords);
    if (InputEnded(d)) break;  // no whole material was left to read
    if (d.Geometry != nullptr) d.Geometry->Material(words);
    BuildMaterialLine(d.Config, line, words);
    WriteText(d.Out, line);
  }
  CheckClosingTag(d, "/MAT");
  WriteText(d.Out, "\r\n");
}

}  // namespace tessel
