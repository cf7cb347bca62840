// tessel: dumps X2 BOB model files as commented text.
#include "driver/run.h"

#include <algorithm>
#include <exception>
#include <new>

#include "config/config_values.h"
#include "config/ts_config.h"
#include "decoders/block_decoders.h"
#include "decoders/block_tags.h"
#include "decoders/body_model.h"
#include "decoders/unexpected_tag.h"
#include "driver/batch.h"
#include "driver/config_search.h"
#include "driver/file_names.h"
#include "driver/report.h"
#include "io/cp1251.h"
#include "io/process.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// Takes the program from its arguments to an exit code. TesselRun leads one TRun through Startup,
// DumpFile and Shutdown; Startup either prepares a single dump or ends the run by throwing
// TRunEnded, which TesselRun turns into the exit code. A batch also leaves from inside Startup,
// and when it works in this process it comes back through DumpOneFile, which gives each file a
// TRun of its own. Outputs are written aside and take their final names in FinishOutputs, so a
// failure while decoding leaves older files of those names untouched.
constexpr std::int32_t kStreamBufferSize = 49152;
constexpr const char* kCreditsLine = " tessel is free software under the MIT licence. ";
constexpr const char* kDetailsAddress = "README.md";

void WriteHeader(TRun& run) {
  std::string line(CP1251("// Файл сгенерен из "));
  line += run.InputName;
  line += ". ";
  line += CP1251("Версия tessel ");
  line += kVersion;
  line += ".\r\n";
  line += CP1251("// Подробности смотреть ");
  line += kDetailsAddress;
  line += ".\r\n\r\n";
  WriteText(*run.OutStream, line);
}

void WriteUnknownTopLevelTag(TDecoder& d, std::int32_t tag) {
  WriteUnexpectedTag(d, CP1251("//Err: Ждали BOB1/CUT1, обнаружили "), tag,
                     CP1251("//Err: Неверный формат файла. Пропускаем.\r\n"));
}

void ReportFailure(const std::string& message) { ConsoleErr("tessel: error: " + message + "\n"); }

}  // namespace

std::string UsageText(const std::string& exe_path) {
  const std::string exe_name = ExtractFileName(exe_path);
  std::string text = "\r\n Dump BOB-files for X2. ";
  text += kVersion;
  text += " \r\n";
  text += kCreditsLine;
  text += "\r\n\r\n  Use :   ";
  text += exe_name;
  text += " <in_file.bob>\r\n";
  text += "          " + exe_name + " [--ini <file.ini>] [--jobs <n>] <in_file.bob> [<in_file.bob> ...]\r\n";
  text += "          " + exe_name + " --export obj|gltf [--dump] <in_file.bob> [<in_file.bob> ...]\r\n";
  text += "          " + exe_name + " --help | --version\r\n";
  text += "\r\n  The dump is written beside the input, under its name with the OutputExt of the\r\n";
  text += "  configuration (.dmp). The configuration: the file of --ini, else of the\r\n";
  text += "  environment variable TESSEL_INI, else " + ChangeFileExt(exe_name, ".ini") + " beside the executable.\r\n";
  // Empty in a build without a system-wide configuration; the sentence is then left out.
  if (!std::string_view(kBuildSystemConfig).empty()) {
    text += std::string("  Where none lies there: ") + kBuildSystemConfig + ".\r\n";
  }
  text += "  Many files are dumped each beside itself, --jobs at a time (as many as there\r\n";
  text += "  are processors, at most 8); the exit code is 0 only when every dump was written.\r\n";
  text += "  --export obj writes FILE.obj and FILE.mtl, --export gltf FILE.glb, beside the input\r\n";
  text += "  and instead of the dump (--dump writes it too); both may be given.\r\n";
  text += "  An argument that names an existing file is a file; -- ends the options.\r\n\r\n";
  return text;
}

void ShowUsage(const std::string& exe_path) {
  ConsoleErr(UsageText(exe_path));
  throw TRunEnded{kExitUsage};
}

