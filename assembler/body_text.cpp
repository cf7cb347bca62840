// tessel: dumps X2 BOB model files as commented text.
// A BODY block's text back to its bytes: per body the header line, what was
// written while the body was read (bone list, Exact lines, messages), then
// the point, weight and part tables. The sub-blocks are written in the
// order they were read: with Exact as its lines say, else BONE, POIN, WEIG,
// PART, one part of the groups the material lines show.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assembler/block_texts.h"
#include "assembler/converted_body.h"
#include "io/cp1251.h"

namespace tessel {

namespace {

enum class TSubBlock { Bone, Points, Weights, Parts };

struct TGroup {
  std::int32_t Material = 0;
  std::int32_t Entries = 0;
};

struct TPartLayout {
  std::int32_t PartCount = 0;
  std::int32_t PartValue = 0;
  std::vector<std::vector<TGroup>> Parts;  // the groups of each part
  std::vector<std::int32_t> Separators;    // the value between two parts
};

using TEntry = TEntryRow;

// What one body's text holds.
struct TBodyText {
  std::int32_t First = 0;
  std::int32_t Second = 0;
  std::vector<TSubBlock> Order;
  TModelBytes Bone;                  // every BONE block, one after the other
  std::vector<std::size_t> BoneEnds;  // where each BONE block ends in Bone
  std::int32_t PointCount = 0;   // the Exact line's
  std::int32_t WeightCount = 0;  // the Exact line's
  TPartLayout Layout;            // with Exact
  std::int32_t SplitNotes = 0;   // without Exact: the parts less one
  bool PartsBeforeBone = false;  // without Exact: a PART block's lines stand before the bone list
  std::int32_t PointRows = 0;
  TModelBytes Points;
  bool HasWeights = false;
  std::int32_t WeightRows = 0;
  TModelBytes Weights;
  std::size_t WeightsOfCount = 0;  // bytes of the first WeightCount rows
  std::vector<TEntry> Entries;
};

// An Exact line "//@<key> n [n]" at the cursor.
std::int32_t ExactNumber(TAssembly& a, std::string_view what) {
  std::int32_t value = 0;
  if (!a.Dump.Int32(value, what)) throw TStructureLost();
  return value;
}

void ExactLineEnd(TAssembly& a) { a.Dump.Require("\r\n", "the end of the line"); }

// ---- what is written while the body is read --------------------------------

void ReadBoneList(TAssembly& a, TBodyText& body) {
  std::int32_t count = ExactNumber(a, "the bone count");
  a.Dump.Require(";\r\n", "\";\" after the bone count");
  body.Bone.Tag("BONE");
  body.Bone.Long(count);
  for (std::int32_t k = 0; k < count; ++k) {
    const std::string_view line = a.Dump.RestOfLine();
    const std::size_t end = line.rfind(";  // ");
    if (end == std::string_view::npos) a.Dump.Lost("expected a bone name line (name;  // " + std::to_string(k) + ")");
    const std::size_t at = a.Dump.Position();
    body.Bone.ZString(InputText(a, line.substr(0, end), at));
    a.Dump.TakeUntil(";  // ");
    a.Dump.Take(";  ");
    RowEnd(a, k) || (a.Dump.SkipLine(), false);
  }
  body.Bone.Tag("/BON");
  body.BoneEnds.push_back(body.Bone.Bytes().size());
  a.Dump.Require("\r\n", "the empty line after the bone list");
  body.Order.push_back(TSubBlock::Bone);
}

void ReadPartLayout(TAssembly& a, TPartLayout& layout) {
  layout.PartCount = ExactNumber(a, "the part count");
  a.Dump.Require(" ", "the part value");
  layout.PartValue = ExactNumber(a, "the part value");
  ExactLineEnd(a);
}

// The Exact lines of a PART block's parts and groups, among the messages
// the reader wrote with them.
void ReadExactPartLine(TAssembly& a, TPartLayout& layout) {
  if (a.Dump.Take("//@part ")) {
    ExactNumber(a, "the group count");
    ExactLineEnd(a);
    layout.Parts.emplace_back();
  } else if (a.Dump.Take("//@group ")) {
    if (layout.Parts.empty()) a.Dump.Lost("a group line (//@group) before its part's line (//@part)");
    TGroup group;
    group.Material = ExactNumber(a, "the group's material");
    a.Dump.Require(" ", "the group's entry count");
    group.Entries = ExactNumber(a, "the group's entry count");
    ExactLineEnd(a);
    layout.Parts.back().push_back(group);
  } else {
    a.Dump.Require("//@sep ", "a line of the part table's layout");
    layout.Separators.push_back(ExactNumber(a, "the value between two parts"));
    ExactLineEnd(a);
  }
}

bool AtSplitNote(const TAssembly& a) {
  return a.Dump.Peek("//Note: ") && a.Dump.RestOfLine().find(CP1251("щепленная таблица PART")) != std::string_view::npos;
}

// A POIN, WEIG or PART block, in the order the Exact lines show. A second
// one in a body is an error: the dump shows one table of each kind, the
// last block's, so the first block's rows cannot be written back.
void NoteTableBlock(TAssembly& a, TBodyText& body, TSubBlock block, std::string_view tag) {
  if (std::find(body.Order.begin(), body.Order.end(), block) != body.Order.end()) {
    a.Dump.Error("a second " + std::string(tag) + " block in one body: the dump holds only the last one's table");
  }
  body.Order.push_back(block);
}

bool HasBone(const TBodyText& body) {
  return std::find(body.Order.begin(), body.Order.end(), TSubBlock::Bone) != body.Order.end();
}

// A line the PART block wrote while it was read: before the bone list, the
// PART block came first.
void NotePartLine(TBodyText& body) {
  if (!HasBone(body)) body.PartsBeforeBone = true;
}

// Everything between the header line and the point table.
void ReadWhileRead(TAssembly& a, TBodyText& body) {
  for (;;) {
    if (a.Dump.Take("BONES: ")) {
      ReadBoneList(a, body);
    } else if (a.Exact && a.Dump.Take("//@POIN ")) {
      NoteTableBlock(a, body, TSubBlock::Points, "POIN");
      body.PointCount = ExactNumber(a, "the point count");
      ExactLineEnd(a);
    } else if (a.Exact && a.Dump.Take("//@WEIG ")) {
      NoteTableBlock(a, body, TSubBlock::Weights, "WEIG");
      body.WeightCount = ExactNumber(a, "the weight table's point count");
      ExactLineEnd(a);
    } else if (a.Exact && a.Dump.Take("//@PART ")) {
      NoteTableBlock(a, body, TSubBlock::Parts, "PART");
      ReadPartLayout(a, body.Layout);
    } else if (a.Exact && (a.Dump.Peek("//@part ") || a.Dump.Peek("//@group ") || a.Dump.Peek("//@sep "))) {
      ReadExactPartLine(a, body.Layout);
    } else if (a.Dump.Peek("Err: ")) {  // only a PART block writes these
      NotePartLine(body);
      a.Dump.SkipLine();
    } else if (AtSplitNote(a)) {
      ++body.SplitNotes;
      NotePartLine(body);
      a.Dump.SkipLine();
    } else if (a.Dump.Peek("//") && !a.Dump.Peek("//@")) {
      a.Dump.SkipLine();
    } else {
      return;
    }
  }
}

// ---- the tables ----------------------------------------------------------------

std::int32_t ValuesOfTag(std::int32_t tag) {
  switch (tag) {
    case 25: return 7;
    case 27: return 9;
    case 31: return 11;
    default: return 0;
  }
}

void ReadPointRow(TAssembly& a, TBodyText& body) {
  const std::size_t at = a.Dump.Position();
  std::int32_t tag = 0;
  if (!Field(a, tag, "the point's tag")) return a.Dump.SkipLine();
  const std::int32_t count = ValuesOfTag(tag);
  if (count == 0) {
    a.Dump.ErrorAt(at, "point tag " + std::to_string(tag) + " is none of 25, 27 and 31");
    return a.Dump.SkipLine();
  }
  // Written as it is read: after an error in the row no model is written.
  TModelBytes& row = body.Points;
  row.Word(static_cast<std::uint16_t>(tag));
  for (std::int32_t i = 0; i < count; ++i) {
    std::int32_t value = 0;
    if (!Field(a, value, "a value of the point")) return a.Dump.SkipLine();
    row.Long(value);
  }
  if (!RowEnd(a, body.PointRows)) return a.Dump.SkipLine();
}

// A table's rows never give more bytes than their text holds; room for
// that much, reserved at once, spares the copies of a growing table.
std::size_t TableText(const TAssembly& a) { return a.Dump.BytesTo("\r\n\r\n"); }

void ReadPointTable(TAssembly& a, TBodyText& body) {
  SkipComments(a, false);
  body.Points.Bytes().reserve(TableText(a));
  while (!a.Dump.AtEnd() && !a.Dump.Peek("\r\n")) {
    const TRowCheck row(a);
    ReadPointRow(a, body);
    if (row.Counts(a)) ++body.PointRows;
    SkipComments(a, false);
  }
  a.Dump.Require("\r\n\r\n", "the two empty lines after the point table");
}

void ReadWeightRow(TAssembly& a, TBodyText& body) {
  std::uint16_t count = 0;
  if (!a.Dump.Word(count, "the point's weight count") || !a.Dump.Expect("; ", "\"; \" after the weight count")) {
    return a.Dump.SkipLine();
  }
  TModelBytes& row = body.Weights;  // as the points: written as read
  row.Word(count);
  for (std::uint16_t i = 0; i < count; ++i) {
    std::uint16_t bone = 0;
    std::int32_t weight = 0;
    if (!a.Dump.Word(bone, "a bone number") || !a.Dump.Expect("; ", "\"; \" after the bone number") ||
        !Field(a, weight, "a weight")) {
      return a.Dump.SkipLine();
    }
    row.Word(bone);
    row.Long(weight);
  }
  if (!RowEnd(a, body.WeightRows)) return a.Dump.SkipLine();
  if (a.Exact && body.WeightRows >= body.WeightCount && count != 0) {
    a.Dump.Error("point " + std::to_string(body.WeightRows) + " has weights but the weight table lists " +
                 std::to_string(body.WeightCount) + " points (//@WEIG)");
  }
}

void ReadWeightTable(TAssembly& a, TBodyText& body) {
  if (!a.Dump.Take("WEIGHTS ")) return;
  body.HasWeights = true;
  const std::int32_t count = ExactNumber(a, "the weight table's point count");
  a.Dump.Require(";\r\n", "\";\" after the weight table's point count");
  body.Weights.Bytes().reserve(TableText(a));
  while (!a.Dump.AtEnd() && !a.Dump.Peek("\r\n")) {
    if (body.WeightRows == body.WeightCount) body.WeightsOfCount = body.Weights.Bytes().size();
    const TRowCheck row(a);
    ReadWeightRow(a, body);
    if (row.Counts(a)) ++body.WeightRows;
  }
  if (body.WeightRows <= body.WeightCount) body.WeightsOfCount = body.Weights.Bytes().size();
  if (count != body.WeightRows || count != body.PointRows) {
    a.Dump.Error("the weight table says " + std::to_string(count) + " points and has " +
                 std::to_string(body.WeightRows) + " rows for " + std::to_string(body.PointRows) + " points");
  }
  a.Dump.Require("\r\n\r\n", "the two empty lines after the weight table");
}

bool ReadEntryFields(TAssembly& a, TEntry& entry) {
  for (std::size_t i = 1; i < entry.size(); ++i) {
    if (!Field(a, entry[i], i < 4 ? "a point index of the entry" : "the entry's fourth value")) return false;
  }
  return true;
}

void ReadEntryRow(TAssembly& a, TBodyText& body, std::int32_t material) {
  const TRowCheck row(a);
  TEntry entry{material, 0, 0, 0, 0};
  if (!ReadEntryFields(a, entry) || !RowEnd(a, static_cast<std::int32_t>(body.Entries.size()))) a.Dump.SkipLine();
  if (row.Counts(a)) body.Entries.push_back(entry);
}

// A comment line in the part table that ends as a material line does
// ("... = <n>") but is not one: the Russian words in another encoding (a
// dump saved as UTF-8). An error; its material is taken, so that the
// entries after it give no more errors.
void CheckNotAMaterialLine(TAssembly& a, std::int32_t& material) {
  const std::string_view line = a.Dump.RestOfLine();
  const std::size_t mark = line.rfind(" = ");
  if (!line.starts_with("// ") || mark == std::string_view::npos) return;
  TDumpCursor number(line.substr(mark + 3));
  const std::optional<std::int64_t> value = number.TakeInt();
  if (!value || !number.AtEnd()) return;
  a.Dump.Error("a material line whose words are not Windows-1251 (was the dump saved in another encoding?)");
  material = static_cast<std::int32_t>(*value);
}

void ReadPartTable(TAssembly& a, TBodyText& body) {
  const std::string material_line(CP1251("// материал = "));
  while (a.Dump.AtLineStart() && a.Dump.Peek("//") && !a.Dump.Peek("//parts = ")) a.Dump.SkipLine();
  a.Dump.Require("//parts = ", "the part table (//parts = n)");
  const std::int32_t count = ExactNumber(a, "the number of part entries");
  a.Dump.Require("\r\n", "the end of the line");
  constexpr std::size_t kShortestEntryRow = 18;  // "0; 0; 0; 0; // 0" and its line end
  body.Entries.reserve(std::min(static_cast<std::size_t>(std::max(count, 0)), TableText(a) / kShortestEntryRow));
  std::int32_t material = -1;  // entries of material -1 first have no material line
  while (!a.Dump.AtEnd() && !a.Dump.Peek("\r\n")) {
    if (a.Dump.Take(material_line)) {
      material = ExactNumber(a, "the material");
      a.Dump.LineEnd();
      continue;
    }
    if (a.Dump.Peek("//")) {
      CheckNotAMaterialLine(a, material);
      a.Dump.SkipLine();
      continue;
    }
    ReadEntryRow(a, body, material);
  }
  if (count != static_cast<std::int32_t>(body.Entries.size())) {
    a.Dump.Error("the part table says " + std::to_string(count) + " entries and has " +
                 std::to_string(body.Entries.size()));
  }
  a.Dump.Require("\r\n", "the empty line after the part table");
}

// ---- the blocks -------------------------------------------------------------------

// With Exact each BONE block where it stood (the next of them each time);
// without, all of them in one place.
void WriteBones(const TAssembly& a, const TBodyText& body, std::size_t& written, TModelBytes& model) {
  const std::string& bones = body.Bone.Bytes();
  if (!a.Exact) {
    model.Bytes().append(bones);
    return;
  }
  const std::size_t begin = written == 0 ? 0 : body.BoneEnds[written - 1];
  model.Bytes().append(bones, begin, body.BoneEnds[written] - begin);
  ++written;
}

void WritePoints(const TBodyText& body, TModelBytes& model) {
  model.Tag("POIN");
  model.Long(body.PointCount);
  model.Append(body.Points);
  model.Tag("/POI");
}

void WriteWeights(const TBodyText& body, TModelBytes& model) {
  model.Tag("WEIG");
  model.Long(body.WeightCount);
  model.Bytes().append(body.Weights.Bytes(), 0, body.WeightsOfCount);
  model.Tag("/WEI");
}

// Each group's entries, checked against the material lines.
void WriteGroups(TAssembly& a, const std::vector<TGroup>& groups, const std::vector<TEntry>& entries,
                 std::size_t& next, TModelBytes& model) {
  model.Word(static_cast<std::uint16_t>(groups.size()));
  for (const TGroup& group : groups) {
    model.Long(group.Material);
    model.Long(group.Entries);
    for (std::int32_t i = 0; i < group.Entries && next < entries.size(); ++i, ++next) {
      const TEntry& entry = entries[next];
      if (entry[0] != group.Material) {
        a.Dump.Error("part entry " + std::to_string(next) + " stands under material " + std::to_string(entry[0]) +
                     " but its group (//@group) has material " + std::to_string(group.Material));
      }
      for (std::size_t k = 1; k < entry.size(); ++k) model.Long(entry[k]);
    }
  }
}

void WriteParts(TAssembly& a, const TBodyText& body, TModelBytes& model) {
  const TPartLayout& layout = body.Layout;
  model.Tag("PART");
  model.Long(layout.PartCount);
  model.Long(layout.PartValue);
  std::size_t next = 0;
  std::int64_t listed = 0;
  for (std::size_t k = 0; k < layout.Parts.size(); ++k) {
    if (k > 0) model.Long(k - 1 < layout.Separators.size() ? layout.Separators[k - 1] : 0);
    WriteGroups(a, layout.Parts[k], body.Entries, next, model);
    for (const TGroup& group : layout.Parts[k]) listed += group.Entries;
  }
  if (listed != static_cast<std::int64_t>(body.Entries.size())) {
    a.Dump.Error("the parts' groups (//@group) hold " + std::to_string(listed) + " entries and the part table " +
                 std::to_string(body.Entries.size()));
  }
  model.Tag("/PAR");
}

// Without Exact: the groups are the runs of one material, all in the last
// part; the parts before it, one for each note of a split table, are empty.
void LayOutParts(TAssembly& a, TBodyText& body) {
  TPartLayout& layout = body.Layout;
  layout.PartCount = body.SplitNotes + 1;
  layout.Parts.assign(static_cast<std::size_t>(layout.PartCount), {});
  layout.Separators.assign(static_cast<std::size_t>(body.SplitNotes), 0);
  std::vector<TGroup>& groups = layout.Parts.back();
  for (const TEntry& entry : body.Entries) {
    if (groups.empty() || groups.back().Material != entry[0]) groups.push_back({entry[0], 0});
    ++groups.back().Entries;
  }
  if (groups.size() > 0xFFFF) a.Dump.Error("a part of more than 65535 material groups cannot be written");
}

void LayOutDefaults(TAssembly& a, TBodyText& body) {
  body.PointCount = body.PointRows;
  body.WeightCount = body.WeightRows;
  body.WeightsOfCount = body.Weights.Bytes().size();
  LayOutParts(a, body);
  const bool bone = HasBone(body);
  const bool parts_first = bone && body.PartsBeforeBone;
  std::vector<TSubBlock> order;
  if (parts_first) order.push_back(TSubBlock::Parts);
  if (bone) order.push_back(TSubBlock::Bone);
  order.push_back(TSubBlock::Points);
  if (body.HasWeights) order.push_back(TSubBlock::Weights);
  if (!parts_first) order.push_back(TSubBlock::Parts);
  body.Order = order;
}

void CheckExactCounts(TAssembly& a, const TBodyText& body) {
  if (body.HasWeights && body.WeightCount > body.WeightRows) {
    a.Dump.Error("//@WEIG says " + std::to_string(body.WeightCount) + " points and the weight table has " +
                 std::to_string(body.WeightRows) + " rows");
  }
  if (std::max(body.PointCount, 0) != body.PointRows) {
    a.Dump.Error("the point table has " + std::to_string(body.PointRows) + " rows and //@POIN says " +
                 std::to_string(body.PointCount));
  }
  const TPartLayout& layout = body.Layout;
  if (static_cast<std::size_t>(std::max(layout.PartCount, 0)) != layout.Parts.size() ||
      layout.Separators.size() + 1 < layout.Parts.size()) {
    a.Dump.Error("the PART block says " + std::to_string(layout.PartCount) + " parts and its layout lists " +
                 std::to_string(layout.Parts.size()) + " (//@part) with " + std::to_string(layout.Separators.size()) +
                 " values between them (//@sep)");
  }
}

// The converted tables, with the points laid out for them.
void ReadConvertedTables(TAssembly& a, std::int32_t material_count, TBodyText& body) {
  TBodyTables tables;
  AssembleConvertedTables(a, material_count, tables);
  body.PointRows = tables.PointRows;
  body.Points = std::move(tables.Points);
  body.HasWeights = tables.HasWeights;
  body.WeightRows = tables.WeightRows;
  body.Weights = std::move(tables.Weights);
  body.Entries = std::move(tables.Entries);
}

void AssembleOneBody(TAssembly& a, std::int32_t material_count, TModelBytes& model) {
  TBodyText body;
  if (!a.Dump.Int32(body.First, "a body's header (n; // n Automatic body size)")) throw TStructureLost();
  a.Dump.Require("; // ", "\"; // \" in the body's header line");
  body.Second = ExactNumber(a, "the body header's second value");
  a.Dump.Require(" Automatic body size\r\n", "\" Automatic body size\" after the body's header values");
  ReadWhileRead(a, body);
  if (a.Config.Convert) {
    ReadConvertedTables(a, material_count, body);
  } else {
    ReadPointTable(a, body);
    ReadWeightTable(a, body);
    ReadPartTable(a, body);
  }
  if (a.Exact) {
    CheckExactCounts(a, body);
  } else {
    LayOutDefaults(a, body);
  }
  model.Long(body.First);
  model.Long(body.Second);
  std::size_t bones = 0;
  for (const TSubBlock block : body.Order) {
    switch (block) {
      case TSubBlock::Bone: WriteBones(a, body, bones, model); break;
      case TSubBlock::Points: WritePoints(body, model); break;
      case TSubBlock::Weights: WriteWeights(body, model); break;
      case TSubBlock::Parts: WriteParts(a, body, model); break;
    }
  }
}

bool AtBodyHeader(const TAssembly& a) {
  const std::string_view line = a.Dump.RestOfLine();
  return line.ends_with(" Automatic body size") && line.find("; // ") != std::string_view::npos;
}

// The body count: the Exact line's, with Verbose the count line's, else
// unknown (-1) until the bodies are counted.
std::int32_t BodyCount(TAssembly& a) {
  std::int32_t count = -1;
  if (a.Dump.Take("//# body ")) {
    count = ExactNumber(a, "the body count");
    a.Dump.Require("\r\n", "the end of the line");
  }
  if (a.Exact) {
    a.Dump.Require("//@BODY ", "the BODY block's line //@BODY");
    count = ExactNumber(a, "the body count");
    a.Dump.Require("\r\n", "the end of the line");
  }
  if (count > 0xFFFF) a.Dump.Lost("a body count above 65535");
  return count;
}

// Between two bodies: an empty line, and with Verbose the framing lines.
bool NextBodyFollows(TAssembly& a, std::int32_t count, std::int32_t read) {
  if (count >= 0) {
    if (read == count) return false;
    SkipComments(a, false);
    a.Dump.Require("\r\n", "the empty line between two bodies");
    SkipComments(a, false);
    return true;
  }
  if (!a.Dump.Peek("\r\n")) return false;
  TDumpCursor ahead = a.Dump;
  ahead.Take("\r\n");
  TAssembly look{ahead, a.Config, a.Exact};
  if (!AtBodyHeader(look)) return false;
  a.Dump.Take("\r\n");
  return true;
}

}  // namespace

void AssembleBODY(TAssembly& a, TModelBytes& model, std::int32_t material_count) {
  const std::int32_t count = BodyCount(a);
  model.Tag("BODY");
  const std::size_t count_at = model.Bytes().size();
  model.Word(0);  // the count, once the bodies are counted
  std::int32_t read = 0;
  if (count != 0) {
    SkipComments(a, false);
    do {
      AssembleOneBody(a, material_count, model);
      ++read;
    } while (NextBodyFollows(a, count, read));
  }
  model.PutWord(count_at, static_cast<std::uint16_t>(count >= 0 ? count : read));
  model.Tag("/BOD");
}

}  // namespace tessel
