// tessel: dumps X2 BOB model files as commented text.
// The OBJ and MTL files of a scene: objects, faces and material changes
// as a reader of the OBJ sees them (indices over the whole file, from 1),
// positions and corner pairs that read back as the exact scaled values,
// triangles that name missing vertices left out and counted, one MTL
// material of a colour of its own for every name a face uses; the OBJ
// goes out through its stream without being held whole; and an importer
// reads the files as written.

#include <gtest/gtest.h>

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "counted_file.h"
#include "export/export_model.h"
#include "export/obj_writer.h"
#include "export_body_builder.h"
#include "heap_peak.h"
#include "io/file_api.h"
#include "io/memory_files.h"
#include "io/out_stream.h"
#include "io/table_writer.h"
#include "io/text_pieces.h"

namespace tessel {
namespace {

// ---- hand-made scenes -----------------------------------------------------

TExportVertex V(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t u = 0, std::int32_t v = 0) {
  return {{x, y, z}, {u, v}};
}

TExportTriangle T(std::uint32_t a, std::uint32_t b, std::uint32_t c, std::int32_t material) {
  return {{a, b, c}, material};
}

// A material whose words tell it apart from every other: seed, then
// words of both signs up to the extremes.
TExportMaterial M(std::int32_t index, std::int32_t seed) {
  TExportMaterial m;
  m.Index = index;
  for (std::size_t k = 0; k < kExportMaterialWords; ++k) {
    m.Words[k] = seed * 1000 + static_cast<std::int32_t>(k) * (k % 2 ? -1 : 1);
  }
  m.Words[22] = INT32_MIN;
  m.Words[23] = INT32_MAX;
  return m;
}

TExportBody B(std::string name, const std::vector<TExportVertex>& vertices,
              const std::vector<TExportTriangle>& triangles = {}) {
  return TExportBodyBuilder(std::move(name)).Vertices(vertices).Triangles(triangles).Build();
}

TExportModel Model(std::string name, std::vector<TExportMaterial> materials, std::vector<TExportBody> bodies) {
  return {std::move(name), std::move(materials), std::move(bodies)};
}

TExportScene Scene(std::vector<TExportModel> models, double f = 1.0, double c = 1.0) {
  TExportScene s;
  s.Name = "scene";
  s.F = f;
  s.C = c;
  s.Models = std::move(models);
  return s;
}

const std::vector<TExportVertex> kTriangle = {V(0, 0, 0, 0, 0), V(10, 0, 0, 1, 0), V(0, 10, 0, 0, 1)};
const std::vector<TExportVertex> kSquare = {V(0, 0, 5), V(10, 0, 5), V(0, 10, 5), V(10, 10, 5)};

struct TObjCase {
  std::string Name;
  TExportScene Scene;
  // The object, usemtl and face lines of the OBJ, in order.
  std::vector<std::string> Faces;
  std::vector<std::string> MtlNames;  // the MTL's materials, in order
  std::size_t LeftOut = 0;
};

void PrintTo(const TObjCase& c, std::ostream* os) { *os << c.Name; }

std::vector<TObjCase> Cases() {
  std::vector<TObjCase> cases;
  cases.push_back(
      {"OneBody",
       Scene({Model("ship", {M(0, 1)},
                    {B("ship body 1", {V(1, 2, 3, 4, 5), V(-1, 0, 7, 0, 1), V(10, 20, 30, 2, 2)}, {T(2, 0, 1, 0)})})}),
       {"o ship_body_1", "usemtl ship_material_0", "f 3/3 1/1 2/2"},
       {"ship_material_0"}});
  cases.push_back(
      {"TwoModelsOfTheSameMaterialIndices",
       Scene({Model("ship", {M(0, 1), M(1, 2)}, {B("ship body 1", kTriangle, {T(0, 1, 2, 1), T(2, 1, 0, 0)})}),
              Model("dock", {M(0, 3), M(1, 4)},
                    {B("dock body 1", kSquare, {T(0, 1, 2, 1), T(1, 3, 2, 1)}),
                     B("dock body 2", kTriangle, {T(2, 1, 0, 0)})})}),
       {"o ship_body_1", "usemtl ship_material_1", "f 1/1 2/2 3/3", "usemtl ship_material_0", "f 3/3 2/2 1/1",
        "o dock_body_1", "usemtl dock_material_1", "f 4/4 5/5 6/6", "f 5/5 7/7 6/6", "o dock_body_2",
        "usemtl dock_material_0", "f 10/10 9/9 8/8"},
       {"ship_material_0", "ship_material_1", "dock_material_0", "dock_material_1"}});
  // Body 2's vertex 3 would be a vertex of the file, but not of the body.
  cases.push_back(
      {"VerticesBeyondTheBodyLeftOut",
       Scene({Model("m", {M(0, 1), M(1, 2)},
                    {B("m body 1", kTriangle, {T(0, 1, 2, 0)}),
                     B("m body 2", kTriangle,
                       {T(0, 1, 3, 1), T(0xFFFFFFFFu, 0, 1, 1), T(1, 2, 0, 0), T(0, 2, 1000, 1), T(2, 2, 2, 0)})})}),
       {"o m_body_1", "usemtl m_material_0", "f 1/1 2/2 3/3", "o m_body_2", "usemtl m_material_0", "f 5/5 6/6 4/4",
        "f 6/6 6/6 6/6"},
       {"m_material_0", "m_material_1"},
       3});
  // Index 7 and -2 name no material of the model: they get one each.
  cases.push_back({"MaterialsBackAndForth",
                   Scene({Model("ship", {M(0, 1), M(1, 2)},
                                {B("ship body 1", kTriangle,
                                   {T(0, 1, 2, 0), T(0, 1, 2, 1), T(1, 2, 0, 1), T(2, 0, 1, 0), T(0, 1, 2, 7),
                                    T(0, 1, 2, -2), T(0, 2, 1, 7), T(0, 2, 1, 0)})})}),
                   {"o ship_body_1", "usemtl ship_material_0", "f 1/1 2/2 3/3", "usemtl ship_material_1",
                    "f 1/1 2/2 3/3", "f 2/2 3/3 1/1", "usemtl ship_material_0", "f 3/3 1/1 2/2",
                    "usemtl ship_material_7", "f 1/1 2/2 3/3", "usemtl ship_material_-2", "f 1/1 2/2 3/3",
                    "usemtl ship_material_7", "f 1/1 3/3 2/2", "usemtl ship_material_0", "f 1/1 3/3 2/2"},
                   {"ship_material_0", "ship_material_1", "ship_material_7", "ship_material_-2"}});
  // Faces show the first material of an index; the second is kept too.
  cases.push_back({"TwoMaterialsOfOneIndex",
                   Scene({Model("d", {M(0, 1), M(0, 2)}, {B("d body 1", kTriangle, {T(0, 1, 2, 0)})})}),
                   {"o d_body_1", "usemtl d_material_0", "f 1/1 2/2 3/3"},
                   {"d_material_0", "d_material_0_2"}});
  cases.push_back({"ScaledValues",
                   Scene({Model("s", {M(0, 1)},
                                {B("s body 1",
                                   {V(-123457, INT32_MAX, 1, 65535, -1), V(INT32_MIN, 3, -7, 1, 32768),
                                    V(0, -1, 99999, -65536, 12345)},
                                   {T(0, 1, 2, 0)})})},
                         0.25, 1.0 / 65536),
                   {"o s_body_1", "usemtl s_material_0", "f 1/1 2/2 3/3"},
                   {"s_material_0"}});
  cases.push_back(
      {"ScaledByConstantsOfLongExpansions",
       Scene({Model("s", {M(0, 1)}, {B("s body 1", {V(3, -7, 123456789, 1, -3)}, {T(0, 0, 0, 0)})})}, 0.1, 1.0 / 3),
       {"o s_body_1", "usemtl s_material_0", "f 1/1 1/1 1/1"},
       {"s_material_0"}});
  // Names that differ only by blanks or line breaks meet once made safe.
  cases.push_back({"NamesMadeSafeAndUnique",
                   Scene({Model("a b", {M(0, 1)}, {B("a b body 1", kTriangle, {T(0, 1, 2, 0)})}),
                          Model("a_b", {M(0, 2)}, {B("a_b body\r\n1", kTriangle, {T(0, 1, 2, 0)}), B("", kTriangle)})}),
                   {"o a_b_body_1", "usemtl a_b_material_0", "f 1/1 2/2 3/3", "o a_b_body__1",
                    "usemtl a_b_material_0_2", "f 4/4 5/5 6/6", "o _"},
                   {"a_b_material_0", "a_b_material_0_2"}});
  cases.push_back({"BodiesWithoutTriangles",
                   Scene({Model("s", {M(0, 1)},
                                {B("s body 1", {V(1, 1, 1), V(2, 2, 2)}), B("s body 2", {}),
                                 B("s body 3", kTriangle, {T(0, 1, 2, 0)})})}),
                   {"o s_body_1", "o s_body_2", "o s_body_3", "usemtl s_material_0", "f 3/3 4/4 5/5"},
                   {"s_material_0"}});
  cases.push_back({"ModelWithoutBodies",
                   Scene({Model("lone", {M(0, 1), M(3, 2)}, {})}),
                   {},
                   {"lone_material_0", "lone_material_3"}});
  cases.push_back({"NoModels", Scene({}), {}, {}});
  return cases;
}

// ---- reading the files back -----------------------------------------------

std::vector<std::string> Lines(const std::string& text) {
  EXPECT_TRUE(text.empty() || text.back() == '\n') << "the last line is not ended";
  EXPECT_EQ(text.find('\r'), std::string::npos);
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

bool StartsWith(const std::string& line, std::string_view prefix) { return line.starts_with(prefix); }

// The value of the whole text, which must be a number and nothing else.
template <typename TValue>
TValue Parsed(const std::string& text) {
  TValue value{};
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  EXPECT_TRUE(r.ec == std::errc() && r.ptr == text.data() + text.size()) << "not a number: " << text;
  return value;
}

struct TMtlMaterial {
  std::string Name;
  std::vector<double> Kd;
  std::vector<std::int32_t> Words;  // of the MAT5 comment; empty: none
  bool HasKa = false, HasD = false, HasIllum = false;
};

std::vector<TMtlMaterial> ReadMtl(const std::string& text) {
  std::vector<TMtlMaterial> materials;
  for (const std::string& line : Lines(text)) {
    const std::vector<std::string> w = Words(line);
    if (w.empty()) continue;
    if (w[0] == "newmtl") {
      EXPECT_EQ(w.size(), 2u) << line;
      materials.push_back({line.substr(7), {}, {}});
      continue;
    }
    if (w[0] == "#" && materials.empty()) continue;  // the header
    EXPECT_FALSE(materials.empty()) << "before the first material: " << line;
    if (materials.empty()) continue;
    TMtlMaterial& m = materials.back();
    if (w[0] == "Kd") {
      for (std::size_t i = 1; i < w.size(); ++i) m.Kd.push_back(Parsed<double>(w[i]));
    } else if (line.starts_with("# MAT5 words: ")) {
      for (std::size_t i = 3; i < w.size(); ++i) m.Words.push_back(Parsed<std::int32_t>(w[i]));
    } else {
      m.HasKa = m.HasKa || line == "Ka 0 0 0";
      m.HasD = m.HasD || line == "d 1";
      m.HasIllum = m.HasIllum || line == "illum 1";
    }
  }
  return materials;
}

struct TWritten {
  std::string Obj, Mtl;
  std::size_t LeftOut = 0;
};

// Written through tables, or in line where it is nullptr.
TWritten WriteInMemory(const TExportScene& scene, TTableWriter* tables = nullptr) {
  TTableWriter in_line(nullptr, TTableWriter::kPieceRows);
  TMemoryFiles files;
  TFileApi* prev = SetFileApi(&files);
  TWritten written;
  {
    TOutStream obj("scene.obj", 49152);
    TOutStream mtl("scene.mtl", 49152);
    obj.Rewrite();
    mtl.Rewrite();
    written.LeftOut = WriteObj(scene, "some/folder/scene.mtl", obj, mtl, tables != nullptr ? *tables : in_line);
    obj.Close();
    mtl.Close();
  }
  SetFileApi(prev);
  written.Obj = *files.Get("scene.obj");
  written.Mtl = *files.Get("scene.mtl");
  return written;
}

// ---- the written files ----------------------------------------------------

class ObjWriterTest : public ::testing::TestWithParam<TObjCase> {};

TEST_P(ObjWriterTest, ObjectsFacesAndMaterialChanges) {
  const TObjCase& c = GetParam();
  const TWritten w = WriteInMemory(c.Scene);
  EXPECT_EQ(w.LeftOut, c.LeftOut);
  const std::vector<std::string> lines = Lines(w.Obj);
  ASSERT_GE(lines.size(), 2u);
  EXPECT_TRUE(StartsWith(lines[0], "# "));
  EXPECT_EQ(lines[1], "mtllib scene.mtl");
  std::vector<std::string> faces;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (StartsWith(line, "v ") || StartsWith(line, "vt ")) continue;
    EXPECT_TRUE(StartsWith(line, "o ") || StartsWith(line, "usemtl ") || StartsWith(line, "f ")) << line;
    faces.push_back(line);
  }
  EXPECT_EQ(faces, c.Faces);
}

// Each vertex and corner pair reads back as the raw value times F or C,
// to the last bit, in the order of the bodies.
TEST_P(ObjWriterTest, ValuesReadBackAsTheScaledValues) {
  const TObjCase& c = GetParam();
  std::vector<std::vector<double>> expected_v, expected_vt;
  for (const TExportModel& model : c.Scene.Models) {
    for (const TExportBody& body : model.Bodies) {
      for (const TExportVertex& v : VerticesOf(body)) {
        expected_v.push_back({v.Position[0] * c.Scene.F, v.Position[1] * c.Scene.F, v.Position[2] * c.Scene.F});
        expected_vt.push_back({v.Corner[0] * c.Scene.C, v.Corner[1] * c.Scene.C});
      }
    }
  }
  std::vector<std::vector<double>> v, vt;
  for (const std::string& line : Lines(WriteInMemory(c.Scene).Obj)) {
    const std::vector<std::string> words = Words(line);
    if (words.empty() || (words[0] != "v" && words[0] != "vt")) continue;
    std::vector<double> values;
    for (std::size_t i = 1; i < words.size(); ++i) values.push_back(Parsed<double>(words[i]));
    (words[0] == "v" ? v : vt).push_back(values);
  }
  EXPECT_EQ(v, expected_v);
  EXPECT_EQ(vt, expected_vt);
}

// The MTL holds one material for each name, every name a face uses among
// them, each of a colour of its own and with its MAT5 words.
TEST_P(ObjWriterTest, MaterialsForEveryNameUsed) {
  const TObjCase& c = GetParam();
  const TWritten w = WriteInMemory(c.Scene);
  const std::vector<TMtlMaterial> mtl = ReadMtl(w.Mtl);
  std::vector<std::string> names;
  std::set<std::vector<double>> colours;
  std::vector<std::vector<std::int32_t>> words;
  for (const TMtlMaterial& m : mtl) {
    names.push_back(m.Name);
    EXPECT_EQ(m.Kd.size(), 3u) << m.Name;
    for (const double x : m.Kd) EXPECT_TRUE(x >= 0.0 && x <= 1.0) << m.Name;
    EXPECT_TRUE(colours.insert(m.Kd).second) << "colour of " << m.Name << " taken already";
    EXPECT_TRUE(m.HasKa && m.HasD && m.HasIllum) << m.Name;
    if (!m.Words.empty()) words.push_back(m.Words);
  }
  EXPECT_EQ(names, c.MtlNames);
  const std::set<std::string> defined(names.begin(), names.end());
  for (const std::string& line : Lines(w.Obj)) {
    if (StartsWith(line, "usemtl ")) {
      EXPECT_TRUE(defined.contains(line.substr(7))) << line;
    }
  }
  std::vector<std::vector<std::int32_t>> expected_words;
  for (const TExportModel& model : c.Scene.Models) {
    for (const TExportMaterial& m : model.Materials) expected_words.emplace_back(m.Words.begin(), m.Words.end());
  }
  EXPECT_EQ(words, expected_words);
}

// Pieces of a few rows on three workers: the same files, the same count of
// faces left out.
TEST_P(ObjWriterTest, FilesAreTheSameOnWorkersInSmallPieces) {
  const TObjCase& c = GetParam();
  const TWritten in_line = WriteInMemory(c.Scene);
  TPieceWorkers workers(3);
  for (const std::size_t rows : {1, 2, 5}) {
    SCOPED_TRACE(rows);
    TTableWriter tables(&workers, rows);
    const TWritten on_workers = WriteInMemory(c.Scene, &tables);
    EXPECT_EQ(on_workers.Obj, in_line.Obj);
    EXPECT_EQ(on_workers.Mtl, in_line.Mtl);
    EXPECT_EQ(on_workers.LeftOut, in_line.LeftOut);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, ObjWriterTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

TEST(ObjWriter, MaterialColoursAreDistinctDisplayColours) {
  std::set<std::array<double, 3>> seen;
  for (std::size_t n = 0; n < 1000; ++n) {
    const std::array<double, 3> rgb = ObjMaterialColour(n);
    for (const double x : rgb) EXPECT_TRUE(x >= 0.0 && x <= 1.0) << n;
    EXPECT_TRUE(seen.insert(rgb).second) << "colour " << n << " repeats an earlier one";
    EXPECT_EQ(ObjMaterialColour(n), rgb);
  }
}

// ---- the OBJ goes out through its stream ----------------------------------

TExportScene LargeScene() {
  constexpr std::int32_t kVertices = 200000;
  TExportBodyBuilder body("big body 1");
  for (std::int32_t i = 0; i < kVertices; ++i) body.Vertex(V(i * 7919, -i, i % 1000, i, -i));
  for (std::uint32_t i = 0; i + 2 < kVertices; ++i) body.Triangle(T(i, i + 1, i + 2, static_cast<std::int32_t>(i % 3)));
  return Scene({Model("big", {M(0, 1), M(1, 2), M(2, 3)}, {body.Build()})}, 0.001, 1.0 / 4096);
}

struct TLargeWrite {
  std::size_t LeftOut = 1;
  std::uint64_t Size = 0;  // of the OBJ
  std::size_t Peak = 0;    // the heap the writer took at most
};

TLargeWrite WriteLarge(const TExportScene& scene, TTableWriter& tables) {
  TCountedFile file;
  TFileApi* prev = SetFileApi(&file);
  TMemoryFiles mtl_files;
  TLargeWrite written;
  {
    TOutStream obj("big.obj", 49152);
    obj.Rewrite();
    SetFileApi(&mtl_files);
    TOutStream mtl("big.mtl", 49152);
    mtl.Rewrite();
    const std::size_t before = HeapInUse();
    ResetHeapPeak();
    written.LeftOut = WriteObj(scene, "big.mtl", obj, mtl, tables);
    written.Peak = HeapPeak() - before;
    obj.Close();
    mtl.Close();
  }
  SetFileApi(prev);
  written.Size = file.size;
  return written;
}

TEST(ObjWriter, LargeBodyStreamsWithoutHoldingTheText) {
  const TExportScene scene = LargeScene();
  TTableWriter in_line(nullptr, TTableWriter::kPieceRows);
  const TLargeWrite written = WriteLarge(scene, in_line);
  EXPECT_EQ(written.LeftOut, 0u);
  EXPECT_GT(written.Size, 20u * 1024 * 1024);  // far more than the heap it may take
  EXPECT_LT(written.Peak, 512u * 1024);
  EXPECT_GE(written.Peak, 16u * 1024);  // the heap is measured: the MTL's lines gathered for its stream
}

// On workers the pieces in flight take the heap, a few MB however large
// the file.
TEST(ObjWriter, LargeBodyOnWorkersHoldsThePiecesInFlightOnly) {
  const TExportScene scene = LargeScene();
  TPieceWorkers workers(4);
  TTableWriter tables(&workers, TTableWriter::kPieceRows);
  const TLargeWrite written = WriteLarge(scene, tables);
  EXPECT_EQ(written.LeftOut, 0u);
  EXPECT_GT(written.Size, 20u * 1024 * 1024);
  EXPECT_LT(written.Peak, 12u * 1024 * 1024);
  EXPECT_GE(written.Peak, 64u * 1024);  // at least one piece's block
}

// ---- an importer reads the files ------------------------------------------

bool AssimpInstalled() { return std::system("command -v assimp >/dev/null 2>&1") == 0; }

// What `assimp info -r` prints: without post-processing, the counts are
// those of the file (its OBJ importer gives each face corner a vertex of
// its own, and adds a default material to those of the MTL).
std::string AssimpInfo(const std::filesystem::path& obj) {
  const std::string command = "assimp info '" + obj.string() + "' -r 2>&1";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return {};
  std::string out;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe.get())) > 0;) out.append(buf, n);
  return out;
}

// The number after "<label>:" at the start of a line of the report; -1
// where there is none.
long long ReportedCount(const std::string& report, const std::string& label) {
  for (const std::string& line : Lines(report)) {
    if (!line.starts_with(label + ":")) continue;
    const std::vector<std::string> w = Words(line.substr(label.size() + 1));
    if (!w.empty()) return Parsed<long long>(w[0]);
  }
  return -1;
}

// The names of the materials the report lists, each as '<name>'.
std::set<std::string> ReportedMaterials(const std::string& report) {
  std::set<std::string> names;
  bool listed = false;
  for (const std::string& line : Lines(report)) {
    if (line.starts_with("Named Materials:")) listed = true;
    if (!listed || !line.starts_with("    '")) continue;
    names.insert(line.substr(5, line.find('\'', 5) - 5));
  }
  return names;
}

// The names of the nodes below the root in the report's node hierarchy,
// in order: one for each object of the OBJ.
std::vector<std::string> ReportedObjects(const std::string& report) {
  static constexpr std::string_view kBranch = "\u2574";  // the end of a branch before a node's name
  std::vector<std::string> names;
  bool listed = false;
  for (const std::string& line : Lines(report)) {
    if (line.starts_with("Node hierarchy:")) listed = true;
    const std::size_t branch = line.find(kBranch);
    if (!listed || branch == std::string::npos) continue;
    const std::string name = line.substr(branch + kBranch.size());
    names.push_back(name.substr(0, name.find(" (mesh ")));
  }
  return names;
}

class ObjImportTest : public ::testing::TestWithParam<TObjCase> {
 protected:
  void SetUp() override {
    if (!AssimpInstalled()) GTEST_SKIP() << "assimp is not installed (Debian: assimp-utils)";
    std::string pattern = (std::filesystem::temp_directory_path() / "tessel-obj-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    std::error_code ignored;
    if (!dir_.empty()) std::filesystem::remove_all(dir_, ignored);
  }
  std::filesystem::path dir_;
};

TEST_P(ObjImportTest, AssimpReadsTheCounts) {
  const TObjCase& c = GetParam();
  const std::filesystem::path obj_name = dir_ / "model with blanks.obj";
  {
    TOutStream obj(obj_name.string(), 49152);
    TOutStream mtl((dir_ / "model with blanks.mtl").string(), 49152);
    obj.Rewrite();
    mtl.Rewrite();
    TTableWriter tables(nullptr, TTableWriter::kPieceRows);
    WriteObj(c.Scene, (dir_ / "model with blanks.mtl").string(), obj, mtl, tables);
    obj.Close();
    mtl.Close();
  }
  long long faces = 0;
  std::vector<std::string> objects;
  for (const std::string& line : c.Faces) {
    faces += line.starts_with("f ") ? 1 : 0;
    if (line.starts_with("o ")) objects.push_back(line.substr(2));
  }
  const std::string report = AssimpInfo(obj_name);
  EXPECT_EQ(ReportedCount(report, "Faces"), faces) << report;
  EXPECT_EQ(ReportedCount(report, "Vertices"), 3 * faces) << report;
  EXPECT_EQ(ReportedObjects(report), objects) << report;
  // Without a face, the importer has no use for materials and reads none.
  if (faces == 0) return;
  EXPECT_EQ(ReportedCount(report, "Materials"), static_cast<long long>(c.MtlNames.size()) + 1) << report;
  std::set<std::string> expected(c.MtlNames.begin(), c.MtlNames.end());
  expected.insert("DefaultMaterial");
  EXPECT_EQ(ReportedMaterials(report), expected) << report;
}

INSTANTIATE_TEST_SUITE_P(Scenes, ObjImportTest, ::testing::ValuesIn(Cases()),
                         [](const auto& info) { return info.param.Name; });

}  // namespace
}  // namespace tessel
