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

void AddBones(std::string_view names, TExportBody& out) {
  while (!names.empty()) {
    const std::size_t end = names.find('\0');
    // An empty name between two NULs is kept, because weights name a bone by its place in Bones
    // and dropping one would shift those after it.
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
  // An empty name leaves the "path N" that BeginPath set, so BeginPath has to come first.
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
  // Fewer words than the array holds leave the rest 0; extra words are dropped.
  std::copy_n(words.begin(), std::min(words.size(), material.Words.size()), material.Words.begin());
  model.Materials.push_back(material);
}

void TExportCollector::Body(TBodyModel& body) {
  TExportModel& model = CurrentModel();
  TExportBody out;
  out.Name = model.Name + " body " + IntText(static_cast<std::int64_t>(model.Bodies.size()) + 1);
  out.TakeTables(std::move(body.BodyPoints), std::move(body.BodyParts.Entries));
  // Valid only after TakeTables, which does the counting.
  left_out_ += out.LeftOutCount();
  AddBones(body.BoneNames, out);
  model.Bodies.push_back(std::move(out));
}

// Material or Body arriving before any BeginModel opens a model here. The reference lasts only
// until the next model is added, since the vector may reallocate.
TExportModel& TExportCollector::CurrentModel() {
  if (scene_.Models.empty()) BeginModel();
  return scene_.Models.back();
}

std::string TExportCollector::UniqueName(const std::string& name) {
  if (names_.insert(name).second) return name;
  // The counter starts at 2 and is kept per name, so repeats don't search from the start again:
  // "ship" three times gives "ship", "ship 2", "ship 3". If "ship 2" was already a model's own
  // name, the loop below skips to "ship 3".
  std::int64_t& k = next_.try_emplace(name, 2).first->second;
  std::string candidate = name + " " + IntText(k++);
  while (!names_.insert(candidate).second) candidate = name + " " + IntText(k++);
  return candidate;
}

}  // namespace tessel
