// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Process services of the operating system that the run driver needs.

#include <string>
#include <string_view>

namespace tessel {

// The full path of the running executable, as the system reports it.
std::string ExecutablePath();

// The number of processors this process may run on (at least 1): the
// machine's, or fewer where the process is bound to some of them.
unsigned UsableProcessors();

// Sets up the process before a run (signal dispositions and the like).
void PrepareProcess();

// Writes bytes to standard output or standard error unchanged: no code-page
// conversion and no line-end translation.
void ConsoleOut(std::string_view bytes);
void ConsoleErr(std::string_view bytes);

}  // namespace tessel

namespace tessel {

// Captures console output in memory instead (in-process runs of tests and
// the fuzzer); nullptr restores the real streams.
void CaptureConsole(std::string* out, std::string* err);

}  // namespace tessel
