// tessel: dumps X2 BOB model files as commented text.
#include "export/obj_writer.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <initializer_list>

#include "io/text_writer.h"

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
    for (std::size_t e = 0; e < body.EntryCount(); ++e) {
      if (body.LeftOut(e)) continue;
      const std::int32_t material = body.Material(e);
      if (!table.ByModel[m].contains(material)) AddMaterial(table, m, model, material, nullptr, names);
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

// The longest v, vt or f line: a letter or two and three pairs of 20-digit
// indices, or three doubles of at most 24 characters each.
constexpr std::size_t kLineRoom = 160;

// One line of the OBJ built in a buffer of its own, then handed to the
// text as one piece.
class TObjLine {
 public:
  explicit TObjLine(std::string_view head) { Put(head); }
  void Put(std::string_view piece) {
    std::memcpy(p_, piece.data(), piece.size());
    p_ += piece.size();
  }
  void Put(char c) { *p_++ = c; }
  // Integers and doubles in the shortest text that reads back exactly.
  void Int(std::uint64_t v) { p_ = std::to_chars(p_, end_, v).ptr; }
  void Real(double v) { p_ = std::to_chars(p_, end_, v + 0.0).ptr; }  // + 0.0: -0 is written 0
  void End(TDumpWriter& text) {
    Put('\n');
    text.Text(std::string_view(line_, static_cast<std::size_t>(p_ - line_)));
  }

 private:
  char line_[kLineRoom];
  char* p_ = line_;
  char* const end_ = line_ + kLineRoom;
};

// A line of short pieces written straight to the stream.
void WriteLine(TOutStream& out, std::initializer_list<std::string_view> pieces) {
  TDumpWriter text(out);
  for (const std::string_view piece : pieces) text.Text(piece);
  text.Text("\n");
}

void WriteVertices(TTableWriter& tables, TOutStream& out, const TExportBody& body, double f, double c) {
  tables.WriteRows(out, body.VertexCount(), [&body, f](TDumpWriter& text, std::size_t i, const TDecimalCounter&) {
    const TExportVertex v = body.Vertex(i);
    TObjLine line("v ");
    line.Real(v.Position[0] * f);
    line.Put(' ');
    line.Real(v.Position[1] * f);
    line.Put(' ');
    line.Real(v.Position[2] * f);
    line.End(text);
  });
  tables.WriteRows(out, body.VertexCount(), [&body, c](TDumpWriter& text, std::size_t i, const TDecimalCounter&) {
    const TExportVertex v = body.Vertex(i);
    TObjLine line("vt ");
    line.Real(v.Corner[0] * c);
    line.Put(' ');
    line.Real(v.Corner[1] * c);
    line.End(text);
  });
}

// The faces of one body: its entries not left out, a usemtl
// line before the first and wherever the material changes (each object
// names its material anew).
class TFaces {
 public:
  TFaces(const TExportBody& body, const std::unordered_map<std::int32_t, std::size_t>& by_index,
         const TObjMaterialTable& table, std::uint64_t vertices_before)
      : body_(body), by_index_(by_index), table_(table), vertices_before_(vertices_before) {}

  void operator()(TDumpWriter& text, std::size_t i, const TDecimalCounter&) const {
    if (body_.LeftOut(i)) return;
    const TExportTriangle t = body_.Triangle(i);
    if (ChangesMaterial(i, t.Material)) WriteUsemtl(text, t.Material);
    TObjLine line("f");
    for (const std::uint32_t v : t.Vertex) {
      const std::uint64_t index = vertices_before_ + v + 1;
      line.Put(' ');
      line.Int(index);
      line.Put('/');
      line.Int(index);
    }
    line.End(text);
  }

 private:
  // Whether face i is the body's first written or names another material
  // than the written face before it. Distinct material indices are
  // distinct MTL materials, so the indices tell.
  bool ChangesMaterial(std::size_t i, std::int32_t material) const {
    for (std::size_t j = i; j-- > 0;) {
      if (!body_.LeftOut(j)) return body_.Material(j) != material;
    }
    return true;
  }
  void WriteUsemtl(TDumpWriter& text, std::int32_t index) const {
    text.Text("usemtl ");
    text.Text(table_.Materials[by_index_.at(index)].Name);
    text.Text("\n");
  }

  const TExportBody& body_;
  const std::unordered_map<std::int32_t, std::size_t>& by_index_;
  const TObjMaterialTable& table_;
  std::uint64_t vertices_before_;
};

// Writes every body as an object; returns the triangles left out.
std::size_t WriteBodies(const TExportScene& scene, const TObjMaterialTable& table, TOutStream& out,
                        TTableWriter& tables) {
  TObjUniqueNames names;
  std::uint64_t vertices_before = 0;  // OBJ indices count over the whole file
  std::size_t left_out = 0;
  for (std::size_t m = 0; m < scene.Models.size(); ++m) {
    for (const TExportBody& body : scene.Models[m].Bodies) {
      // Blanks too become '_': importers take an object's name up to its
      // first blank.
      WriteLine(out, {"o ", names.Take(ObjSafeName(body.Name, false))});
      WriteVertices(tables, out, body, scene.F, scene.C);
      tables.WriteRows(out, body.EntryCount(), TFaces(body, table.ByModel[m], table, vertices_before));
      left_out += body.LeftOutCount();
      vertices_before += body.VertexCount();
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

std::size_t WriteObj(const TExportScene& scene, const std::string& mtl_file_name, TOutStream& obj, TOutStream& mtl,
                     TTableWriter& tables) {
  const TObjMaterialTable table = PlanObjMaterials(scene);
  WriteMtl(scene, table, mtl);
  WriteLine(obj, {"# ", ObjSafeName(scene.Name, true), ": geometry written by tessel"});
  WriteLine(obj, {"mtllib ", ObjSafeName(FileNameOf(mtl_file_name), true)});
  return WriteBodies(scene, table, obj, tables);
}

}  // namespace tessel
