// tessel: dumps X2 BOB model files as commented text.
// What the decoders read of a file's geometry reaches the exporters'
// model: a model per BOB1 block named by the input or by the scene's path
// that holds it, a body per BODY with its points, bones and weights as
// read, a triangle per part entry that names points of the body, and a
// count of the entries left out.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decoders/block_decoders.h"
#include "decoders/block_tags.h"
#include "decoders/body_model.h"
#include "export/export_collector.h"
#include "export_body_builder.h"
#include "io/memory_files.h"
#include "test_decoder.h"
#include "tools/bob_fixture.h"

namespace tessel {
namespace {

struct TCollected {
  TExportScene scene;
  std::size_t left_out = 0;
  std::string dump;  // the dump written beside, when the body tables are
};

// The geometry of the file the fixture text describes, read through the
// decoders as a run reads it: an export alone, or with body_tables an
// export beside the dump (collecting: false, the dump alone).
TCollected Collect(const std::string& fixture, bool body_tables = false, bool collecting = true) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  files.Put("in", BuildFixture(fixture));
  TCollected collected;
  {
    TTestDecoder t("in", "out", 64);
    TExportCollector collector("ship", t.Config);
    if (collecting) t.d.Geometry = &collector;
    t.d.BodyTables = body_tables;
    while (t.In.Position() < t.In.Size()) {
      const std::int32_t tag = ReadLong(t.In);
      if (tag == kTagBOB1) {
        DumpBOB1(t.d);
      } else if (tag == kTagCUT1) {
        DumpCUT1(t.d);
      } else {
        break;
      }
    }
    t.Out.Flush();
    collected = {collector.Scene(), collector.TrianglesLeftOut(), *files.Get("out")};
  }
  SetFileApi(previous);
  return collected;
}

const char* const kModel = R"(
'BOB1'
  'MAT5' l:2 repeat 24 { w:0 } w:7 repeat 23 { w:0 } '/MAT'
  'BODY' w:2
    l:100 l:200
    'BONE' l:2 z"Root" z"" '/BON'
    'POIN' l:3
      w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7
      w:27 l:-1 l:-2 l:-3 l:-4 l:-5 l:-6 l:-7 l:-8 l:-9
      w:31 l:11 l:12 l:13 l:14 l:15 l:16 l:17 l:18 l:19 l:20 l:21
    '/POI'
    'WEIG' l:3
      w:2 w:0 l:60000 w:1 l:-5
      w:0
      w:1 w:1 l:9
    '/WEI'
    'PART' l:1 l:0 w:2 l:0 l:1 l:1 l:2 l:0 l:0 l:1 l:1 l:0 l:1 l:2 l:0 '/PAR'
    l:0 l:0
    'POIN' l:1 w:25 l:8 l:8 l:8 l:0 l:0 l:0 l:0 '/POI'
    'PART' l:1 l:0 w:1 l:1 l:3 l:0 l:0 l:0 l:0 l:0 l:0 l:-1 l:0 l:5 l:0 l:0 l:0 '/PAR'
  '/BOD'
'/BOB'
)";

TEST(ExportCollector, TakesEachBodyAsRead) {
  const TCollected c = Collect(kModel);
  ASSERT_EQ(c.scene.Models.size(), 1u);
  const TExportModel& model = c.scene.Models[0];
  EXPECT_EQ(model.Name, "ship");
  ASSERT_EQ(model.Materials.size(), 2u);
  EXPECT_EQ(model.Materials[1].Index, 1);
  EXPECT_EQ(model.Materials[1].Words[0], 7);  // the 25th word of the table
  ASSERT_EQ(model.Bodies.size(), 2u);

  const TExportBody& first = model.Bodies[0];
  EXPECT_EQ(first.Name, "ship body 1");
  const std::vector<TExportVertex> vertices = VerticesOf(first);
  ASSERT_EQ(vertices.size(), 3u);
  EXPECT_EQ(vertices[1].Position[2], -3);
  EXPECT_EQ(vertices[1].Corner[0], -4);
  EXPECT_EQ(vertices[2].Corner[1], 15);
  EXPECT_EQ(first.Bones, (std::vector<std::string>{"Root", ""}));
  EXPECT_EQ(InfluenceStartsOf(first), (std::vector<std::uint32_t>{0, 2, 2, 3}));
  const std::vector<TExportInfluence> influences = InfluencesOf(first);
  ASSERT_EQ(influences.size(), 3u);
  // A weight's value is a packed member: read, not bound to a reference.
  EXPECT_EQ(std::int32_t{influences[0].Weight}, 60000);
  EXPECT_EQ(influences[1].Bone, 1);
  EXPECT_EQ(std::int32_t{influences[1].Weight}, -5);
  const std::vector<TExportTriangle> triangles = TrianglesOf(first);
  ASSERT_EQ(triangles.size(), 2u);
  EXPECT_EQ(triangles[0].Vertex[0], 1u);
  EXPECT_EQ(triangles[0].Vertex[2], 0u);
  EXPECT_EQ(triangles[1].Material, 1);

  // The second body: its own points only, no weights, no bones; of its
  // three entries one names its point, one a point beyond it and one a
  // negative index.
  const TExportBody& second = model.Bodies[1];
  EXPECT_EQ(second.Name, "ship body 2");
  EXPECT_EQ(second.VertexCount(), 1u);
  EXPECT_TRUE(InfluencesOf(second).empty());
  EXPECT_TRUE(second.Bones.empty());
  EXPECT_EQ(TrianglesOf(second).size(), 1u);
  EXPECT_EQ(c.left_out, 2u);
}

