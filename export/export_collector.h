// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Gathers what the decoders read of a file's geometry into a TExportScene:
// a model per BOB1 block (named by the input, or by the scene's path that
// holds it), a body per BODY, a vertex per point of known kind (in their
// order; a point of unknown kind, and the room kept after it for points
// never read, is none), a triangle per part entry. A part entry that names
// no point of the body, or a point of unknown kind, is left out and
// counted.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "config/config_values.h"
#include "decoders/geometry_sink.h"
#include "export/export_model.h"

namespace tessel {

class TExportCollector final : public TGeometrySink {
 public:
  // name: the input's file name without its extension; the constants F,
  // C and W come from config (1 where it has none).
  TExportCollector(std::string name, const TConfig& config);

  void BeginPath(std::int32_t number) override;
  void PathName(std::string_view name) override;
  void BeginModel() override;
  void Material(std::span<const std::int32_t> words) override;
  // Takes the body's point table and part entries over: they are moved
  // out of the body, which keeps its bone names and its merge tables.
  void Body(TBodyModel& body) override;

  const TExportScene& Scene() const { return scene_; }
  std::size_t TrianglesLeftOut() const { return left_out_; }

 private:
  TExportModel& CurrentModel();
  // A model's name that no model before it has: a name taken already
  // gets the next free number after it.
  std::string UniqueName(const std::string& name);

  TExportScene scene_;
  std::unordered_set<std::string> names_;                 // of the models so far
  std::unordered_map<std::string, std::int64_t> next_;    // the next number to try after a taken name
  std::string path_name_;  // the name of the scene's path being read; "" outside
  std::size_t left_out_ = 0;
};

}  // namespace tessel
