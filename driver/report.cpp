// tessel: dumps X2 BOB model files as commented text.
#include "driver/report.h"

#include "io/process.h"

namespace tessel {

void Report(std::int32_t code, const std::string& text) {
  ConsoleOut("\r\n");
  const char* prefix = code > 2000 ? "Error : " : code > 1000 ? "Warn : " : "Note : ";
  ConsoleOut(prefix);
  ConsoleOut(text);
  ConsoleOut("\r\n");
  if (code > 3000) throw TRunEnded{kExitFailed};
}

}  // namespace tessel
