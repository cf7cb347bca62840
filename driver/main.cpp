// tessel: dumps X2 BOB model files as commented text.
// The program's entry point: one run over the file named on the command line.
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/run.h"
#include "io/process.h"

int main(int argc, char** argv) {
  tessel::PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const char* environment_ini = std::getenv("TESSEL_INI");
  return tessel::TesselRun(args, tessel::ExecutablePath(), environment_ini != nullptr ? environment_ini : "");
}