namespace {

// A count of jobs: 1 to 64 in decimal digits; 0 for anything else.
unsigned JobCount(const std::string& text) {
  // The length test comes before stoul, so the conversion can neither overflow nor throw. "64"
  // gives 64; "65", "100" and "0" all give 0, which ParseArguments treats as a usage error.
  if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos) return 0;
  const unsigned count = static_cast<unsigned>(std::stoul(text));
  return count <= 64 ? count : 0;
}

bool IsHelp(const std::string& arg) { return arg == "-h" || arg == "--help" || arg == "/?"; }

// The format of --export: false for one it does not know.
bool AddExport(TOutputs& outputs, const std::string& format) {
  // The flags are only turned on here, so "--export obj --export gltf" asks for both and repeating
  // a format changes nothing.
  if (format == "obj") outputs.Obj = true;
  if (format == "gltf") outputs.Gltf = true;
  return format == "obj" || format == "gltf";
}

}  // namespace

TCommandLine ParseArguments(const std::vector<std::string>& args) {
  TCommandLine line;
  bool options = true;
  bool dump = false;  // --dump was given
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Tested before IsFile, so the first "--" ends the options even if a file has that name; a
    // second one is taken as a file.
    if (options && arg == "--") {
      options = false;
    } else if (!options || FileApi().IsFile(arg)) {
      line.Files.push_back(arg);
    } else if (IsHelp(arg) || arg == "--version") {
      // The first of help and version wins, and neither replaces a usage error already found; a
      // usage error found later does replace them.
      if (line.Request == TRequest::Dump) line.Request = IsHelp(arg) ? TRequest::Help : TRequest::Version;
    } else if (arg == "--jobs" || arg == "-j") {  // takes the next argument, a count of 1 or more
      const bool given = i + 1 < args.size();
      line.Jobs = given ? JobCount(args[i + 1]) : 0;
      if (line.Jobs == 0) line.Request = TRequest::Usage;
      // The value is passed over even when it was refused, so that it is not taken for a file
      // next.
      if (given) ++i;
    } else if (arg == "--export") {  // takes the next argument, a format
      const bool given = i + 1 < args.size();
      if (!given || !AddExport(line.Outputs, args[i + 1])) line.Request = TRequest::Usage;
      if (given) ++i;
    } else if (arg == "--dump") {
      dump = true;
    } else if (arg == "--ini") {  // takes the next argument; once only
      const bool given = i + 1 < args.size();
      // A second --ini is a usage error and leaves the first name in place.
      if (!given || !line.Ini.empty()) line.Request = TRequest::Usage;
      if (given && line.Ini.empty()) line.Ini = args[i + 1];
      if (given) ++i;
    } else {
      // Whatever matched nothing above, a misspelt option included, counts as a file name; if
      // nothing has that name, OpenInput refuses it.
      line.Files.push_back(arg);
    }
  }
  // At least one output is always on: no export means the dump, "--export obj" alone means only
  // the export, and adding --dump means both.
  line.Outputs.Dump = dump || (!line.Outputs.Obj && !line.Outputs.Gltf);
  // --jobs asks for the batch's console even for one file.
  if (line.Request == TRequest::Dump && (line.Files.size() > 1 || line.Jobs != 0)) line.Request = TRequest::Batch;
  // A request still at Dump after this has exactly one file, which is what lets Startup read
  // Files[0].
  if (line.Request == TRequest::Dump && line.Files.empty()) line.Request = TRequest::Usage;
  return line;
}

// The first name that is not empty wins, without a look at whether the file exists: a missing
// --ini file is reported by ReadConfig, not replaced by the next choice.
std::string ChosenConfig(const TCommandLine& line, const std::string& environment_ini, const std::string& exe_path) {
  if (!line.Ini.empty()) return line.Ini;
  if (!environment_ini.empty()) return environment_ini;
  return FindConfigFile(exe_path);
}

