// tessel: dumps X2 BOB model files as commented text.
#pragma once

// One run: start-up, the dump of the input's top-level blocks, shutdown.

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "config/config_values.h"
#include "driver/export_run.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/table_writer.h"
#include "tessel_build.h"

namespace tessel {

// The version as the dump's header, the usage text and --version show it.
inline constexpr const char* kVersion = kBuildDumpVersion;

// What a run writes for each input: its dump, and the exports asked for.
struct TOutputs {
  bool Dump = true;
  bool Obj = false;   // FILE.obj and FILE.mtl
  bool Gltf = false;  // FILE.glb
};

// Run-wide state, from Startup to Shutdown.
struct TRun {
  std::string InputName;   // the argument exactly as given
  std::string OutputName;  // InputName with the configured extension
  std::unique_ptr<TInStream> InStream;
  std::unique_ptr<TOutStream> OutStream;
  TConfig Config;                  // loaded once, read by everything after
  TTableWriter* Tables = nullptr;  // the writer of the long tables and frame runs
  TOutputs Outputs;
  TExportFiles Exports;
  std::chrono::steady_clock::time_point StartTime;
};

// A whole run with the given arguments (without the program name), the
// executable's path deciding where the .ini lies. Returns the exit code.
// environment_ini is the value of TESSEL_INI ("" where it is not set).
// tables writes the long stretches of the dump; nullptr: a writer of the
// run's own, with its own workers.
int TesselRun(const std::vector<std::string>& args, const std::string& exe_path,
              const std::string& environment_ini = "", TTableWriter* tables = nullptr);

void Startup(TRun& run, const std::vector<std::string>& args, const std::string& exe_path,
             const std::string& environment_ini);
// The dump of the input's blocks; with exports asked for, the geometry
// gathered meanwhile is written to their files at the end.
void DumpFile(TRun& run);
// Closes the input and moves the files written into place (a dump not
// asked for is removed).
void FinishOutputs(TRun& run);
void Shutdown(TRun& run);
// What the command line asks for: a dump of its one file, dumps of its
// many files, the usage text (-h, --help, /?) or the version (--version);
// anything else gets the usage text as an error.
enum class TRequest { Dump, Batch, Help, Version, Usage };
struct TCommandLine {
  TRequest Request = TRequest::Dump;
  std::vector<std::string> Files;  // the arguments that are not options
  std::string Ini;                 // the configuration --ini names, if any
  unsigned Jobs = 0;               // the files --jobs dumps at once; 0: as many as processors
  TOutputs Outputs;                // --export obj / gltf, each once or both; --dump keeps the dump too
};
// The command line of args. "--" ends the options, and an argument that
// names an existing file is a file, whatever it looks like.
TCommandLine ParseArguments(const std::vector<std::string>& args);
// The configuration a run reads: the one --ini names, else the one the
// environment names (TESSEL_INI), else the one found for the executable.
std::string ChosenConfig(const TCommandLine& line, const std::string& environment_ini, const std::string& exe_path);

// Dumps one file with the configuration config, as a run of its own
// would, but without its console: "" once the dump was written, else why
// not (the message a run of its own would end with).
std::string DumpOneFile(const std::string& input_name, const TConfig& config, TTableWriter& tables,
                        const TOutputs& outputs);

// The usage text, naming the executable by its file name.
std::string UsageText(const std::string& exe_path);
// The usage text on standard error; ends the run with the usage exit code.
[[noreturn]] void ShowUsage(const std::string& exe_path);

// The elapsed time as a time of day, H:MM:SS.
std::string ElapsedText(std::chrono::steady_clock::duration elapsed);

}  // namespace tessel
