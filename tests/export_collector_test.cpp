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
#include "export/export_collector.h"
#include "io/memory_files.h"
#include "test_decoder.h"
#include "tools/bob_fixture.h"

namespace tessel {
namespace {

struct TCollected {
  TExportScene scene;
  std::size_t left_out = 0;
};

// The geometry of the file the fixture text describes, read through the
// decoders as a run reads it.
TCollected Collect(const std::string& fixture) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  files.Put("in", BuildFixture(fixture));
  TCollected collected;
  {
    TTestDecoder t("in", "out", 64);
    TExportCollector collector("ship", t.Config);
    t.d.Geometry = &collector;
    t.d.BodyTables = false;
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
    collected = {collector.Scene(), collector.TrianglesLeftOut()};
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
  ASSERT_EQ(first.Vertices.size(), 3u);
  EXPECT_EQ(first.Vertices[1].Position[2], -3);
  EXPECT_EQ(first.Vertices[1].Corner[0], -4);
  EXPECT_EQ(first.Vertices[2].Corner[1], 15);
  EXPECT_EQ(first.Bones, (std::vector<std::string>{"Root", ""}));
  EXPECT_EQ(first.InfluenceStart, (std::vector<std::uint32_t>{0, 2, 2, 3}));
  ASSERT_EQ(first.Influences.size(), 3u);
  EXPECT_EQ(first.Influences[0].Weight, 60000);
  EXPECT_EQ(first.Influences[1].Bone, 1);
  EXPECT_EQ(first.Influences[1].Weight, -5);
  ASSERT_EQ(first.Triangles.size(), 2u);
  EXPECT_EQ(first.Triangles[0].Vertex[0], 1u);
  EXPECT_EQ(first.Triangles[0].Vertex[2], 0u);
  EXPECT_EQ(first.Triangles[1].Material, 1);

  // The second body: its own points only, no weights, no bones; of its
  // three entries one names its point, one a point beyond it and one a
  // negative index.
  const TExportBody& second = model.Bodies[1];
  EXPECT_EQ(second.Name, "ship body 2");
  EXPECT_EQ(second.Vertices.size(), 1u);
  EXPECT_TRUE(second.Influences.empty());
  EXPECT_TRUE(second.Bones.empty());
  EXPECT_EQ(second.Triangles.size(), 1u);
  EXPECT_EQ(c.left_out, 2u);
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
  EXPECT_EQ(c.scene.Models[0].Bodies[0].Vertices.size(), 1u);
  EXPECT_EQ(c.scene.Models[0].Bodies[0].Triangles.size(), 1u);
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
