// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Many files in one run: each is dumped beside itself by a run of its own,
// as if tessel were started once per file, several at a time. A file that
// fails never stops the others.

#include <string>
#include <vector>

#include "io/process.h"

namespace tessel {

// The one line that tells of a file whose run failed: the file, then the
// last message its run wrote (or its exit code where it wrote none).
std::string FailedFileLine(const std::string& file, const TChildEnd& end);

// Dumps each of files with the configuration at config_name, through runs
// of the executable at exe_path, at most in_flight at a time. The console
// shows a line for each file that failed and then a summary; returns the
// exit code: 0 when every dump was written, else 1.
int DumpBatch(const std::vector<std::string>& files, const std::string& config_name, const std::string& exe_path,
              unsigned in_flight);

}  // namespace tessel
