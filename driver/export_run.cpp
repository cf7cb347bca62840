// tessel: dumps X2 BOB model files as commented text.
#include "driver/export_run.h"

#include "driver/file_names.h"
#include "driver/run.h"
#include "export/gltf_writer.h"
#include "export/obj_writer.h"
#include "io/io_error.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// Carries the exports of one run through three steps that must come in this order: CreateExports
// before decoding, because DumpFile hands the collector it makes to the decoder; WriteExports once
// decoding has filled that collector; CommitExports when the run's outputs are finished. The
// pointers in run.Exports are the state shared between the steps: a null Geometry means no export
// was asked for, and a null file means its format was not, so each later step passes over what is
// absent.
constexpr std::int32_t kExportBufferSize = 49152;

// A file of the export beside the input, written aside.
std::unique_ptr<TOutStream> CreateExportFile(const TRun& run, const char* extension) {
  const std::string name = ChangeFileExt(run.InputName, extension);
  // For an input named ship.obj the extension ".obj" gives the same name back, so this throws
  // before anything is created over the model being read.
  if (name == run.InputName) {
    throw IoError("cannot create '" + name + "': it is the input file, which is open for reading only");
  }
  auto file = std::make_unique<TOutStream>(name, kExportBufferSize);
  file->RewriteAside();
  return file;
}

// The input's file name without folder and extension: the scene's name.
std::string BaseName(const std::string& input_name) { return ChangeFileExt(ExtractFileName(input_name), ""); }

}  // namespace

void CreateExports(TRun& run) {
  TExportFiles& files = run.Exports;
  if (!run.Outputs.Obj && !run.Outputs.Gltf) return;
  files.Geometry = std::make_unique<TExportCollector>(BaseName(run.InputName), run.Config);
  if (run.Outputs.Obj) {
    files.Obj = CreateExportFile(run, ".obj");
    files.Mtl = CreateExportFile(run, ".mtl");
  }
  if (run.Outputs.Gltf) files.Glb = CreateExportFile(run, ".glb");
}

void WriteExports(TRun& run) {
  TExportFiles& files = run.Exports;
  if (files.Geometry == nullptr) return;
  const TExportScene& scene = files.Geometry->Scene();
  if (files.Obj != nullptr) {
    // Mtl is used without a check because CreateExports makes it together with Obj.
    WriteObj(scene, ExtractFileName(files.Mtl->FileName()), *files.Obj, *files.Mtl, *run.Tables);
  }
  if (files.Glb != nullptr) WriteGlb(scene, *files.Glb, *run.Tables);
}

void CommitExports(TRun& run) {
  TExportFiles& files = run.Exports;
  for (TOutStream* file : {files.Obj.get(), files.Mtl.get(), files.Glb.get()}) {
    if (file != nullptr) file->CommitAside();
  }
}

std::string LeftOutLine(const TRun& run) {
  const TExportFiles& files = run.Exports;
  if (files.Geometry == nullptr || files.Geometry->TrianglesLeftOut() == 0) return {};
  return std::string(kLeftOutPrefix) + run.InputName + "' " +
         IntText(static_cast<std::int64_t>(files.Geometry->TrianglesLeftOut())) +
         " part entries were left out of the export: they name no point of their body, or a point of unknown "
         "kind.\r\n";
}

}  // namespace tessel