namespace {

// The input is opened before anything else is looked at, and what it is
// is asked of the open handle, so that nothing can be swapped in between.
// Returns why it cannot be dumped, naming it: nothing there (or a folder),
// or anything but a regular file; "" once it is open.
std::string OpenInput(TRun& run) {
  run.InStream = std::make_unique<TInStream>(run.InputName, kStreamBufferSize);
  try {
    run.InStream->File().Open(false);
  } catch (const IoError& error) {
    if (error.Fault() == TIoFault::NotFound) return "file not found: '" + run.InputName + "'.";
    if (error.Fault() == TIoFault::NotRegular) return "not a regular file: '" + run.InputName + "'.";
    // Other faults go on to the caller with their own message.
    throw;
  }
  run.InStream->Seek(0);
  return {};
}

void ReadConfig(const std::string& config_name, TConfig& config) {
  // A code above 3000 makes Report throw, so LoadConfig is not reached without a file.
  if (!FileApi().IsFile(config_name)) Report(3002, "config file not found: '" + config_name + "'.");
  // The error's own code decides here: above 3000 the run ends, otherwise the message is shown and
  // the run goes on with config as LoadConfig left it.
  if (const TConfigError error = LoadConfig(config_name, config)) Report(error.Code, error.Message);
}

// Many files: the configuration is checked once, then the files are dumped
// jobs at a time (by default as many as there are processors, at most
// eight). Ends the run with the batch's exit code.
[[noreturn]] void DumpFiles(TRun& run, const TCommandLine& line, const std::string& config_name,
                            const std::string& exe_path) {
  // Loading it before any file is touched lets a bad configuration end the batch with one message
  // instead of one per file. With more than one job, each child run is given config_name to read
  // again.
  ReadConfig(config_name, run.Config);
  // With 16 processors and no --jobs this gives 8; a count of 0 would give 1. A count from --jobs
  // may go up to 64.
  const unsigned jobs = line.Jobs != 0 ? line.Jobs : std::clamp(UsableProcessors(), 1u, 8u);
  const int code = DumpBatch(line.Files, run.Config, *run.Tables, line.Outputs, config_name, exe_path, jobs);
  ConsoleOut("Elapsed time " + ElapsedText(std::chrono::steady_clock::now() - run.StartTime) + "\r\n");
  throw TRunEnded{code};
}

// The dump is written aside and moved into place by Shutdown: until then
// a dump of that name stays as it was, and a run that fails leaves
// nothing behind.
void CreateDump(TRun& run) {
  run.OutputName = ChangeFileExt(run.InputName, run.Config.OutputExt);
  // An OutputExt of ".bob" would turn the dump of ship.bob into ship.bob itself.
  if (run.OutputName == run.InputName) {
    throw IoError("cannot create '" + run.OutputName + "': it is the input file, which is open for reading only");
  }
  // Needed even when only exports are asked for, since DumpFile writes its header here and hands
  // the stream to the decoder; FinishOutputs then discards the file.
  run.OutStream = std::make_unique<TOutStream>(run.OutputName, kStreamBufferSize);
  run.OutStream->RewriteAside();
  run.OutStream->WriteBehind();
}

}  // namespace

void Startup(TRun& run, const std::vector<std::string>& args, const std::string& exe_path,
             const std::string& environment_ini) {
  run.StartTime = std::chrono::steady_clock::now();
  // Numbers are formatted and parsed with "." by construction (no locale
  // is consulted anywhere), so there is no separator to fix here.
  const TCommandLine line = ParseArguments(args);
  // No break follows the cases before Dump because each leaves by an exception, those of ShowUsage
  // and DumpFiles included.
  switch (line.Request) {
    case TRequest::Help:
      ConsoleOut(UsageText(exe_path));
      throw TRunEnded{kExitDumped};
    case TRequest::Version:
      ConsoleOut(std::string("tessel ") + kVersion + "\r\n");
      throw TRunEnded{kExitDumped};
    case TRequest::Usage:
      ShowUsage(exe_path);
    case TRequest::Batch:
      DumpFiles(run, line, ChosenConfig(line, environment_ini, exe_path), exe_path);
    case TRequest::Dump:
      break;
  }
  run.InputName = line.Files[0];
  run.Outputs = line.Outputs;
  const std::string config_name = ChosenConfig(line, environment_ini, exe_path);
  // Code 3001 ends the run, so a refused input is reported before the configuration is read and
  // before any output is created.
  if (const std::string refused = OpenInput(run); !refused.empty()) Report(3001, refused);
  ReadConfig(config_name, run.Config);
  CreateDump(run);
  CreateExports(run);
}

