// tessel: dumps X2 BOB model files as commented text.
// The .glb export read back: the container's header and chunk padding, the
// JSON well-formed, and the BIN chunk decoded through the accessors to the
// positions, corners, triangles and weights of hand-made scenes; names
// reach the JSON as UTF-8; where installed, assimp opens the files with
// the expected counts and the glTF validator finds no error or warning.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "counted_file.h"
#include "export/gltf_writer.h"
#include "export_body_builder.h"
#include "heap_peak.h"
#include "io/cp1251.h"
#include "io/file_api.h"
#include "io/memory_files.h"
#include "io/out_stream.h"
#include "io/table_writer.h"
#include "io/text_pieces.h"

#ifdef _WIN32
#define popen _popen
#define pclose _pclose
#else
#include <sys/wait.h>
#endif

namespace tessel {
namespace {

// --- A small JSON reader, enough to check the export's JSON. ---

struct TJson {
  enum TKind { kNull, kBool, kNumber, kString, kArray, kObject } Kind = kNull;
  double Number = 0;
  std::string Text;  // a string's value, UTF-8
  std::vector<TJson> Items;
  std::vector<std::pair<std::string, TJson>> Members;

  bool Has(const std::string& key) const {
    for (const auto& m : Members)
      if (m.first == key) return true;
    return false;
  }
  const TJson& operator[](const std::string& key) const {
    for (const auto& m : Members)
      if (m.first == key) return m.second;
    throw std::runtime_error("no member " + key);
  }
  const TJson& operator[](std::size_t i) const { return Items.at(i); }
  std::size_t Index() const { return static_cast<std::size_t>(Number); }
  std::size_t Size() const { return Kind == kArray ? Items.size() : 0; }
};

class TJsonReader {
 public:
  explicit TJsonReader(std::string_view text) : text_(text) {}

  // The whole text as one value; anything malformed or left over throws.
  TJson Document() {
    TJson value = Value();
    Blanks();
    if (pos_ != text_.size()) Fail("text after the value");
    return value;
  }

