// tessel: dumps X2 BOB model files as commented text.
// The program's entry point: one run over the file named on the command line.
#include <string>
#include <vector>

#include "driver/run.h"
#include "io/process.h"

int main(int argc, char** argv) {
  tessel::PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  return tessel::TesselRun(args, tessel::ExecutablePath());
}
