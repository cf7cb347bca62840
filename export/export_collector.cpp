// tessel: dumps X2 BOB model files as commented text.
#include "export/export_collector.h"

#include <algorithm>
#include <utility>

#include "decoders/body_model.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// A constant of the configuration, 1 where it has none.
double ScaleOf(const TConfig& config, char name) {
  const TConstEntry& constant = config.Const(name);
  return constant.Kind != 0 ? constant.Value : 1.0;
}

// The vertex of a point of the body: none for a point of unknown kind,
// nor for the room a POIN block kept for points it never read.
constexpr std::uint32_t kNoVertex = 0xFFFFFFFF;

// The points of known kind as vertices, with their weights; returns the
// vertex of each point.
std::vector<std::uint32_t> AddVertices(const TPoint& points, TExportBody& out) {
  std::vector<std::uint32_t> vertex_of(points.Points.size(), kNoVertex);
  for (std::size_t i = 0; i < points.Points.size(); ++i) {
    const TIPoint& p = points.Points[i];
    if (KnownValueCount(p.PointTag) == 0) continue;
    vertex_of[i] = static_cast<std::uint32_t>(out.Vertices.size());
    out.Vertices.push_back({{points.Value(p, 0), points.Value(p, 1), points.Value(p, 2)},
                            {points.Value(p, 3), points.Value(p, 4)}});
    if (points.HasWeights == 0) continue;
    out.InfluenceStart.push_back(static_cast<std::uint32_t>(out.Influences.size()));
    for (const TWeight& w : points.WeightsOf(p)) out.Influences.push_back({w.Bone, w.Weight});
  }
  if (points.HasWeights != 0) out.InfluenceStart.push_back(static_cast<std::uint32_t>(out.Influences.size()));
  return vertex_of;
}

// The vertex an entry's index names, or kNoVertex.
std::uint32_t VertexOf(const std::vector<std::uint32_t>& vertex_of, std::int32_t index) {
  if (index < 0 || static_cast<std::size_t>(index) >= vertex_of.size()) return kNoVertex;
  return vertex_of[static_cast<std::size_t>(index)];
}

// The part entries whose three points are vertices; returns how many were
// left out.
std::size_t AddTriangles(const TBodyModel& body, const std::vector<std::uint32_t>& vertex_of, TExportBody& out) {
  std::size_t left_out = 0;
  out.Triangles.reserve(body.BodyParts.Entries.size());
  for (const TPartEntry& e : body.BodyParts.Entries) {
    const TExportTriangle t{{VertexOf(vertex_of, e.Point1), VertexOf(vertex_of, e.Point2), VertexOf(vertex_of, e.Point3)},
                            e.Material};
    if (t.Vertex[0] == kNoVertex || t.Vertex[1] == kNoVertex || t.Vertex[2] == kNoVertex) {
      ++left_out;
      continue;
    }
    out.Triangles.push_back(t);
  }
  return left_out;
}

void AddBones(std::string_view names, TExportBody& out) {
  while (!names.empty()) {
    const std::size_t end = names.find('\0');
    out.Bones.emplace_back(names.substr(0, end));
    names.remove_prefix(std::min(end + 1, names.size()));
  }
}

}  // namespace

TExportCollector::TExportCollector(std::string name, const TConfig& config) {
  scene_.Name = std::move(name);
  scene_.F = ScaleOf(config, 'F');
  scene_.C = ScaleOf(config, 'C');
  scene_.W = ScaleOf(config, 'W');
}

void TExportCollector::BeginPath(std::int32_t number) { path_name_ = "path " + IntText(number); }

void TExportCollector::PathName(std::string_view name) {
  if (!name.empty()) path_name_ = std::string(name);
}

void TExportCollector::BeginModel() {
  TExportModel model;
  model.Name = UniqueName(path_name_.empty() ? scene_.Name : path_name_);
  scene_.Models.push_back(std::move(model));
}

void TExportCollector::Material(std::span<const std::int32_t> words) {
  TExportModel& model = CurrentModel();
  TExportMaterial material;
  material.Index = static_cast<std::int32_t>(model.Materials.size());
  std::copy_n(words.begin(), std::min(words.size(), material.Words.size()), material.Words.begin());
  model.Materials.push_back(material);
}

void TExportCollector::Body(const TBodyModel& body) {
  TExportModel& model = CurrentModel();
  TExportBody out;
  out.Name = model.Name + " body " + IntText(static_cast<std::int64_t>(model.Bodies.size()) + 1);
  const std::vector<std::uint32_t> vertex_of = AddVertices(body.BodyPoints, out);
  left_out_ += AddTriangles(body, vertex_of, out);
  AddBones(body.BoneNames, out);
  model.Bodies.push_back(std::move(out));
}

TExportModel& TExportCollector::CurrentModel() {
  if (scene_.Models.empty()) BeginModel();
  return scene_.Models.back();
}

std::string TExportCollector::UniqueName(const std::string& name) {
  if (names_.insert(name).second) return name;
  std::int64_t& k = next_.try_emplace(name, 2).first->second;
  std::string candidate = name + " " + IntText(k++);
  while (!names_.insert(candidate).second) candidate = name + " " + IntText(k++);
  return candidate;
}

}  // namespace tessel
