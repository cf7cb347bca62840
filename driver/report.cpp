// tessel: dumps X2 BOB model files as commented text.
#include "driver/report.h"

#include "io/process.h"

namespace tessel {

// Messages go to standard error, so that a dump's console output piped
// elsewhere never mixes with them.
void Report(std::int32_t code, const std::string& text) {
  const char* prefix = code > 2000 ? "Error : " : code > 1000 ? "Warn : " : "Note : ";
  ConsoleErr("\r\n" + std::string(prefix) + text + "\r\n");
  if (code > 3000) throw TRunEnded{kExitFailed};
}

}  // namespace tessel
