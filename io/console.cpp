// tessel: dumps X2 BOB model files as commented text.
#include <string>

#include "io/process.h"
#include "io/process_native.h"

namespace tessel {

namespace {
std::string* captured_out = nullptr;
std::string* captured_err = nullptr;
}  // namespace

void ConsoleOut(std::string_view bytes) {
  if (captured_out) captured_out->append(bytes);
  else NativeConsoleWrite(false, bytes);
}

void ConsoleErr(std::string_view bytes) {
  if (captured_err) captured_err->append(bytes);
  else NativeConsoleWrite(true, bytes);
}

void CaptureConsole(std::string* out, std::string* err) {
  captured_out = out;
  captured_err = err;
}

}  // namespace tessel
