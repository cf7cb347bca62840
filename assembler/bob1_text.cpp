// tessel: dumps X2 BOB model files as commented text.
// A model's text back to its BOB1 block: INFO comments, the material table
// and the BODY blocks, two counted sub-blocks in the order they stand.

#include <algorithm>
#include <cstdint>
#include <string>

#include "assembler/block_texts.h"
#include "io/cp1251.h"

namespace tessel {

namespace {

constexpr int kMaterialWords = 24;

// Word 16's bits that the converted form shows, in the order it shows them.
constexpr std::uint16_t kShownFlags[3] = {0x02, 0x10, 0x08};

bool MaterialWord(TAssembly& a, TModelBytes& words) {
  std::uint16_t word = 0;
  if (!a.Dump.Word(word, "a material word") || !a.Dump.Expect("; ", "\"; \" after a material word")) return false;
  words.Word(word);
  return true;
}

// The three flags of word 16: "f;f;f; ", each 0 or 1.
bool MaterialFlags(TAssembly& a, TModelBytes& words) {
  std::uint16_t word = 0;
  for (int i = 0; i < 3; ++i) {
    std::uint16_t flag = 0;
    if (!a.Dump.Word(flag, "a material flag (0 or 1)")) return false;
    if (flag > 1) a.Dump.Error("a material flag is 0 or 1");
    if (!a.Dump.Expect(i < 2 ? ";" : "; ", "\";\" after a material flag")) return false;
    if (flag == 1) word |= kShownFlags[i];
  }
  words.Word(word);
  return true;
}

// The 24 words of the plain form; in the converted form words 0 to 10, 12
// to 15, the flags of word 16 and words 17 to 23 (word 11 and word 16's
// other bits are not shown: they are 0).
bool MaterialWords(TAssembly& a, TModelBytes& words) {
  for (int i = 0; i < kMaterialWords; ++i) {
    if (!a.Config.Convert) {
      if (!MaterialWord(a, words)) return false;
    } else if (i == 11) {
      words.Word(0);
    } else if (i == 16) {
      if (!MaterialFlags(a, words)) return false;
    } else if (!MaterialWord(a, words)) {
      return false;
    }
  }
  return true;
}

void AssembleMaterial(TAssembly& a, TModelBytes& model) {
  a.Dump.Require("MATERIAL5: ", "a material line (MATERIAL5:)");
  TModelBytes words;
  if (MaterialWords(a, words) && a.Dump.LineEnd()) {
    model.Append(words);
  } else {
    a.Dump.SkipLine();
  }
}

// The material lines and the empty line after them; returns the count the
// block declares: the Exact line's, else the number of lines.
std::int32_t AssembleMAT5(TAssembly& a, TModelBytes& model) {
  std::int32_t count = 0;
  if (a.Exact) {
    a.Dump.Require("//@MAT5 ", "the material table's line //@MAT5");
    if (!a.Dump.Int32(count, "the material count")) throw TStructureLost();
    a.Dump.Require("\r\n", "the end of the line");
  }
  TModelBytes materials;
  std::int32_t lines = 0;
  while (a.Dump.Peek("MATERIAL5: ")) {
    AssembleMaterial(a, materials);
    ++lines;
  }
  if (!a.Exact) count = lines;
  if (lines != std::max(count, 0)) {
    a.Dump.Error("the material table declares " + std::to_string(count) + " materials and has " +
                 std::to_string(lines) + " lines");
  }
  a.Dump.Require("\r\n", "the empty line after the materials");
  model.Tag("MAT5");
  model.Long(count);
  model.Append(materials);
  model.Tag("/MAT");
  return count;
}

bool AtBODY(const TAssembly& a) {
  if (a.Dump.Peek("//# body ")) return true;
  if (a.Exact) return a.Dump.Peek("//@BODY ");
  const std::string_view line = a.Dump.RestOfLine();
  return line.ends_with(" Automatic body size") && line.find("; // ") != std::string_view::npos;
}

}  // namespace

void AssembleINFO(TAssembly& a, TModelBytes& model) {
  if (a.Exact) a.Dump.Require("//@INFO\r\n", "the INFO line //@INFO");
  a.Dump.Require("// ", "an INFO text (// text)");
  const std::size_t at = a.Dump.Position();
  const std::string text = InputText(a, a.Dump.RestOfLine(), at);
  a.Dump.TakeLine();
  a.Dump.Require("\r\n", "the empty line after an INFO text");
  model.Tag("INFO");
  model.ZString(text);
  model.Tag("/INF");
}

// Two counted sub-blocks, MAT5 or BODY in any order, INFO blocks before
// and between them. Without Verbose an empty BODY block leaves no line, so
// a model that shows one counted block has an empty BODY block after it.
void AssembleBOB1(TAssembly& a, TModelBytes& model) {
  model.Tag("BOB1");
  std::int32_t material_count = 0;
  for (int counted = 0; counted < 2;) {
    SkipComments(a, true);
    if (AtInfo(a)) {
      AssembleINFO(a, model);
    } else if (AtBODY(a)) {
      AssembleBODY(a, model, material_count);
      ++counted;
    } else if (a.Exact ? a.Dump.Peek("//@MAT5 ") : (a.Dump.Peek("MATERIAL5: ") || a.Dump.Peek("\r\n"))) {
      material_count = AssembleMAT5(a, model);
      ++counted;
    } else if (!a.Exact && !a.Config.Verbose && counted == 1) {
      model.Tag("BODY");
      model.Word(0);
      model.Tag("/BOD");
      ++counted;
    } else {
      a.Dump.Lost(a.Exact ? "expected a material table (//@MAT5), a BODY block (//@BODY) or an INFO text (//@INFO)"
                          : "expected a material table, a body or an INFO text");
    }
  }
  model.Tag("/BOB");
}

}  // namespace tessel
