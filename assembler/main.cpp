// tessel: dumps X2 BOB model files as commented text.
// The assembler's entry point: dumps back into models.
#include <cstdlib>
#include <string>
#include <vector>

#include "assembler/asm_run.h"
#include "io/process.h"

int main(int argc, char** argv) {
  tessel::PrepareProcess();
  const std::vector<std::string> args(argv + 1, argv + argc);
  const char* environment_ini = std::getenv("TESSEL_INI");
  return tessel::AssemblerRun(args, tessel::ExecutablePath(), environment_ini != nullptr ? environment_ini : "");
}
