// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Exporters' bodies made by hand, as the collector makes them of a body
// read whole: each vertex a point of the smallest kind (its position and
// corner pair its first five values), each triangle a part entry, and
// each vertex's influences its weight entries. Helpers read a body back
// as plain lists.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "decoders/body_model.h"
#include "export/export_model.h"

namespace tessel {

class TExportBodyBuilder {
 public:
  explicit TExportBodyBuilder(std::string name) { name_ = std::move(name); }

  TExportBodyBuilder& Vertex(const TExportVertex& v) {
    TIPoint point;
    point.PointTag = 25;
    point.ValueStart = static_cast<std::uint32_t>(points_.Values.size());
    point.ValueCount = 7;
    points_.Points.push_back(point);
    points_.Values.insert(points_.Values.end(),
                          {v.Position[0], v.Position[1], v.Position[2], v.Corner[0], v.Corner[1], 0, 0});
    return *this;
  }
  TExportBodyBuilder& Vertices(const std::vector<TExportVertex>& vertices) {
    for (const TExportVertex& v : vertices) Vertex(v);
    return *this;
  }
  // A vertex index beyond the body's vertices names no point of it.
  TExportBodyBuilder& Triangle(const TExportTriangle& t) {
    entries_.push_back({t.Material, static_cast<std::int32_t>(t.Vertex[0]), static_cast<std::int32_t>(t.Vertex[1]),
                        static_cast<std::int32_t>(t.Vertex[2]), 0});
    return *this;
  }
  TExportBodyBuilder& Triangles(const std::vector<TExportTriangle>& triangles) {
    for (const TExportTriangle& t : triangles) Triangle(t);
    return *this;
  }
  // The influences of vertex v, given once per vertex: the body has weights.
  TExportBodyBuilder& Influences(std::size_t v, std::span<const TExportInfluence> influences) {
    points_.HasWeights = 1;
    TIPoint& point = points_.Points[v];
    point.WeightStart = static_cast<std::uint32_t>(points_.Weights.size());
    point.WeightCount = static_cast<std::uint16_t>(influences.size());
    points_.Weights.insert(points_.Weights.end(), influences.begin(), influences.end());
    return *this;
  }
  // One list a vertex, from vertex 0 on.
  TExportBodyBuilder& Influences(const std::vector<std::vector<TExportInfluence>>& lists) {
    for (std::size_t v = 0; v < lists.size(); ++v) Influences(v, lists[v]);
    return *this;
  }
  TExportBodyBuilder& Bones(std::vector<std::string> bones) {
    bones_ = std::move(bones);
    return *this;
  }

  TExportBody Build() const {
    TExportBody body;
    body.Name = name_;
    body.Bones = bones_;
    body.TakeTables(points_, entries_);
    return body;
  }

 private:
  std::string name_;
  TPoint points_;
  std::vector<TPartEntry> entries_;
  std::vector<std::string> bones_;
};

// The body's vertices, in order.
inline std::vector<TExportVertex> VerticesOf(const TExportBody& body) {
  std::vector<TExportVertex> vertices;
  for (std::size_t v = 0; v < body.VertexCount(); ++v) vertices.push_back(body.Vertex(v));
  return vertices;
}

// The body's triangles, in file order: its entries not left out.
inline std::vector<TExportTriangle> TrianglesOf(const TExportBody& body) {
  std::vector<TExportTriangle> triangles;
  for (std::size_t e = 0; e < body.EntryCount(); ++e) {
    if (!body.LeftOut(e)) triangles.push_back(body.Triangle(e));
  }
  return triangles;
}

// The influences of all the body's vertices, one after the other.
inline std::vector<TExportInfluence> InfluencesOf(const TExportBody& body) {
  std::vector<TExportInfluence> influences;
  for (std::size_t v = 0; v < body.VertexCount(); ++v) {
    const std::span<const TExportInfluence> of_v = body.InfluencesOf(v);
    influences.insert(influences.end(), of_v.begin(), of_v.end());
  }
  return influences;
}

// Where each vertex's influences start in InfluencesOf(body), and the end.
inline std::vector<std::uint32_t> InfluenceStartsOf(const TExportBody& body) {
  std::vector<std::uint32_t> starts{0};
  for (std::size_t v = 0; v < body.VertexCount(); ++v) {
    starts.push_back(starts.back() + static_cast<std::uint32_t>(body.InfluencesOf(v).size()));
  }
  return starts;
}

}  // namespace tessel