// Beside a dump that writes the body tables, the collector takes copies:
// the dump is the same as without an export, and the export the same as
// without a dump.
TEST(ExportCollector, LeavesTheDumpsBodyTablesAsTheyAre) {
  const TCollected alone = Collect(kModel, true, false);
  const TCollected beside = Collect(kModel, true);
  const TCollected export_only = Collect(kModel);
  EXPECT_NE(alone.dump.find("60000"), std::string::npos) << alone.dump;  // the weight table is written
  EXPECT_EQ(beside.dump, alone.dump);
  ASSERT_EQ(beside.scene.Models.size(), 1u);
  ASSERT_EQ(beside.scene.Models[0].Bodies.size(), 2u);
  for (std::size_t b = 0; b < 2; ++b) {
    const TExportBody& got = beside.scene.Models[0].Bodies[b];
    const TExportBody& want = export_only.scene.Models[0].Bodies[b];
    EXPECT_EQ(VerticesOf(got).size(), VerticesOf(want).size());
    EXPECT_EQ(InfluenceStartsOf(got), InfluenceStartsOf(want));
    EXPECT_EQ(TrianglesOf(got).size(), TrianglesOf(want).size());
  }
  EXPECT_EQ(VerticesOf(beside.scene.Models[0].Bodies[0])[2].Corner[1], 15);
  EXPECT_EQ(beside.left_out, export_only.left_out);
}

// The collector takes the body's point table and part entries over, not a
// copy: the body is left without them, and the exported body shows them.
TEST(ExportCollector, TakesTheBodysTablesOver) {
  TBodyModel body;
  body.BodyPoints.Points.push_back({25, 0, 0, 7, 0});
  body.BodyPoints.Values = {4, 5, 6, 7, 8, 9, 10};
  body.BodyParts.Entries.push_back({3, 0, 0, 0, 0});
  body.BodyParts.Entries.push_back({1, 0, 1, 0, 0});
  TConfig config;
  TExportCollector collector("ship", config);
  collector.Body(body);
  EXPECT_TRUE(body.BodyPoints.Points.empty());
  EXPECT_TRUE(body.BodyPoints.Values.empty());
  EXPECT_TRUE(body.BodyParts.Entries.empty());
  const TExportBody& taken = collector.Scene().Models.at(0).Bodies.at(0);
  ASSERT_EQ(taken.VertexCount(), 1u);
  EXPECT_EQ(taken.Vertex(0).Position[2], 6);
  EXPECT_EQ(taken.Vertex(0).Corner[1], 8);
  ASSERT_EQ(taken.EntryCount(), 2u);
  EXPECT_FALSE(taken.LeftOut(0));
  EXPECT_EQ(taken.Triangle(0).Material, 3);
  EXPECT_TRUE(taken.LeftOut(1));
  EXPECT_EQ(collector.TrianglesLeftOut(), 1u);
}

// A point of unknown kind ends the point table; it and the room kept
// after it are no vertices, and entries naming them are left out.
TEST(ExportCollector, LeavesOutEntriesOfPointsOfUnknownKind) {
  const TCollected c = Collect(R"(
'BOB1' 'MAT5' l:0 '/MAT'
  'BODY' w:1 l:0 l:0
    'POIN' l:3 w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 w:26 '/POI'
    'PART' l:1 l:0 w:1 l:0 l:3 l:0 l:0 l:0 l:0 l:0 l:0 l:1 l:0 l:0 l:0 l:2 l:0 '/PAR'
  '/BOD'
'/BOB')");
  ASSERT_EQ(c.scene.Models.size(), 1u);
  ASSERT_EQ(c.scene.Models[0].Bodies.size(), 1u);
  EXPECT_EQ(c.scene.Models[0].Bodies[0].VertexCount(), 1u);
  EXPECT_EQ(TrianglesOf(c.scene.Models[0].Bodies[0]).size(), 1u);
  EXPECT_EQ(c.left_out, 2u);
}

// A scene's models are named by their paths: the NAME text, else the
// path's number; a name taken already gets the next free number.
TEST(ExportCollector, NamesAScenesModelsByTheirPaths) {
  const std::string model = "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:0 '/BOD' '/BOB'";
  const TCollected c = Collect("'CUT1' l:1 l:4 "
                               "'PATH' l:7 l:0 l:0 l:0 l:0 'NAME' z\"Gate\" '/NAM' " + model + " '/PAT' "
                               "'PATH' l:8 l:0 l:0 l:0 l:0 " + model + " '/PAT' "
                               "'PATH' l:9 l:0 l:0 l:0 l:0 'NAME' z\"Gate\" '/NAM' " + model + " '/PAT' "
                               "'PATH' l:10 l:0 l:0 l:0 l:0 'NAME' z\"Gate 2\" '/NAM' " + model + " '/PAT' "
                               "'/CUT'");
  std::vector<std::string> names;
  for (const TExportModel& m : c.scene.Models) names.push_back(m.Name);
  EXPECT_EQ(names, (std::vector<std::string>{"Gate", "path 8", "Gate 2", "Gate 2 2"}));
}

}  // namespace
}  // namespace tessel
