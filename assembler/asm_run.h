// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A run of the assembler: each dump named on the command line back to its
// model, written beside it under the name with the extension ".bob".

#include <string>
#include <vector>

namespace tessel {

// Returns the exit code: 0 when every model was written, 1 when a dump
// could not be read or assembled (nothing is written for it), 2 for a
// command line it does not understand.
int AssemblerRun(const std::vector<std::string>& args, const std::string& exe_path,
                 const std::string& environment_ini);

}  // namespace tessel