 private:
  [[noreturn]] void Fail(const std::string& what) {
    throw std::runtime_error("JSON at " + std::to_string(pos_) + ": " + what);
  }
  void Blanks() {
    while (pos_ < text_.size() && std::strchr(" \t\r\n", text_[pos_]) != nullptr) ++pos_;
  }
  char Next() {
    Blanks();
    if (pos_ >= text_.size()) Fail("unexpected end");
    return text_[pos_];
  }
  void Expect(char c) {
    if (Next() != c) Fail(std::string("expected ") + c);
    ++pos_;
  }
  TJson Value() {
    const char c = Next();
    if (c == '{') return Object();
    if (c == '[') return Array();
    TJson value;
    if (c == '"') {
      value.Kind = TJson::kString;
      value.Text = String();
    } else if (Word("true") || Word("false")) {
      value.Kind = TJson::kBool;
    } else if (Word("null")) {
    } else {
      value.Kind = TJson::kNumber;
      value.Number = Number();
    }
    return value;
  }
  bool Word(std::string_view word) {
    if (text_.substr(pos_, word.size()) != word) return false;
    pos_ += word.size();
    return true;
  }
  double Number() {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && std::strchr("+-.eE0123456789", text_[pos_]) != nullptr) ++pos_;
    if (pos_ == start) Fail("not a value");
    const std::string number(text_.substr(start, pos_ - start));
    std::size_t used = 0;
    const double value = std::stod(number, &used);
    if (used != number.size()) Fail("malformed number");
    return value;
  }
  std::string String() {
    Expect('"');
    std::string s;
    while (true) {
      if (pos_ >= text_.size()) Fail("unterminated string");
      const auto c = static_cast<unsigned char>(text_[pos_++]);
      if (c == '"') return s;
      if (c < 0x20) Fail("raw control character in a string");
      if (c != '\\') {
        s += static_cast<char>(c);
        continue;
      }
      if (pos_ >= text_.size()) Fail("unterminated escape");
      const char e = text_[pos_++];
      if (e == 'u') {
        const unsigned code = static_cast<unsigned>(std::stoul(std::string(text_.substr(pos_, 4)), nullptr, 16));
        pos_ += 4;
        if (code >= 0x80) Fail("escape beyond ASCII not expected here");
        s += static_cast<char>(code);
      } else if (e == '"' || e == '\\' || e == '/') {
        s += e;
      } else {
        Fail("unknown escape");
      }
    }
  }
  TJson Array() {
    Expect('[');
    TJson value;
    value.Kind = TJson::kArray;
    if (Next() == ']') return ++pos_, value;
    while (true) {
      value.Items.push_back(Value());
      if (Next() == ']') return ++pos_, value;
      Expect(',');
    }
  }
  TJson Object() {
    Expect('{');
    TJson value;
    value.Kind = TJson::kObject;
    if (Next() == '}') return ++pos_, value;
    while (true) {
      Blanks();
      std::string key = String();
      if (value.Has(key)) Fail("duplicate key " + key);
      Expect(':');
      value.Members.emplace_back(std::move(key), Value());
      if (Next() == '}') return ++pos_, value;
      Expect(',');
    }
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

// --- The container and the accessors. ---

std::uint32_t U32At(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(bytes.at(at + i));
  return v;
}

struct TGlbFile {
  TJson Json;
  std::string Bin;
};

// Splits the file into its chunks, checking the header, the chunk types
// and the padding; the JSON must parse whole.
TGlbFile ReadGlb(const std::string& bytes) {
  TGlbFile file;
  EXPECT_EQ(bytes.substr(0, 4), "glTF");
  EXPECT_EQ(U32At(bytes, 4), 2u);
  EXPECT_EQ(U32At(bytes, 8), bytes.size());
  const std::uint32_t json_length = U32At(bytes, 12);
  EXPECT_EQ(json_length % 4, 0u);
  EXPECT_EQ(bytes.substr(16, 4), "JSON");
  std::string json = bytes.substr(20, json_length);
  const std::size_t json_end = json.find_last_not_of(' ') + 1;
  EXPECT_GE(json_end + 3, json.size()) << "JSON padded with more than 3 blanks";
  EXPECT_EQ(json[json_end - 1], '}');
  file.Json = TJsonReader(json).Document();
  const std::size_t bin_at = 20 + json_length;
  if (bin_at == bytes.size()) return file;
  const std::uint32_t bin_length = U32At(bytes, bin_at);
  EXPECT_EQ(bin_length % 4, 0u);
  EXPECT_EQ(bytes.substr(bin_at + 4, 4), std::string("BIN\0", 4));
  EXPECT_EQ(bin_at + 8 + bin_length, bytes.size());
  file.Bin = bytes.substr(bin_at + 8, bin_length);
  const std::size_t declared = file.Json["buffers"][0]["byteLength"].Index();
  EXPECT_LE(declared, bin_length);
  EXPECT_GT(declared + 4, bin_length) << "BIN chunk padded with more than 3 bytes";
  EXPECT_EQ(file.Bin.substr(declared), std::string(bin_length - declared, '\0'));
  return file;
}

std::size_t ComponentsOf(const std::string& type) {
  static const std::map<std::string, std::size_t> kComponents = {
      {"SCALAR", 1}, {"VEC2", 2}, {"VEC3", 3}, {"VEC4", 4}, {"MAT4", 16}};
  return kComponents.at(type);
}

std::size_t SizeOf(std::size_t component_type) {
  switch (component_type) {
    case 5121: return 1;
    case 5123: return 2;
    case 5125:
    case 5126: return 4;
  }
  throw std::runtime_error("unexpected component type");
}

// The accessor's values, every component of every element in order,
// decoded little-endian from the BIN chunk; checks the alignment and
// that the view holds all of it.
std::vector<double> ReadAccessor(const TGlbFile& file, std::size_t index) {
  const TJson& accessor = file.Json["accessors"][index];
  const TJson& view = file.Json["bufferViews"][accessor["bufferView"].Index()];
  const std::size_t type = accessor["componentType"].Index();
  const std::size_t size = SizeOf(type);
  const std::size_t components = ComponentsOf(accessor["type"].Text);
  const std::size_t start = view["byteOffset"].Index() + (accessor.Has("byteOffset") ? accessor["byteOffset"].Index() : 0);
  const std::size_t stride = view.Has("byteStride") ? view["byteStride"].Index() : size * components;
  const std::size_t count = accessor["count"].Index();
  EXPECT_EQ(start % 4, 0u) << "accessor " << index;
  if (view.Has("byteStride")) {
    EXPECT_EQ(stride % 4, 0u) << "accessor " << index;
  }
  EXPECT_LE((count - 1) * stride + size * components, view["byteLength"].Index()) << "accessor " << index;
  std::vector<double> values;
  for (std::size_t e = 0; e < count; ++e) {
    for (std::size_t c = 0; c < components; ++c) {
      const std::size_t at = start + e * stride + c * size;
      std::uint32_t raw = 0;
      for (std::size_t b = size; b-- > 0;) raw = (raw << 8) | static_cast<unsigned char>(file.Bin.at(at + b));
      float f = 0;
      std::memcpy(&f, &raw, 4);
      values.push_back(type == 5126 ? static_cast<double>(f) : static_cast<double>(raw));
    }
  }
  return values;
}

// Written through tables, or in line where it is nullptr.
std::string WriteToMemory(const TExportScene& scene, std::size_t& left_out, TTableWriter* tables = nullptr) {
  TTableWriter in_line(nullptr, TTableWriter::kPieceRows);
  TMemoryFiles files;
  TFileApi* prev = SetFileApi(&files);
  {
    TOutStream out("x.glb", 49152);
    out.Rewrite();
    left_out = WriteGlb(scene, out, tables != nullptr ? *tables : in_line);
    out.Close();
  }
  SetFileApi(prev);
  return *files.Get("x.glb");
}

// --- The scenes. ---

TExportMaterial Material(std::int32_t index) {
  TExportMaterial material;
  material.Index = index;
  for (std::size_t i = 0; i < kExportMaterialWords; ++i) material.Words[i] = index * 100 + static_cast<std::int32_t>(i) - 7;
  return material;
}

TExportVertex Vertex(std::int32_t x, std::int32_t y, std::int32_t z, std::int32_t u, std::int32_t v) {
  TExportVertex vertex;
  vertex.Position[0] = x;
  vertex.Position[1] = y;
  vertex.Position[2] = z;
  vertex.Corner[0] = u;
  vertex.Corner[1] = v;
  return vertex;
}

TExportBodyBuilder Body(std::string name, std::size_t vertex_count, const std::vector<TExportTriangle>& triangles) {
  TExportBodyBuilder body(std::move(name));
  for (std::size_t i = 0; i < vertex_count; ++i) {
    const auto k = static_cast<std::int32_t>(i);
    body.Vertex(Vertex(k * 2, -k * 4 - 1, 3 + k, k * 8, 1000 - k));
  }
  body.Triangles(triangles);
  return body;
}

// What a body must become: its node's name as UTF-8, and per primitive
// the name of its material and its vertex indices; a skinned body its
// joint names and, per vertex, joints and weights (unused places joint 0
// weight 0).
struct TExpectedPrimitive {
  std::string Material;
  std::vector<std::uint32_t> Indices;
};
struct TExpectedSkin {
  std::vector<std::uint16_t> Joints;
  std::vector<double> Weights;
};
struct TExpectedBody {
  std::string Name;
  std::vector<TExpectedPrimitive> Primitives;  // none and no mesh: a body without vertices
  std::vector<std::string> Joints;
  std::vector<TExpectedSkin> Skin;
};

struct TSceneCase {
  std::string Label;
  TExportScene Scene;
  std::size_t LeftOut = 0;
  std::vector<TExpectedBody> Bodies;
  std::vector<std::string> Materials;  // names, UTF-8, in order
  std::size_t TableMaterials = 0;      // the first ones, with raw words
};

TSceneCase OneBodyOneMaterial() {
  TSceneCase c{"one_body_one_material", {}, 0, {}, {}, 1};
  c.Scene.Name = "ship";
  c.Scene.F = 0.5;
  c.Scene.C = 0.25;
  TExportModel model{"ship", {Material(0)}, {}};
  model.Bodies.push_back(Body("ship body 1", 4, {{{0, 1, 2}, 0}, {{2, 1, 3}, 0}}).Build());
  c.Scene.Models.push_back(model);
  c.Bodies = {{"ship body 1", {{"ship material 0", {0, 1, 2, 2, 1, 3}}}, {}, {}}};
  c.Materials = {"ship material 0"};
  return c;
}

// Two models; the first's body uses its three materials in the order 2, 0,
// 1, so its primitives come in that order, each with its triangles in file
// order.
TSceneCase TwoBodiesThreeMaterials() {
  TSceneCase c{"two_bodies_three_materials", {}, 0, {}, {}, 4};
  c.Scene.Name = "station";
  c.Scene.F = 1.0 / 1024;
  c.Scene.C = 3.0;
  TExportModel station{"station", {Material(0), Material(1), Material(2)}, {}};
  station.Bodies.push_back(
      Body("station body 1", 5, {{{0, 1, 2}, 2}, {{1, 2, 3}, 0}, {{2, 3, 4}, 2}, {{4, 0, 1}, 1}}).Build());
  station.Bodies.push_back(Body("station body 2", 3, {{{2, 1, 0}, 1}}).Build());
  TExportModel dock{"dock", {Material(0)}, {}};
  dock.Bodies.push_back(Body("dock body 1", 3, {{{0, 1, 2}, 0}}).Build());
  c.Scene.Models = {station, dock};
  c.Bodies = {
      {"station body 1",
       {{"station material 2", {0, 1, 2, 2, 3, 4}}, {"station material 0", {1, 2, 3}}, {"station material 1", {4, 0, 1}}},
       {},
       {}},
      {"station body 2", {{"station material 1", {2, 1, 0}}}, {}, {}},
      {"dock body 1", {{"dock material 0", {0, 1, 2}}}, {}, {}},
  };
  c.Materials = {"station material 0", "station material 1", "station material 2", "dock material 0"};
  return c;
}

// Five bones; vertex 0 has five influences (the smallest goes), vertex 1
// only zero weights, vertex 2 bone 5, one beyond the five, vertex 3 one bone
// twice (added up) tied with another (the lower bone first), vertex 4
// bone 0 in second place beside the unused places' joint 0. A second body
// has weights but no bones: no skin.
TSceneCase BonesWithWeights() {
  TSceneCase c{"bones_with_weights", {}, 0, {}, {}, 1};
  c.Scene.Name = "crane";
  c.Scene.W = 0.01;
  TExportModel model{"crane", {Material(0)}, {}};
  TExportBodyBuilder arm = Body("crane body 1", 5, {{{0, 1, 2}, 0}, {{1, 2, 3}, 0}, {{3, 4, 0}, 0}});
  arm.Bones({"root", "arm", "hand", "finger", "tip"});
  arm.Influences({{{0, 10}, {1, 30}, {2, 20}, {3, 5}, {4, 35}},
                      {{0, 0}, {1, 0}},
                      {{5, 50}, {2, 25}},
                      {{1, 10}, {3, 20}, {1, 10}},
                      {{3, 60}, {0, 40}}});
  TExportBodyBuilder plain = Body("crane body 2", 3, {{{0, 1, 2}, 0}});
  plain.Influences({{{0, 100}}, {{1, 100}}, {{0, 100}}});
  model.Bodies = {arm.Build(), plain.Build()};
  c.Scene.Models.push_back(model);
  c.Bodies = {{"crane body 1",
               {{"crane material 0", {0, 1, 2, 1, 2, 3, 3, 4, 0}}},
               {"root", "arm", "hand", "finger", "tip"},
               {{{4, 1, 2, 0}, {35.0 / 95, 30.0 / 95, 20.0 / 95, 10.0 / 95}},
                {{0, 0, 0, 0}, {1, 0, 0, 0}},
                {{2, 0, 0, 0}, {1, 0, 0, 0}},
                {{1, 3, 0, 0}, {0.5, 0.5, 0, 0}},
                {{3, 0, 0, 0}, {0.6, 0.4, 0, 0}}}},
              {"crane body 2", {{"crane material 0", {0, 1, 2}}}, {}, {}}};
  c.Materials = {"crane material 0"};
  return c;
}

// Triangles naming vertices beyond the body's are left out; so are all the
// triangles of a body without vertices, which stays a node without a mesh.
// Material 7 is not in the table: it gets a material of its own.
TSceneCase OutOfRangeVertex() {
  TSceneCase c{"out_of_range_vertex", {}, 5, {}, {}, 1};
  c.Scene.Name = "wreck";
  TExportModel model{"wreck", {Material(0)}, {}};
  model.Bodies.push_back(
      Body("wreck body 1", 3, {{{0, 1, 2}, 0}, {{0, 1, 3}, 0}, {{5, 0, 1}, 7}, {{2, 0, 1}, 7}}).Build());
  model.Bodies.push_back(Body("wreck body 2", 0, {{{0, 1, 2}, 0}, {{0, 0, 0}, 0}}).Build());
  model.Bodies.push_back(Body("wreck body 3", 2, {{{0, 1, 2}, 0}}).Build());
  c.Scene.Models.push_back(model);
  c.Bodies = {{"wreck body 1", {{"wreck material 0", {0, 1, 2}}, {"wreck material 7", {2, 0, 1}}}, {}, {}},
              {"wreck body 2", {}, {}, {}},
              {"wreck body 3", {{"", {}}}, {}, {}}};  // points only
  c.Materials = {"wreck material 0", "wreck material 7"};
  return c;
}

// Names are Windows-1251 bytes: Cyrillic, quotes, a backslash, control
// characters; the JSON holds them as UTF-8.
TSceneCase QuotedCyrillicNames() {
  TSceneCase c{"quoted_cyrillic_names", {}, 0, {}, {}, 1};
  const std::string model_name = std::string(CP1251("Корабль «№1» \"ё\"\\")) + "\t\x01";
  const std::string body_name = std::string(CP1251("Корпус — Ёж")) + "\x1f";
  const std::string bone_name = std::string(CP1251("кость"));
  c.Scene.Name = model_name;
  TExportModel model{model_name, {Material(3)}, {}};
  TExportBodyBuilder body = Body(body_name, 3, {{{0, 1, 2}, 3}});
  body.Bones({bone_name});
  body.Influences({{{0, 7}}, {{0, 7}}, {}});
  model.Bodies.push_back(body.Build());
  c.Scene.Models.push_back(model);
  const std::string model_utf8 = "Корабль «№1» \"ё\"\\\t\x01";
  c.Bodies = {{"Корпус — Ёж\x1f",
               {{model_utf8 + " material 3", {0, 1, 2}}},
               {"кость"},
               {{{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}, {{0, 0, 0, 0}, {1, 0, 0, 0}}}}};
  c.Materials = {model_utf8 + " material 3"};
  return c;
}

// Bodies past the reach of 16-bit indices, and one just within it: an
// index of 65535 must not be 16 bits (the value restarts strips).
TSceneCase LargeBodies() {
  TSceneCase c{"large_bodies", {}, 0, {}, {}, 1};
  c.Scene.Name = "hub";
  TExportModel model{"hub", {Material(0)}, {}};
  model.Bodies.push_back(Body("hub body 1", 65536, {{{65535, 0, 65534}, 0}, {{1, 2, 3}, 0}}).Build());
  model.Bodies.push_back(Body("hub body 2", 65535, {{{65534, 0, 1}, 0}}).Build());
  c.Scene.Models.push_back(model);
  c.Bodies = {{"hub body 1", {{"hub material 0", {65535, 0, 65534, 1, 2, 3}}}, {}, {}},
              {"hub body 2", {{"hub material 0", {65534, 0, 1}}}, {}, {}}};
  c.Materials = {"hub material 0"};
  return c;
}

// A triangle left out between the triangles of its material, and another
// material's triangles between them: each primitive gets its own
// triangles only.
TSceneCase LeftOutAmongItsMaterial() {
  TSceneCase c{"left_out_among_its_material", {}, 1, {}, {}, 2};
  c.Scene.Name = "barge";
  TExportModel model{"barge", {Material(0), Material(1)}, {}};
  model.Bodies.push_back(
      Body("barge body 1", 4, {{{0, 1, 2}, 0}, {{0, 1, 9}, 0}, {{1, 2, 3}, 1}, {{3, 2, 1}, 0}, {{2, 3, 0}, 1}})
          .Build());
  c.Scene.Models.push_back(model);
  c.Bodies = {{"barge body 1", {{"barge material 0", {0, 1, 2, 3, 2, 1}}, {"barge material 1", {1, 2, 3, 2, 3, 0}}}, {}, {}}};
  c.Materials = {"barge material 0", "barge material 1"};
  return c;
}

TSceneCase NoBodies() {
  TSceneCase c{"no_bodies", {}, 0, {}, {}, 0};
  c.Scene.Name = "empty";
  return c;
}

std::vector<TSceneCase> SceneCases() {
  return {OneBodyOneMaterial(), TwoBodiesThreeMaterials(), BonesWithWeights(), OutOfRangeVertex(),
          QuotedCyrillicNames(), LargeBodies(), LeftOutAmongItsMaterial(), NoBodies()};
}

// The scene's bodies in order, across models.
std::vector<const TExportBody*> BodiesOf(const TExportScene& scene) {
  std::vector<const TExportBody*> bodies;
  for (const auto& model : scene.Models)
    for (const auto& body : model.Bodies) bodies.push_back(&body);
  return bodies;
}

// --- The checks. ---

void CheckAttributes(const TGlbFile& file, const TJson& attributes, const TExportBody& body, const TExportScene& scene) {
  const std::vector<double> positions = ReadAccessor(file, attributes["POSITION"].Index());
  const std::vector<double> corners = ReadAccessor(file, attributes["TEXCOORD_0"].Index());
  const std::vector<TExportVertex> vertices = VerticesOf(body);
  ASSERT_EQ(positions.size(), vertices.size() * 3);
  ASSERT_EQ(corners.size(), vertices.size() * 2);
  for (std::size_t v = 0; v < vertices.size(); ++v) {
    for (int i = 0; i < 3; ++i)
      EXPECT_EQ(positions[v * 3 + i], static_cast<float>(vertices[v].Position[i] * scene.F)) << v;
    for (int i = 0; i < 2; ++i)
      EXPECT_EQ(corners[v * 2 + i], static_cast<float>(vertices[v].Corner[i] * scene.C)) << v;
  }
  const TJson& accessor = file.Json["accessors"][attributes["POSITION"].Index()];
  for (int i = 0; i < 3; ++i) {
    double low = positions[i], high = positions[i];
    for (std::size_t v = 0; v < vertices.size(); ++v) {
      low = std::min(low, positions[v * 3 + i]);
      high = std::max(high, positions[v * 3 + i]);
    }
    EXPECT_EQ(accessor["min"][i].Number, low);
    EXPECT_EQ(accessor["max"][i].Number, high);
  }
}

void CheckSkin(const TGlbFile& file, const TJson& node, const TJson& attributes, const TExpectedBody& expected) {
  if (expected.Joints.empty()) {
    EXPECT_FALSE(node.Has("skin"));
    EXPECT_FALSE(attributes.Has("JOINTS_0"));
    EXPECT_FALSE(attributes.Has("WEIGHTS_0"));
    return;
  }
  const TJson& skin = file.Json["skins"][node["skin"].Index()];
  ASSERT_EQ(skin["joints"].Size(), expected.Joints.size());
  ASSERT_EQ(node["children"].Size(), expected.Joints.size());
  for (std::size_t j = 0; j < expected.Joints.size(); ++j) {
    EXPECT_EQ(file.Json["nodes"][skin["joints"][j].Index()]["name"].Text, expected.Joints[j]);
    EXPECT_EQ(node["children"][j].Index(), skin["joints"][j].Index());
  }
  const std::vector<double> matrices = ReadAccessor(file, skin["inverseBindMatrices"].Index());
  ASSERT_EQ(matrices.size(), 16 * expected.Joints.size());
  for (std::size_t i = 0; i < matrices.size(); ++i) EXPECT_EQ(matrices[i], i % 16 % 5 == 0 ? 1.0 : 0.0);
  const std::vector<double> joints = ReadAccessor(file, attributes["JOINTS_0"].Index());
  const std::vector<double> weights = ReadAccessor(file, attributes["WEIGHTS_0"].Index());
  ASSERT_EQ(joints.size(), expected.Skin.size() * 4);
  ASSERT_EQ(weights.size(), expected.Skin.size() * 4);
  for (std::size_t v = 0; v < expected.Skin.size(); ++v) {
    double sum = 0;
    for (std::size_t i = 0; i < 4; ++i) {
      EXPECT_EQ(joints[v * 4 + i], expected.Skin[v].Joints[i]) << "vertex " << v << " place " << i;
      EXPECT_NEAR(weights[v * 4 + i], expected.Skin[v].Weights[i], 1e-6) << "vertex " << v << " place " << i;
      sum += weights[v * 4 + i];
    }
    EXPECT_NEAR(sum, 1.0, 1e-6) << "vertex " << v;
  }
}

void CheckPrimitives(const TGlbFile& file, const TJson& mesh, const TExpectedBody& expected) {
  ASSERT_EQ(mesh["primitives"].Size(), expected.Primitives.size());
  for (std::size_t p = 0; p < expected.Primitives.size(); ++p) {
    const TJson& primitive = mesh["primitives"][p];
    const TExpectedPrimitive& want = expected.Primitives[p];
    if (want.Indices.empty()) {  // the points of a body without a triangle left
      EXPECT_EQ(primitive["mode"].Number, 0);
      EXPECT_FALSE(primitive.Has("indices"));
      continue;
    }
    EXPECT_EQ(primitive["mode"].Number, 4);
    EXPECT_EQ(file.Json["materials"][primitive["material"].Index()]["name"].Text, want.Material);
    const TJson& view = file.Json["bufferViews"][file.Json["accessors"][primitive["indices"].Index()]["bufferView"].Index()];
    EXPECT_FALSE(view.Has("byteStride")) << "no stride on an index view";
    const std::vector<double> indices = ReadAccessor(file, primitive["indices"].Index());
    if (file.Json["accessors"][primitive["indices"].Index()]["componentType"].Number == 5123) {
      EXPECT_EQ(std::count(indices.begin(), indices.end(), 65535.0), 0) << "16-bit restart value used";
    }
    EXPECT_EQ(std::vector<std::uint32_t>(indices.begin(), indices.end()), want.Indices) << "primitive " << p;
  }
}

void CheckBodies(const TGlbFile& file, const TSceneCase& c) {
  const std::vector<const TExportBody*> bodies = BodiesOf(c.Scene);
  const TJson& scene = file.Json["scenes"][file.Json["scene"].Index()];
  ASSERT_EQ(scene.Has("nodes") ? scene["nodes"].Size() : 0, c.Bodies.size());
  for (std::size_t b = 0; b < c.Bodies.size(); ++b) {
    SCOPED_TRACE(c.Bodies[b].Name);
    const TJson& node = file.Json["nodes"][scene["nodes"][b].Index()];
    EXPECT_EQ(node["name"].Text, c.Bodies[b].Name);
    if (c.Bodies[b].Primitives.empty()) {
      EXPECT_FALSE(node.Has("mesh"));
      continue;
    }
    const TJson& mesh = file.Json["meshes"][node["mesh"].Index()];
    CheckPrimitives(file, mesh, c.Bodies[b]);
    const TJson& attributes = mesh["primitives"][0]["attributes"];
    CheckAttributes(file, attributes, *bodies[b], c.Scene);
    CheckSkin(file, node, attributes, c.Bodies[b]);
  }
}

void CheckMaterials(const TGlbFile& file, const TSceneCase& c) {
  const std::size_t count = file.Json.Has("materials") ? file.Json["materials"].Size() : 0;
  ASSERT_EQ(count, c.Materials.size());
  std::set<std::vector<double>> colours;
  std::size_t table = 0;
  for (const auto& model : c.Scene.Models) {
    for (const auto& material : model.Materials) {
      const TJson& extras = file.Json["materials"][table]["extras"]["mat5"];
      ASSERT_EQ(extras.Size(), kExportMaterialWords);
      for (std::size_t i = 0; i < kExportMaterialWords; ++i) EXPECT_EQ(extras[i].Number, material.Words[i]);
      ++table;
    }
  }
  ASSERT_EQ(table, c.TableMaterials);
  for (std::size_t m = 0; m < count; ++m) {
    const TJson& material = file.Json["materials"][m];
    EXPECT_EQ(material["name"].Text, c.Materials[m]);
    EXPECT_EQ(material.Has("extras"), m < c.TableMaterials);
    EXPECT_EQ(material["pbrMetallicRoughness"]["metallicFactor"].Number, 0);
    std::vector<double> colour;
    for (const TJson& channel : material["pbrMetallicRoughness"]["baseColorFactor"].Items) {
      EXPECT_GE(channel.Number, 0);
      EXPECT_LE(channel.Number, 1);
      colour.push_back(channel.Number);
    }
    EXPECT_EQ(colour.size(), 4u);
    colours.insert(colour);
  }
  EXPECT_EQ(colours.size(), count) << "every material its own colour";
}

TEST(GltfWriter, ScenesReadBackFromTheFile) {
  for (const TSceneCase& c : SceneCases()) {
    SCOPED_TRACE(c.Label);
    std::size_t left_out = 0;
    const std::string bytes = WriteToMemory(c.Scene, left_out);
    EXPECT_EQ(left_out, c.LeftOut);
    TGlbFile file;
    ASSERT_NO_THROW(file = ReadGlb(bytes));
    EXPECT_EQ(file.Json["asset"]["version"].Text, "2.0");
    EXPECT_EQ(file.Json["scenes"][0]["name"].Text, Cp1251ToUtf8(c.Scene.Name));
    EXPECT_EQ(file.Bin.empty(), c.Bodies.empty());
    ASSERT_NO_THROW(CheckBodies(file, c));
    ASSERT_NO_THROW(CheckMaterials(file, c));
  }
}

// Pieces of a few rows on three workers: the same file, the same count of
// triangles left out.
TEST(GltfWriter, FilesAreTheSameOnWorkersInSmallPieces) {
  TPieceWorkers workers(3);
  for (const TSceneCase& c : SceneCases()) {
    SCOPED_TRACE(c.Label);
    std::size_t left_out = 0;
    const std::string in_line = WriteToMemory(c.Scene, left_out);
    for (const std::size_t rows : {1, 2, 5}) {
      SCOPED_TRACE(rows);
      TTableWriter tables(&workers, rows);
      std::size_t on_workers_left_out = 0;
      EXPECT_EQ(WriteToMemory(c.Scene, on_workers_left_out, &tables), in_line);
      EXPECT_EQ(on_workers_left_out, left_out);
    }
  }
}

// A skinned body of a million vertices in three materials: the BIN chunk
// goes to the stream from the scene, never held in memory, in line and
// on workers (whose pieces in flight take a few MB).
TEST(GltfWriter, LargeBodyStreamsWithoutHoldingTheBinaryData) {
  constexpr std::size_t kVertices = 1000000;
  TExportModel model{"big", {Material(0), Material(1), Material(2)}, {}};
  std::vector<TExportTriangle> triangles;
  for (std::uint32_t i = 0; i + 2 < kVertices; ++i) triangles.push_back({{i, i + 1, i + 2}, static_cast<std::int32_t>(i % 3)});
  TExportBodyBuilder body = Body("big body 1", kVertices, triangles);
  body.Bones({"a", "b", "c"});
  for (std::size_t v = 0; v < kVertices; ++v) {
    const TExportInfluence influences[] = {{static_cast<std::uint16_t>(v % 3), 60},
                                           {static_cast<std::uint16_t>((v + 1) % 3), 40}};
    body.Influences(v, influences);
  }
  model.Bodies.push_back(body.Build());
  TExportScene scene;
  scene.Name = "big";
  scene.Models.push_back(std::move(model));

  TPieceWorkers workers(4);
  TTableWriter in_line(nullptr, TTableWriter::kPieceRows);
  TTableWriter on_workers(&workers, TTableWriter::kPieceRows);
  for (TTableWriter* tables : {&in_line, &on_workers}) {
    TCountedFile file;
    TFileApi* prev = SetFileApi(&file);
    std::size_t left_out = 1;
    std::size_t peak = 0;
    {
      TOutStream out("big.glb", 49152);
      out.Rewrite();
      const std::size_t before = HeapInUse();
      ResetHeapPeak();
      left_out = WriteGlb(scene, out, *tables);
      peak = HeapPeak() - before;
      out.Close();
    }
    SetFileApi(prev);
    EXPECT_EQ(left_out, 0u);
    EXPECT_GT(file.size, 40u * 1000 * 1000);  // vertices and their skin, 3 indices a triangle
    EXPECT_LT(peak, (tables == &in_line ? 1u : 12u) * 1024 * 1024);
    EXPECT_GE(peak, 1024u);  // the heap is measured: the JSON
  }
}

// Every byte becomes one well-formed UTF-8 character, the bytes from 0x80
// on all different ones; the code page's letters and signs come back as
// the UTF-8 the project's own conversion to Windows-1251 started from.
TEST(GltfWriter, Cp1251NamesBecomeUtf8) {
  std::set<std::string> high;
  for (int b = 0; b < 256; ++b) {
    const std::string utf8 = Cp1251ToUtf8(std::string(1, static_cast<char>(b)));
    const auto lead = static_cast<unsigned char>(utf8[0]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
    ASSERT_EQ(utf8.size(), length) << "byte " << b;
    for (std::size_t i = 1; i < length; ++i) EXPECT_EQ(static_cast<unsigned char>(utf8[i]) & 0xC0, 0x80);
    if (b < 0x80) {
      EXPECT_EQ(utf8, std::string(1, static_cast<char>(b)));
    } else {
      high.insert(utf8);
    }
  }
  EXPECT_EQ(high.size(), 128u);
  const char* kText = "АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя №«»—– ";
  EXPECT_EQ(Cp1251ToUtf8(CP1251("АБВГДЕЁЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдеёжзийклмнопрстуфхцчшщъыьэюя №«»—– ")), kText);

  std::string json;
  AppendJsonName(json, std::string("a\"b\\c\n\x1f/") + std::string(CP1251("я")));
  EXPECT_EQ(json, "\"a\\\"b\\\\c\\u000a\\u001f/я\"");
}

// --- The files opened by outside tools, where installed. ---

struct TRun {
  int Status = -1;
  std::string Output;
};

// Runs the command through the shell; Status is its exit status, -1 when
// it could not run or was killed.
TRun RunCommand(const std::string& command) {
  TRun run;
  FILE* pipe = popen((command + " 2>&1").c_str(), "r");
  if (pipe == nullptr) return run;
  char chunk[4096];
  while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) run.Output.append(chunk, n);
  const int status = pclose(pipe);
#ifdef _WIN32
  run.Status = status;
#else
  run.Status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
#endif
  return run;
}

bool Installed(const std::string& program) { return RunCommand("command -v " + program).Status == 0; }

// Each case written to a real file in a fresh folder, keyed by its label.
class TCaseFiles {
 public:
  TCaseFiles()
      : dir_(std::filesystem::temp_directory_path() / ("tessel_gltf_" + std::to_string(std::random_device{}()))) {
    std::filesystem::create_directories(dir_);
    for (const TSceneCase& c : SceneCases()) {
      std::size_t left_out = 0;
      const std::string bytes = WriteToMemory(c.Scene, left_out);
      const std::string path = (dir_ / (c.Label + ".glb")).string();
      FILE* f = std::fopen(path.c_str(), "wb");
      if (f == nullptr) throw std::runtime_error("cannot write " + path);
      std::fwrite(bytes.data(), 1, bytes.size(), f);
      std::fclose(f);
      paths_.emplace_back(c, path);
    }
  }
  ~TCaseFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  const std::vector<std::pair<TSceneCase, std::string>>& Paths() const { return paths_; }

 private:
  std::filesystem::path dir_;
  std::vector<std::pair<TSceneCase, std::string>> paths_;
};

// The number after "label:" on a line of assimp's report, or -1.
long ReportCount(const std::string& report, const std::string& label) {
  const std::size_t at = report.find(label + ":");
  if (at == std::string::npos) return -1;
  return std::strtol(report.c_str() + at + label.size() + 1, nullptr, 10);
}

TEST(GltfWriter, AssimpOpensTheFiles) {
  if (!Installed("assimp")) GTEST_SKIP() << "assimp not installed (Debian: apt-get install assimp-utils)";
  TCaseFiles files;
  for (const auto& [c, path] : files.Paths()) {
    if (c.Bodies.empty()) continue;  // assimp refuses a file without a mesh
    SCOPED_TRACE(c.Label);
    const TRun run = RunCommand("assimp info '" + path + "'");
    ASSERT_EQ(run.Status, 0) << run.Output;
    // assimp makes one mesh of each primitive, with the vertices its
    // triangles use; a point primitive's faces are its points, and a mesh
    // without a material gets assimp's default one.
    long meshes = 0, faces = 0, vertices = 0, bones = 0, materials = static_cast<long>(c.Materials.size());
    bool default_material = false;
    const std::vector<const TExportBody*> bodies = BodiesOf(c.Scene);
    for (std::size_t b = 0; b < c.Bodies.size(); ++b) {
      for (const auto& primitive : c.Bodies[b].Primitives) {
        const auto points = static_cast<long>(bodies[b]->VertexCount());
        const std::set<std::uint32_t> used(primitive.Indices.begin(), primitive.Indices.end());
        ++meshes;
        vertices += primitive.Indices.empty() ? points : static_cast<long>(used.size());
        faces += primitive.Indices.empty() ? points : static_cast<long>(primitive.Indices.size() / 3);
        bones += static_cast<long>(c.Bodies[b].Joints.size());
        default_material = default_material || primitive.Indices.empty();
      }
    }
    if (default_material) ++materials;
    EXPECT_EQ(ReportCount(run.Output, "Meshes"), meshes) << run.Output;
    EXPECT_EQ(ReportCount(run.Output, "Faces"), faces) << run.Output;
    EXPECT_EQ(ReportCount(run.Output, "Vertices"), vertices) << run.Output;
    EXPECT_EQ(ReportCount(run.Output, "Bones"), bones) << run.Output;
    EXPECT_EQ(ReportCount(run.Output, "Materials"), materials) << run.Output;
  }
}

TEST(GltfWriter, ValidatorFindsNoErrorOrWarning) {
  if (!Installed("node")) GTEST_SKIP() << "node not installed";
  TCaseFiles files;
  std::string command = std::string("node '") + TESSEL_SOURCE_DIR + "/tests/gltf_validate.js'";
  for (const auto& entry : files.Paths()) command += " '" + entry.second + "'";
  const TRun run = RunCommand(command);
  if (run.Status == 3) GTEST_SKIP() << "gltf-validator not installed (npm install -g gltf-validator)";
  EXPECT_EQ(run.Status, 0) << run.Output;
  std::size_t clean = 0;
  for (std::size_t at = 0; (at = run.Output.find(": errors 0 warnings 0 ", at)) != std::string::npos; ++at) ++clean;
  EXPECT_EQ(clean, files.Paths().size()) << run.Output;
}

}  // namespace
}  // namespace tessel
