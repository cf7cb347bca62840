// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The binary glTF 2.0 export (.glb): a model's bodies as meshes that
// modelling programs open. Every body of every model is one node with one
// mesh, named by the body; a body with bones also gets a skin whose joints
// are named by the bones, so the bones show as vertex groups. Every
// material of a model's table becomes one glTF material, which carries the
// material's raw words in its extras.
//
// The container: a 12-byte header (magic "glTF", version 2, total length),
// then the JSON chunk padded with blanks to 4 bytes, then the BIN chunk
// padded with zeros to 4 bytes, all little-endian whatever the host. The
// JSON is planned first, with every view's place and the positions'
// bounds; the BIN chunk then goes to the stream view by view straight
// from the scene, formatted in pieces by the table writer's workers, so
// that it is never held whole in memory.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "export/export_model.h"
#include "io/out_stream.h"
#include "io/table_writer.h"

namespace tessel {

// Writes the scene as a .glb file at the stream's position and returns the
// number of part entries left out: those naming no vertex of their body.
// A scene without bodies is still a valid file, with a scene of no nodes (some importers refuse a file without a mesh; the
// caller decides whether to write one). A scene too large for the format
// (4 GiB) raises std::length_error before anything is written. The file is
// the same for any number of the table writer's workers.
std::size_t WriteGlb(const TExportScene& scene, TOutStream& out, TTableWriter& tables);

// Windows-1251 bytes as UTF-8; the one byte the code page leaves undefined
// (0x98) becomes U+FFFD.
std::string Cp1251ToUtf8(std::string_view bytes);

// Appends a JSON string literal, quotes included, of a name held as
// Windows-1251 bytes: quotes and backslashes escaped, control characters
// as \u00XX, everything else as UTF-8.
void AppendJsonName(std::string& json, std::string_view cp1251);

// Appends the shortest decimal text that reads back as exactly the value
// (locale-free); a float goes as its exact double value, so that a reader
// of either width gets the float back bit for bit.
void AppendJsonNumber(std::string& json, double value);
void AppendJsonNumber(std::string& json, std::int64_t value);

// A vertex's skin attributes: four joints (places in the body's bones) and
// their weights, largest first, summing to 1.
struct TVertexSkin {
  std::array<std::uint16_t, 4> Joints{};
  std::array<float, 4> Weights{};
};

// Reduces a vertex's influences to glTF's four: influences of a bone
// number at or beyond bone_count are dropped, those of one bone added up,
// weights scaled by scale; the four largest positive weights are kept and
// renormalised to sum 1. A vertex left with no positive weight is bound
// whole to joint 0: all joints stay at their bind pose (identity), so the
// vertex stays where the file puts it whichever joint holds it.
TVertexSkin ReduceInfluences(std::span<const TExportInfluence> influences, std::size_t bone_count,
                             double scale);

// The base colour (linear RGB) of the n-th material of the file: hues
// spread by the golden angle so that neighbouring materials differ most.
std::array<double, 3> MaterialColour(std::size_t n);

}  // namespace tessel
