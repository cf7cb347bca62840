// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A model's geometry as the exporters take it: what the decoders read of
// each body, as the file holds it, with the constants that scale it. A
// point of the body becomes a vertex, a part entry a triangle of three
// vertices and the material of its group.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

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
// raw weights, as the WEIG block lists them.
struct TExportInfluence {
  std::uint16_t Bone = 0;
  std::int32_t Weight = 0;
};

// A part entry: three vertex indices, in the order stored, and the
// material of its group (an index into the model's materials; it may name
// none).
struct TExportTriangle {
  std::uint32_t Vertex[3] = {0, 0, 0};
  std::int32_t Material = 0;
};

struct TExportBody {
  std::string Name;  // model and body number, e.g. "ship body 1"
  std::vector<TExportVertex> Vertices;
  std::vector<TExportTriangle> Triangles;  // in file order
  std::vector<std::string> Bones;          // the BONE names; empty: no bones
  // The influences of vertex v are Influences[InfluenceStart[v]] up to
  // Influences[InfluenceStart[v + 1]]; a body without weights has both
  // empty, one with weights Vertices.size() + 1 starts.
  std::vector<TExportInfluence> Influences;
  std::vector<std::uint32_t> InfluenceStart;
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
