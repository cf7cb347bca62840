// tessel: dumps X2 BOB model files as commented text.
// The assembler's command line, configuration and files.

#include "assembler/asm_run.h"

#include <exception>
#include <new>
#include <string>

#include "assembler/assemble.h"
#include "config/ts_config.h"
#include "driver/config_search.h"
#include "driver/file_names.h"
#include "driver/run.h"
#include "io/file_api.h"
#include "io/file_buff.h"
#include "io/process.h"
#include "io/table_writer.h"

namespace tessel {

namespace {

// Turns command line arguments into a list of dumps, finds one configuration for the whole run,
// then assembles each dump in memory and writes its model. Arguments are parsed first, so help,
// version and usage answers come before any configuration is looked for. A configuration that is
// missing or does not load ends the run before a dump is read, while a failing dump only sets the
// exit code and the next one still gets its turn.
constexpr std::int32_t kModelBufferSize = 49152;
constexpr const char* kModelExt = ".bob";

struct TAsmLine {
  std::string Ini;
  std::vector<std::string> Dumps;
  bool Help = false;
  bool Version = false;
  // Set for a command line that cannot be run: an unknown option, or no dump and no request for
  // help or version.
  bool Usage = false;
};

// An existing file is taken as a dump before its name is tried as an option, so a file called "-h"
// is assembled. After "--" every argument is a dump, whether or not it exists.
TAsmLine ParseAsmArguments(const std::vector<std::string>& args) {
  TAsmLine line;
  bool options = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (options && arg == "--") {
      options = false;
    } else if (!options || FileApi().IsFile(arg)) {
      line.Dumps.push_back(arg);
    } else if (arg == "-h" || arg == "--help" || arg == "/?") {
      line.Help = true;
    } else if (arg == "--version") {
      // An --ini that comes last or is given a second time fails this test and falls through to
      // the "-" case, which makes it a usage error.
      line.Version = true;
    } else if (arg == "--ini" && i + 1 < args.size() && line.Ini.empty()) {
      line.Ini = args[++i];
    } else if (arg.starts_with("-")) {
      line.Usage = true;
    } else {
      line.Dumps.push_back(arg);
    }
  }
  line.Usage = line.Usage || (!line.Help && !line.Version && line.Dumps.empty());
  return line;
}

std::string AsmUsageText(const std::string& exe_path) {
  const std::string name = ExtractFileName(exe_path);
  return "\r\n Assemble tessel dumps back into BOB files for X2. " + std::string(kVersion) +
         "\r\n\r\n  Use :   " + name + " [--ini <file.ini>] <file.dmp> [<file.dmp> ...]\r\n" +
         "          " + name + " --help | --version\r\n" +
         "\r\n  Each dump is read with the configuration it was made with (the same search as\r\n"
         "  tessel's: --ini, else TESSEL_INI, else tessel.ini beside the executable) and\r\n"
         "  its model written beside it under the name with .bob. A dump with errors\r\n"
         "  writes nothing; its errors are listed with their line and column.\r\n\r\n";
}

// tessel's configuration: the same name beside this executable.
std::string ConfigBeside(const std::string& exe_path) {
  // The folder is what remains of the path once the name is cut off its end: "bin/tessel-asm.exe"
  // leaves "bin/", and FindConfigFile gets "bin/tessel.exe".
  const std::string name = ExtractFileName(exe_path);
  const std::string folder = exe_path.substr(0, exe_path.size() - name.size());
  const std::size_t dot = name.rfind('.');
  return FindConfigFile(folder + "tessel" + (dot == std::string::npos ? "" : name.substr(dot)));
}

std::string ErrorsText(const std::string& dump_name, const TAssembled& result) {
  std::string text;
  for (const TDumpError& error : result.Errors) {
    text += "tessel-asm: " + dump_name + ":" + std::to_string(error.Line) + ":" + std::to_string(error.Column) +
            ": " + error.Message + "\n";
  }
  // Errors is capped while ErrorCount is not: with 25 found and 20 listed, this line reports 5
  // more.
  if (result.ErrorCount > result.Errors.size()) {
    text += "tessel-asm: " + dump_name + ": " + std::to_string(result.ErrorCount - result.Errors.size()) +
            " more errors\n";
  }
  text += "tessel-asm: " + dump_name + ": " + std::to_string(result.ErrorCount) +
          (result.ErrorCount == 1 ? " error" : " errors") + "; no model written.\n";
  return text;
}

// The model is written aside and moved into place once complete, so that
// a model of that name stays as it was when writing fails.
void WriteModel(const std::string& model_name, const std::string& bytes) {
  TBufferedFile file(model_name, kModelBufferSize);
  file.RewriteAside();
  try {
    file.WriteLong(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    file.CommitAside();
  } catch (...) {
    // The exception goes on to AssembleFiles, which reports it under the dump's name.
    file.DiscardAside();
    throw;
  }
}

// One dump; returns the message of why its model was not written, "" when
// it was.
std::string AssembleFile(const std::string& dump_name, const TConfig& config, TTableWriter* tables) {
  const std::string model_name = ChangeFileExt(dump_name, kModelExt);
  if (model_name == dump_name) return "tessel-asm: '" + dump_name + "': the model would replace its own dump.\n";
  const std::string dump = ReadWholeFile(dump_name);
  const TAssembled result = AssembleDump(dump, config, tables);
  // Tested on the count, since Model is empty whenever there are errors and would otherwise be
  // written as an empty file.
  if (result.ErrorCount != 0) return ErrorsText(dump_name, result);
  WriteModel(model_name, result.Model);
  ConsoleOut("Assembled " + model_name + " from " + dump_name + ".\r\n");
  return {};
}

int AssembleFiles(const TAsmLine& line, const std::string& config_name) {
  TConfig config;
  if (!FileApi().IsFile(config_name)) {
    ConsoleErr("tessel-asm: config file not found: '" + config_name + "'.\n");
    return 1;
  }
  // The error object tests true when loading failed.
  if (const TConfigError error = LoadConfig(config_name, config)) {
    ConsoleErr("tessel-asm: " + error.Message + "\n");
    return 1;
  }
  int code = 0;
  // Long tables in pieces on one worker per processor; on one processor in
  // one go, where pieces would only cost their copies.
  TTableWriter workers;
  TTableWriter* const tables = workers.Workers() != nullptr ? &workers : nullptr;
  for (const std::string& dump_name : line.Dumps) {
    std::string failure;
    // Caught per dump, so that one failure leaves the remaining dumps to be assembled. bad_alloc
    // must come first because it is itself a std::exception.
    try {
      failure = AssembleFile(dump_name, config, tables);
    } catch (const std::bad_alloc&) {
      failure = "tessel-asm: '" + dump_name + "': out of memory.\n";
    } catch (const std::exception& error) {
      failure = "tessel-asm: '" + dump_name + "': " + error.what() + "\n";
    }
    if (!failure.empty()) {
      ConsoleErr(failure);
      // Never reset, so one failed dump makes the run return 1 even if later ones succeed.
      code = 1;
    }
  }
  return code;
}

}  // namespace

int AssemblerRun(const std::vector<std::string>& args, const std::string& exe_path,
                 const std::string& environment_ini) {
  const TAsmLine line = ParseAsmArguments(args);
  // Help wins over a usage error in the same command line, and both win over --version.
  if (line.Help || line.Usage) {
    (line.Help ? ConsoleOut : ConsoleErr)(AsmUsageText(exe_path));
    return line.Help ? 0 : 2;
  }
  if (line.Version) {
    ConsoleOut(std::string("tessel-asm ") + kVersion + "\r\n");
    return 0;
  }
  const std::string config_name =
      !line.Ini.empty() ? line.Ini : !environment_ini.empty() ? environment_ini : ConfigBeside(exe_path);
  // Catches what is thrown outside the handling of a single dump, such as while the configuration
  // loads or the workers are set up.
  try {
    return AssembleFiles(line, config_name);
  } catch (const std::exception& error) {
    ConsoleErr(std::string("tessel-asm: ") + error.what() + "\n");
    return 1;
  }
}

}  // namespace tessel
