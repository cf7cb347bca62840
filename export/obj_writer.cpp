// tessel: dumps X2 BOB model files as commented text.
#include "export/obj_writer.h"

#include <charconv>
#include <cmath>

namespace tessel {

namespace {

// The text gathered before it goes to the stream: a few KB at a time.
constexpr std::size_t kLinesFlushed = 32 * 1024;

// Lines built in a string and handed to the stream once a few KB are there.
class TLines {
 public:
  explicit TLines(TOutStream& out) : out_(out) { text_.reserve(kLinesFlushed + 256); }
  TLines(const TLines&) = delete;
  TLines& operator=(const TLines&) = delete;

  TLines& operator<<(std::string_view piece) {
    text_ += piece;
    return *this;
  }
  TLines& operator<<(char c) {
    text_ += c;
    return *this;
  }
  // Integers and doubles in the shortest text that reads back exactly.
  TLines& Int(std::int64_t v) { return Number(v); }
  TLines& Real(double v) { return Number(v + 0.0); }  // + 0.0: -0 is written 0
  // Ends a line; passes the text on when enough has gathered.
  void End() {
    text_ += '\n';
    if (text_.size() >= kLinesFlushed) Flush();
  }
  void Flush() {
    WriteText(out_, text_);
    text_.clear();
  }

 private:
  template <typename TValue>
  TLines& Number(TValue v) {
    char buf[32];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, v);
    text_.append(buf, r.ptr);
    return *this;
  }

