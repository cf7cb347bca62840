// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The geometry of a scene as a Wavefront OBJ file and the MTL file of its
// materials beside it, for modelling tools. Each body becomes an object of
// its points as vertices (positions times F, corner pairs times C as
// texture coordinates) and its part entries as faces; each material of a
// model becomes an MTL material of a colour of its own, its MAT5 words
// kept in a comment. Both files are written line by line through their
// streams, never held whole in memory: the OBJ's vertex and face lines in
// pieces that the table writer's workers format, written in order.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "export/export_model.h"
#include "io/out_stream.h"
#include "io/table_writer.h"

namespace tessel {

// The text of name fit for an OBJ or MTL line: line breaks and other
// control characters become '_', and so do blanks unless blanks_kept (a
// comment or a file name may hold blanks, the name of an object or a
// material may not); an empty name becomes "_".
std::string ObjSafeName(std::string_view name, bool blanks_kept);

// Hands out names that no name before has: a name taken already gets
// "_2", "_3" and so on after it, the first of these still free.
class TObjUniqueNames {
 public:
  std::string Take(const std::string& name);

 private:
  std::unordered_set<std::string> taken_;
};

// The display colour of the n-th material, red, green and blue from 0 to
// 1 with three decimals: hues a golden-ratio turn apart, so that
// neighbours differ most and no two of the first thousand coincide.
std::array<double, 3> ObjMaterialColour(std::size_t n);

// One MTL material: its name, and the MAT5 material it shows, or nullptr
// where triangles name an index their model has no material of.
struct TObjMaterial {
  std::string Name;
  const TExportMaterial* Source = nullptr;
  std::int32_t Index = 0;  // the index it has in its model
};

// The MTL materials of a scene, in the order written: each model's
// materials, then the indices its triangles name that it lacks, in the
// order first named. ByModel[m] finds the place in Materials of model m's
// material index (the first material of that index, if several have it).
struct TObjMaterialTable {
  std::vector<TObjMaterial> Materials;
  std::vector<std::unordered_map<std::int32_t, std::size_t>> ByModel;
};

// Names every material of the scene "<model name> material <index>",
// made fit for an MTL name and unique.
TObjMaterialTable PlanObjMaterials(const TExportScene& scene);

// Writes the scene to obj and its materials to mtl; mtl_file_name is the
// MTL's file name (any folder before it is dropped: the MTL lies beside
// the OBJ). Returns the number of part entries left out because they
// name no vertex of their body. The lines of the vertices and
// faces are formatted in pieces through tables; the file is the same for
// any number of its workers.
std::size_t WriteObj(const TExportScene& scene, const std::string& mtl_file_name, TOutStream& obj, TOutStream& mtl,
                     TTableWriter& tables);

}  // namespace tessel
