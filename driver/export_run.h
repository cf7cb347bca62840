// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The exports of a run (--export obj, --export gltf): the model's bodies
// written beside the input as FILE.obj with FILE.mtl, or FILE.glb. Each is
// written aside and moved into place with the dump, never through a link,
// and nothing of them is left when the run fails.

#include <memory>
#include <string>

#include "export/export_collector.h"
#include "io/out_stream.h"

namespace tessel {

struct TRun;

// The files of the exports asked for, written aside, and what gathers the
// geometry for them.
struct TExportFiles {
  std::unique_ptr<TExportCollector> Geometry;
  std::unique_ptr<TOutStream> Obj;
  std::unique_ptr<TOutStream> Mtl;
  std::unique_ptr<TOutStream> Glb;
};

// Creates the files of the exports the run asks for, aside.
void CreateExports(TRun& run);
// Writes what the geometry gathered into them.
void WriteExports(TRun& run);
// Moves them into place.
void CommitExports(TRun& run);
// The console line of an export that left part entries out ("" for none).
std::string LeftOutLine(const TRun& run);

// The lines an export gives besides failures begin so.
inline constexpr const char* kLeftOutPrefix = "tessel: in '";

}  // namespace tessel