  TOutStream& out_;
  std::string text_;
};

bool IsControl(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

// The part of a path after its last folder separator.
std::string_view FileNameOf(std::string_view path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string MaterialName(const TExportModel& model, std::int32_t index) {
  return ObjSafeName(model.Name + " material " + std::to_string(index), false);
}

// Adds the MTL material of model m's index to the table; the index keeps
// the place of its first material.
void AddMaterial(TObjMaterialTable& table, std::size_t m, const TExportModel& model, std::int32_t index,
                 const TExportMaterial* source, TObjUniqueNames& names) {
  table.ByModel[m].emplace(index, table.Materials.size());
  table.Materials.push_back({names.Take(MaterialName(model, index)), source, index});
}

// The indices the model's triangles name that it has no material of.
void AddMissingMaterials(TObjMaterialTable& table, std::size_t m, const TExportModel& model, TObjUniqueNames& names) {
  for (const TExportBody& body : model.Bodies) {
    for (const TExportTriangle& t : body.Triangles) {
      if (!table.ByModel[m].contains(t.Material)) AddMaterial(table, m, model, t.Material, nullptr, names);
    }
  }
}

// ---- the MTL --------------------------------------------------------------

void WriteMaterial(TLines& lines, const TObjMaterial& material, std::size_t n) {
  const std::array<double, 3> kd = ObjMaterialColour(n);
  lines << "newmtl " << material.Name;
  lines.End();
  lines << "Kd ";
  lines.Real(kd[0]) << ' ';
  lines.Real(kd[1]) << ' ';
  lines.Real(kd[2]);
  lines.End();
  lines << "Ka 0 0 0";
  lines.End();
  lines << "d 1";
  lines.End();
  lines << "illum 1";
  lines.End();
  if (material.Source == nullptr) {
    lines << "# no MAT5 material of index ";
    lines.Int(material.Index) << " in its model: only triangles name it";
  } else {
    lines << "# MAT5 words:";
    for (const std::int32_t w : material.Source->Words) {
      lines << ' ';
      lines.Int(w);
    }
  }
  lines.End();
  lines.End();
}

void WriteMtl(const TExportScene& scene, const TObjMaterialTable& table, TOutStream& mtl) {
  TLines lines(mtl);
  lines << "# materials of " << ObjSafeName(scene.Name, true) << ", written by tessel";
  lines.End();
  lines.End();
  for (std::size_t n = 0; n < table.Materials.size(); ++n) WriteMaterial(lines, table.Materials[n], n);
  lines.Flush();
}

// ---- the OBJ --------------------------------------------------------------

// Where the OBJ stands: the vertices written before the body (OBJ indices
// count over the whole file) and the material of the last face.
struct TObjPlace {
  std::uint64_t VerticesBefore = 0;
  std::size_t Material = 0;
  bool HasMaterial = false;
};

void WriteVertices(TLines& lines, const TExportBody& body, double f, double c) {
  for (const TExportVertex& v : body.Vertices) {
    lines << "v ";
    lines.Real(v.Position[0] * f) << ' ';
    lines.Real(v.Position[1] * f) << ' ';
    lines.Real(v.Position[2] * f);
    lines.End();
  }
  for (const TExportVertex& v : body.Vertices) {
    lines << "vt ";
    lines.Real(v.Corner[0] * c) << ' ';
    lines.Real(v.Corner[1] * c);
    lines.End();
  }
}

bool NamesVertices(const TExportTriangle& t, std::size_t count) {
  return t.Vertex[0] < count && t.Vertex[1] < count && t.Vertex[2] < count;
}

void WriteFace(TLines& lines, const TExportTriangle& t, std::uint64_t vertices_before) {
  lines << 'f';
  for (const std::uint32_t v : t.Vertex) {
    const auto index = static_cast<std::int64_t>(vertices_before + v + 1);
    lines << ' ';
    lines.Int(index) << '/';
    lines.Int(index);
  }
  lines.End();
}

// The body's faces, a usemtl line before the first and wherever the
// material changes; returns the triangles left out.
std::size_t WriteFaces(TLines& lines, const TExportBody& body,
                       const std::unordered_map<std::int32_t, std::size_t>& by_index, const TObjMaterialTable& table,
                       TObjPlace& place) {
  std::size_t left_out = 0;
  place.HasMaterial = false;  // each object names its material anew
  for (const TExportTriangle& t : body.Triangles) {
    if (!NamesVertices(t, body.Vertices.size())) {
      ++left_out;
      continue;
    }
    const std::size_t material = by_index.at(t.Material);
    if (!place.HasMaterial || material != place.Material) {
      lines << "usemtl " << table.Materials[material].Name;
      lines.End();
      place.Material = material;
      place.HasMaterial = true;
    }
    WriteFace(lines, t, place.VerticesBefore);
  }
  return left_out;
}

std::size_t WriteBodies(const TExportScene& scene, const TObjMaterialTable& table, TLines& lines) {
  TObjUniqueNames names;
  TObjPlace place;
  std::size_t left_out = 0;
  for (std::size_t m = 0; m < scene.Models.size(); ++m) {
    for (const TExportBody& body : scene.Models[m].Bodies) {
      // Blanks too become '_': importers take an object's name up to its
      // first blank.
      lines << "o " << names.Take(ObjSafeName(body.Name, false));
      lines.End();
      WriteVertices(lines, body, scene.F, scene.C);
      left_out += WriteFaces(lines, body, table.ByModel[m], table, place);
      place.VerticesBefore += body.Vertices.size();
    }
  }
  return left_out;
}

}  // namespace

std::string ObjSafeName(std::string_view name, bool blanks_kept) {
  if (name.empty()) return "_";
  std::string safe(name);
  for (char& c : safe) {
    if (IsControl(c) || (!blanks_kept && c == ' ')) c = '_';
  }
  return safe;
}

std::string TObjUniqueNames::Take(const std::string& name) {
  std::string unique = name;
  for (std::int64_t n = 2; !taken_.insert(unique).second; ++n) unique = name + "_" + std::to_string(n);
  return unique;
}

std::array<double, 3> ObjMaterialColour(std::size_t n) {
  constexpr double kGoldenTurn = 0.6180339887498949;
  constexpr double kSaturation = 0.6;
  constexpr double kValue = 0.9;
  const double turns = static_cast<double>(n) * kGoldenTurn;
  const double hue = (turns - std::floor(turns)) * 6.0;
  const double sector = std::floor(hue);
  const double within = hue - sector;
  const double p = kValue * (1.0 - kSaturation);
  const double q = kValue * (1.0 - kSaturation * within);
  const double t = kValue * (1.0 - kSaturation * (1.0 - within));
  const std::array<std::array<double, 3>, 6> sectors{
      {{kValue, t, p}, {q, kValue, p}, {p, kValue, t}, {p, q, kValue}, {t, p, kValue}, {kValue, p, q}}};
  std::array<double, 3> rgb = sectors[static_cast<std::size_t>(sector) % 6];
  for (double& x : rgb) x = std::round(x * 1000.0) / 1000.0;
  return rgb;
}

TObjMaterialTable PlanObjMaterials(const TExportScene& scene) {
  TObjMaterialTable table;
  table.ByModel.resize(scene.Models.size());
  TObjUniqueNames names;
  for (std::size_t m = 0; m < scene.Models.size(); ++m) {
    const TExportModel& model = scene.Models[m];
    // A second material of an index the model has already is written too,
    // under a name of its own, but faces show the first.
    for (const TExportMaterial& material : model.Materials) {
      AddMaterial(table, m, model, material.Index, &material, names);
    }
    AddMissingMaterials(table, m, model, names);
  }
  return table;
}

std::size_t WriteObj(const TExportScene& scene, const std::string& mtl_file_name, TOutStream& obj, TOutStream& mtl) {
  const TObjMaterialTable table = PlanObjMaterials(scene);
  WriteMtl(scene, table, mtl);
  TLines lines(obj);
  lines << "# " << ObjSafeName(scene.Name, true) << ": geometry written by tessel";
  lines.End();
  lines << "mtllib " << ObjSafeName(FileNameOf(mtl_file_name), true);
  lines.End();
  const std::size_t left_out = WriteBodies(scene, table, lines);
  lines.Flush();
  return left_out;
}

}  // namespace tessel
