// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Console messages. Codes up to 1000 are notes, up to 2000 warnings, up to
// 3000 errors; a code above 3000 ends the run.

#include <cstdint>
#include <string>

namespace tessel {

// Thrown to end the run early; the entry point turns it into the exit code.
struct TRunEnded {
  int ExitCode;
};

enum : int { kExitDumped = 0, kExitFailed = 1, kExitUsage = 2 };

// Writes an empty line and the message on standard error. For codes above 3000 it then ends
// the run (throws TRunEnded with kExitFailed).
void Report(std::int32_t code, const std::string& text);

}  // namespace tessel
