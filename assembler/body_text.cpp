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
#include "assembler/body_tables.h"
#include "assembler/converted_body.h"
#include "io/cp1251.h"

namespace tessel {

namespace {

void ExactLineEnd(TAssembly& a) { a.Dump.Require("\r\n", "the end of the line"); }

// ---- what is written while the body is read --------------------------------

void ReadBoneList(TAssembly& a, TBodyText& body) {
  std::int32_t count = RequiredInt32(a, "the bone count");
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
  layout.PartCount = RequiredInt32(a, "the part count");
  a.Dump.Require(" ", "the part value");
  layout.PartValue = RequiredInt32(a, "the part value");
  ExactLineEnd(a);
}

// The Exact lines of a PART block's parts and groups, among the messages
// the reader wrote with them.
void ReadExactPartLine(TAssembly& a, TPartLayout& layout) {
  if (a.Dump.Take("//@part ")) {
    RequiredInt32(a, "the group count");
    ExactLineEnd(a);
    layout.Parts.emplace_back();
  } else if (a.Dump.Take("//@group ")) {
    if (layout.Parts.empty()) a.Dump.Lost("a group line (//@group) before its part's line (//@part)");
    TGroup group;
    group.Material = RequiredInt32(a, "the group's material");
    a.Dump.Require(" ", "the group's entry count");
    group.Entries = RequiredInt32(a, "the group's entry count");
    ExactLineEnd(a);
    layout.Parts.back().push_back(group);
  } else {
    a.Dump.Require("//@sep ", "a line of the part table's layout");
    layout.Separators.push_back(RequiredInt32(a, "the value between two parts"));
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
      body.PointCount = RequiredInt32(a, "the point count");
      ExactLineEnd(a);
    } else if (a.Exact && a.Dump.Take("//@WEIG ")) {
      NoteTableBlock(a, body, TSubBlock::Weights, "WEIG");
      body.WeightCount = RequiredInt32(a, "the weight table's point count");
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
  body.Second = RequiredInt32(a, "the body header's second value");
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
    count = RequiredInt32(a, "the body count");
    a.Dump.Require("\r\n", "the end of the line");
  }
  if (a.Exact) {
    a.Dump.Require("//@BODY ", "the BODY block's line //@BODY");
    count = RequiredInt32(a, "the body count");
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
