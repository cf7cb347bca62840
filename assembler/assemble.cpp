// tessel: dumps X2 BOB model files as commented text.
// The top level of a dump: the header, then the models and scenes.

#include "assembler/assemble.h"

#include <algorithm>

#include "assembler/block_texts.h"
#include "assembler/model_bytes.h"

namespace tessel {

namespace {

void AssembleBlocks(TAssembly& a, TModelBytes& model) {
  SkipComments(a, false);
  a.Dump.Require("\r\n", "the empty line after the dump's header lines");
  for (SkipComments(a, true); !a.Dump.AtEnd(); SkipComments(a, true)) {
    if (AtCUT1(a)) {
      AssembleCUT1(a, model);
    } else {
      AssembleBOB1(a, model);
    }
  }
}

}  // namespace

TAssembled AssembleDump(std::string_view dump, const TConfig& config, TTableWriter* tables, std::size_t piece_bytes) {
  TDumpCursor cursor(dump);
  TAssembly a{cursor, config, config.Exact && !config.Convert, tables, std::max<std::size_t>(piece_bytes, 1)};
  TModelBytes model;
  model.Bytes().reserve(dump.size());  // a model is about as large as its plain dump, or smaller
  try {
    AssembleBlocks(a, model);
  } catch (const TStructureLost&) {
    // the error that lost the structure is listed
  }
  TAssembled result;
  result.Errors = cursor.Errors();
  result.ErrorCount = cursor.ErrorCount();
  if (result.ErrorCount == 0) result.Model = std::move(model.Bytes());
  return result;
}

}  // namespace tessel