// Follows the steps of a single run, but hands a failure back as text, "" meaning success, so that
// the batch can go on to the next file. The streams belong to the local run and go with it on
// every return; tables belongs to the caller and serves one file after another.
std::string DumpOneFile(const std::string& input_name, const TConfig& config, TTableWriter& tables,
                        const TOutputs& outputs) {
  TRun run;
  run.InputName = input_name;
  run.Config = config;
  run.Tables = &tables;
  run.Outputs = outputs;
  try {
    if (std::string refused = OpenInput(run); !refused.empty()) return refused;
    CreateDump(run);
    CreateExports(run);
    DumpFile(run);
    FinishOutputs(run);
    // Told only after FinishOutputs, once the exports are in place; the line is empty when nothing
    // was left out.
    ConsoleErr(LeftOutLine(run));
    return {};
  } catch (const std::bad_alloc&) {
    // std::bad_alloc derives from std::exception, so its handler has to stand first for this text
    // to be used.
    return "out of memory";
  } catch (const std::exception& error) {
    return error.what();
  }
}

void DumpFile(TRun& run) {
  const std::int64_t input_size = run.InStream->Size();
  TUnreadPointBudget unread_points = UnreadPointBudget(input_size);
  // The geometry pointer is null when the run has no export.
  TDecoder d{*run.InStream, *run.OutStream, run.Config, *run.Tables, unread_points, run.Exports.Geometry.get(),
             run.Outputs.Dump};
  WriteHeader(run);
  // Top-level blocks may follow one another in any number and mix. An unknown tag gives no way to
  // find the next block, so reading stops there, yet the run goes on as a success: what was
  // decoded before it is still exported and committed. An empty input yields the header alone.
  while (d.In.Position() < input_size) {
    const std::int32_t tag = ReadLong(d.In);
    if (tag == kTagBOB1) {
      DumpBOB1(d);
    } else if (tag == kTagCUT1) {
      DumpCUT1(d);
    } else {
      WriteUnknownTopLevelTag(d, tag);
      break;
    }
  }
  WriteExports(run);
}

// Call this only after DumpFile has returned: the commits give the files their final names, so
// everything must have been written to them by then.
void FinishOutputs(TRun& run) {
  run.InStream->File().Close();
  if (run.Outputs.Dump) {
    run.OutStream->CommitAside();
  } else {
    run.OutStream->DiscardAside();
  }
  CommitExports(run);
}

void Shutdown(TRun& run) {
  FinishOutputs(run);
  ConsoleErr(LeftOutLine(run));
  run.InStream.reset();
  run.OutStream.reset();
  if (!run.Outputs.Dump) return;  // an export says nothing when all went well
  ConsoleOut("Elapsed time " + ElapsedText(std::chrono::steady_clock::now() - run.StartTime) + "\r\n");
}

std::string ElapsedText(std::chrono::steady_clock::duration elapsed) {
  // Whole days are dropped: 90061 seconds become 3661, shown as "1:01:01". Hours get no leading
  // zero.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(elapsed).count() % 86400;
  std::string text = IntText(seconds / 3600) + ":";
  // Right for 0 to 99 only; the remainders by 60 below keep within that.
  const auto two_digits = [&text](long long v) {
    text.push_back(static_cast<char>('0' + v / 10));
    text.push_back(static_cast<char>('0' + v % 10));
  };
  two_digits(seconds / 60 % 60);
  text.push_back(':');
  two_digits(seconds % 60);
  return text;
}

int TesselRun(const std::vector<std::string>& args, const std::string& exe_path, const std::string& environment_ini,
              TTableWriter* tables) {
  // Declared before run, so that it is destroyed after it: run.Tables may point here.
  TTableWriter own_tables;
  TRun run;
  run.Tables = tables != nullptr ? tables : &own_tables;
  try {
    Startup(run, args, exe_path, environment_ini);
    DumpFile(run);
    Shutdown(run);
    return kExitDumped;
  } catch (const TRunEnded& ended) {
    // Nothing is printed here, because whatever threw has already written its message or summary.
    return ended.ExitCode;
  } catch (const std::bad_alloc&) {
    ReportFailure("out of memory");
  } catch (const std::exception& error) {
    ReportFailure(error.what());
  }
  return kExitFailed;
}

}  // namespace tessel
