// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A model's geometry as the exporters take it: what the decoders read of
// each body, as the file holds it, with the constants that scale it. A
// point of the body becomes a vertex, a part entry a triangle of three
// vertices and the material of its group.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "decoders/body_model.h"

namespace tessel {

// The number of 16-bit words of a MAT5 material.
inline constexpr std::size_t kExportMaterialWords = 24;

struct TExportMaterial {
  std::int32_t Index = 0;  // its place in the model's material table, from 0
  std::array<std::int32_t, kExportMaterialWords> Words{};  // as the file has them
};

// A point: its position (values 0-2) and its corner pair (values 3 and 4,
// 0 where the point has fewer values), raw.
struct TExportVertex {
  std::int32_t Position[3] = {0, 0, 0};
  std::int32_t Corner[2] = {0, 0};
};

// A point's bone weights: bone numbers (places in the body's Bones) and
// raw weights, as the WEIG block lists them (the body's own entries).
using TExportInfluence = TWeight;

// A part entry: three vertex indices, in the order stored, and the
// material of its group (an index into the model's materials; it may name
// none).
struct TExportTriangle {
  std::uint32_t Vertex[3] = {0, 0, 0};
  std::int32_t Material = 0;
};

// The vertex of a point of the body: none for a point of unknown kind,
// nor for the room a POIN block kept for points it never read.
inline constexpr std::uint32_t kNoVertex = 0xFFFFFFFF;

// A body: the point and part tables of the body as read, taken over
// whole. Its vertices are its points of known kind, in their order; its
// triangles are its part entries, each naming three vertices, except the
// entries left out: those naming no point of the body or a point of
// unknown kind.
class TExportBody {
 public:
  std::string Name;                // model and body number, e.g. "ship body 1"
  std::vector<std::string> Bones;  // the BONE names; empty: no bones

  // Takes over the body's point table and part entries (moved in: the
  // body's own tables, not a copy).
  void TakeTables(TPoint points, std::vector<TPartEntry> entries);

  // The writers ask for every vertex and entry: these are inline.
  std::size_t VertexCount() const { return vertex_count_; }
  TExportVertex Vertex(std::size_t v) const {
    const TIPoint& p = PointOf(v);
    return {{points_.Value(p, 0), points_.Value(p, 1), points_.Value(p, 2)}, {points_.Value(p, 3), points_.Value(p, 4)}};
  }
  // The weights of vertex v; none in a body without a WEIG block.
  std::span<const TExportInfluence> InfluencesOf(std::size_t v) const {
    if (points_.HasWeights == 0) return {};
    return points_.WeightsOf(PointOf(v));
  }

  // The part entries in file order, triangle or left out.
  std::size_t EntryCount() const { return entries_.size(); }
  bool LeftOut(std::size_t e) const {
    const TPartEntry& entry = entries_[e];
    return VertexOfPoint(entry.Point1) == kNoVertex || VertexOfPoint(entry.Point2) == kNoVertex ||
           VertexOfPoint(entry.Point3) == kNoVertex;
  }
  // The material of entry e's group.
  std::int32_t Material(std::size_t e) const { return entries_[e].Material; }
  // The triangle of an entry that is not left out.
  TExportTriangle Triangle(std::size_t e) const {
    const TPartEntry& entry = entries_[e];
    return {{VertexOfPoint(entry.Point1), VertexOfPoint(entry.Point2), VertexOfPoint(entry.Point3)}, entry.Material};
  }
  std::size_t LeftOutCount() const { return left_out_; }

 private:
  const TIPoint& PointOf(std::size_t v) const { return points_.Points[point_of_.empty() ? v : point_of_[v]]; }
  // The vertex of the point an entry names, or kNoVertex.
  std::uint32_t VertexOfPoint(std::int32_t index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= points_.Points.size()) return kNoVertex;
    return point_of_.empty() ? static_cast<std::uint32_t>(index) : MappedVertex(static_cast<std::uint32_t>(index));
  }
  // The same where some points are of unknown kind: the map tells.
  std::uint32_t MappedVertex(std::uint32_t point) const;
  void MapVertices();
  std::size_t CountLeftOut() const;

  TPoint points_;
  std::vector<TPartEntry> entries_;
  // The point of each vertex, ascending; empty where every point is of
  // known kind, so that vertex v is point v.
  std::vector<std::uint32_t> point_of_;
  std::size_t vertex_count_ = 0;
  std::size_t left_out_ = 0;
};

struct TExportModel {
  std::string Name;  // the input's base name, or the path that holds the model
  std::vector<TExportMaterial> Materials;
  std::vector<TExportBody> Bodies;
};

// Everything an export run writes for one input, and the constants of the
// configuration: F scales positions, C corner pairs, W weights (each 1
// where the configuration has none).
struct TExportScene {
  std::string Name;  // the input's file name without its extension
  double F = 1.0;
  double C = 1.0;
  double W = 1.0;
  std::vector<TExportModel> Models;
};

}  // namespace tessel
