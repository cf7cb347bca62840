// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Many files in one run: each is dumped beside itself exactly as a run of
// its own would dump it; a file that fails never stops the others. One job
// dumps the files one after another in this process; more jobs hand runs
// of this program a share of the files each, as many runs at once as there
// are jobs, so that a fault of one run touches only its own share.

#include <string>
#include <vector>

#include "config/config_values.h"
#include "io/process.h"
#include "io/table_writer.h"

namespace tessel {

// The one line that tells of a file whose dump failed, and why.
std::string FailedFileLine(const std::string& file, const std::string& reason);

// Dumps files with the configuration at config_name (already loaded), jobs
// at a time, through runs of the executable at exe_path where jobs is more
// than one. The console then shows a line for each file that failed, in
// the files' order, and a summary; returns the exit code: 0 when every
// dump was written, else 1.
struct TOutputs;
int DumpBatch(const std::vector<std::string>& files, const TConfig& config, TTableWriter& tables,
              const TOutputs& outputs, const std::string& config_name, const std::string& exe_path, unsigned jobs);

}  // namespace tessel
