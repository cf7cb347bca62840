// tessel: dumps X2 BOB model files as commented text.

// golden_runner: runs one golden case folder end to end and shows what
// differs. docs/testing.md describes the files of a case.
//
//   golden_runner [--update] [--launcher WORD]... [--exe-name NAME]
//                 [--timeout SECONDS] [--ini-folder DIR]
//                 <case-folder> <tessel> <bobgen>
//
// The case runs in a fresh temporary directory holding a copy of tessel
// (named NAME, by default the name of <tessel>), the case's configuration
// under the executable's base name + ".ini", and input.bob built with
// <bobgen>. The configuration is the case's own tessel.ini, or the shared
// file of DIR that the case's file ini names (by default DIR is golden-ini
// beside the folder of the cases).
// Each --launcher word goes before the executable on the command line (say
// "--launcher wine64 --exe-name tessel.exe"). --update, or the environment
// variable TESSEL_GOLDEN_UPDATE=1, writes the actual outputs into the case
// folder instead of failing on them.
//
// Exit codes: 0 the case passed (or was updated), 1 it failed, 2 usage.

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "golden_case_ini.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// A case that cannot be run as it stands, or a tool that cannot be started.
class TSetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// ---- Files -----------------------------------------------------------------

std::optional<std::string> ReadFileIfAny(const fs::path& path) {
  if (!fs::is_regular_file(path)) return std::nullopt;
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TSetupError("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw TSetupError("cannot write " + path.string());
}

std::string Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

// ---- Showing bytes ---------------------------------------------------------

// UTF-8 of the Windows-1251 bytes 0x80..0xBF; 0 where a byte is better shown
// as an escape (unassigned, no-break space, soft hyphen).
constexpr char16_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, 0x20AC, 0x2030, 0x0409, 0x2039, 0x040A,
    0x040C, 0x040B, 0x040F, 0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0,      0x2122,
    0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, 0,      0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6,
    0x00A7, 0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0,      0x00AE, 0x0407, 0x00B0, 0x00B1, 0x0406, 0x0456,
    0x0491, 0x00B5, 0x00B6, 0x00B7, 0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457};

void AppendUtf8(std::string& out, char16_t c) {
  if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
  }
  out += static_cast<char>(0x80 | (c & 0x3F));
}

void AppendEscape(std::string& out, unsigned char b) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  out += "\\x";
  out += kDigits[b >> 4];
  out += kDigits[b & 15];
}

// One line for the terminal: Windows-1251 decoded to UTF-8, CR as \r, tab as
// \t, other control and unassigned bytes as \xHH.
std::string Displayed(std::string_view line) {
  std::string out;
  for (const char ch : line) {
    const auto b = static_cast<unsigned char>(ch);
    if (b == '\r') {
      out += "\\r";
    } else if (b == '\t') {
      out += "\\t";
    } else if (b < 0x20 || b == 0x7F) {
      AppendEscape(out, b);
    } else if (b < 0x80) {
      out += ch;
    } else if (b >= 0xC0) {
      AppendUtf8(out, static_cast<char16_t>(0x0410 + (b - 0xC0)));
    } else if (kCp1251High[b - 0x80] != 0) {
      AppendUtf8(out, kCp1251High[b - 0x80]);
    } else {
      AppendEscape(out, b);
    }
  }
  return out;
}

// The lines of a text, each without its LF; a last line that has no LF is
// marked so, since that difference is otherwise invisible.
std::vector<std::string> DisplayedLines(std::string_view text) {
  std::vector<std::string> lines;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      lines.push_back(Displayed(text) + "    [no line end]");
      break;
    }
    lines.push_back(Displayed(text.substr(0, lf)));
    text.remove_prefix(lf + 1);
  }
  return lines;
}

std::size_t FirstDifferentByte(std::string_view a, std::string_view b) {
  return static_cast<std::size_t>(std::mismatch(a.begin(), a.begin() + std::min(a.size(), b.size()), b.begin()).first -
                                  a.begin());
}

std::string NumberedLine(char mark, std::size_t index, const std::vector<std::string>& lines) {
  std::string number = std::to_string(index + 1);
  number.insert(0, number.size() < 5 ? 5 - number.size() : 0, ' ');
  if (index >= lines.size()) return std::string("    ") + mark + number + " | [end of text]\n";
  return std::string("    ") + mark + number + " | " + lines[index] + "\n";
}

// The region around the first differing line: two lines before it, then
// the next four lines of both sides, expected (-) above actual (+).
std::string Diff(std::string_view expected, std::string_view actual) {
  constexpr std::size_t kBefore = 2;
  constexpr std::size_t kAfter = 4;
  const std::vector<std::string> want = DisplayedLines(expected);
  const std::vector<std::string> got = DisplayedLines(actual);
  std::size_t first = 0;
  while (first < want.size() && first < got.size() && want[first] == got[first]) ++first;
  std::string out = "  first difference at line " + std::to_string(first + 1) + ", byte " +
                    std::to_string(FirstDifferentByte(expected, actual)) + " (expected " +
                    std::to_string(expected.size()) + " bytes, got " + std::to_string(actual.size()) + ")\n";
  for (std::size_t i = first > kBefore ? first - kBefore : 0; i < first; ++i) out += NumberedLine(' ', i, want);
  for (std::size_t i = first; i < first + kAfter && (i < want.size() || i < got.size()); ++i) {
    if (i < want.size() && i < got.size() && want[i] == got[i]) {
      out += NumberedLine(' ', i, want);
    } else {
      out += NumberedLine('-', i, want) + NumberedLine('+', i, got);
    }
  }
  return out;
}

// The first lines of a text that has nothing to be compared with.
std::string Preview(std::string_view text) {
  constexpr std::size_t kLines = 6;
  const std::vector<std::string> lines = DisplayedLines(text);
  std::string out = "  " + std::to_string(text.size()) + " bytes\n";
  for (std::size_t i = 0; i < lines.size() && i < kLines; ++i) out += NumberedLine(' ', i, lines);
  if (lines.size() > kLines) out += "    ...\n";
  return out;
}

// ---- The case --------------------------------------------------------------

constexpr std::string_view kCaseFiles[] = {"input.txt",       "tessel.ini",      "ini",
                                           "args",            "dump_name",       "existing.dmp",
                                           "expected.dmp",    "expected.stdout", "expected.stderr",
                                           "expected.code"};

struct TCase {
  fs::path dir;
  bool has_input = false;
  std::optional<std::string> ini;
  std::vector<std::string> args{"input.bob"};
  std::string dump_name = "input.dmp";
  std::optional<std::string> existing_dump;
  std::optional<std::string> expected_dump;
  std::optional<std::string> expected_stdout;
  std::optional<std::string> expected_stderr;
  int expected_code = 0;
};

// A misspelt file name would silently drop a check, so only known files may
// stand in a case folder.
void CheckCaseFiles(const fs::path& dir) {
  if (!fs::is_directory(dir)) throw TSetupError("no case folder " + dir.string());
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (std::find(std::begin(kCaseFiles), std::end(kCaseFiles), name) != std::end(kCaseFiles)) continue;
    std::string known;
    for (const std::string_view file : kCaseFiles) {
      known += ' ';
      known += file;
    }
    throw TSetupError("unknown file " + name + " in case folder " + dir.string() + "; known:" + known);
  }
}

// One argument per line (a CR before the LF is dropped); an empty file
// gives no arguments, an empty line an empty argument.
std::vector<std::string> ParseArgs(std::string_view text) {
  std::vector<std::string> args;
  while (!text.empty()) {
    const std::size_t lf = text.find('\n');
    std::string_view line = text.substr(0, lf);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    args.emplace_back(line);
    text.remove_prefix(lf == std::string_view::npos ? text.size() : lf + 1);
  }
  return args;
}

int ParseCode(const std::string& text) {
  try {
    std::size_t used = 0;
    const int code = std::stoi(text, &used);
    if (used == text.size()) return code;
  } catch (const std::logic_error&) {
  }
  throw TSetupError("expected.code holds '" + text + "', not a number");
}

TCase LoadCase(const fs::path& dir, const fs::path& ini_folder) {
  CheckCaseFiles(dir);
  TCase c;
  c.dir = dir;
  c.has_input = fs::is_regular_file(dir / "input.txt");
  c.ini = golden::CaseIni(dir, ini_folder);
  if (const auto args = ReadFileIfAny(dir / "args")) c.args = ParseArgs(*args);
  if (const auto name = ReadFileIfAny(dir / "dump_name")) c.dump_name = Trimmed(*name);
  c.existing_dump = ReadFileIfAny(dir / "existing.dmp");
  c.expected_dump = ReadFileIfAny(dir / "expected.dmp");
  c.expected_stdout = ReadFileIfAny(dir / "expected.stdout");
  if (const auto err = ReadFileIfAny(dir / "expected.stderr")) c.expected_stderr = Trimmed(*err);
  if (const auto code = ReadFileIfAny(dir / "expected.code")) c.expected_code = ParseCode(Trimmed(*code));
  if (c.dump_name.empty() || c.dump_name.find('/') != std::string::npos) {
    throw TSetupError("dump_name must be a plain file name");
  }
  return c;
}

// ---- Running a program -----------------------------------------------------

struct TProcessResult {
  bool exited = false;     // ended by itself, with an exit code
  bool timed_out = false;  // killed by the runner
  int status = 0;          // the exit code, or the signal that ended it
  std::string out;
  std::string err;
};

std::string Describe(const TProcessResult& r) {
  if (r.timed_out) return "killed at the time limit";
  if (!r.exited) return "ended by signal " + std::to_string(r.status) + " (" + strsignal(r.status) + ")";
  return "exit code " + std::to_string(r.status);
}

// In the child: standard input from /dev/null, output into the capture
// files, its own process group (so that a time-out kills a launcher's
// children too), the C locale (the console's Russian texts then come as
// Windows-1251 bytes, whatever the locale of the one who runs the tests),
// then the program.
[[noreturn]] void ExecChild(const std::vector<char*>& argv, const fs::path& cwd, const fs::path& out,
                            const fs::path& err) {
  setpgid(0, 0);
  const int in_fd = open("/dev/null", O_RDONLY);
  const int out_fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err_fd = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in_fd < 0 || out_fd < 0 || err_fd < 0 || dup2(in_fd, 0) < 0 || dup2(out_fd, 1) < 0 || dup2(err_fd, 2) < 0 ||
      chdir(cwd.c_str()) != 0 || setenv("LC_ALL", "C", 1) != 0) {
    _exit(126);
  }
  execvp(argv[0], argv.data());
  const std::string message = std::string("cannot start ") + argv[0] + ": " + std::strerror(errno) + "\n";
  if (write(2, message.data(), message.size()) < 0) _exit(127);
  _exit(127);
}

// Waits for the child; past the deadline its process group is killed.
int WaitForChild(pid_t pid, int timeout_seconds, bool& timed_out) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeout_seconds);
  int status = 0;
  while (true) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) return status;
    if (done < 0 && errno != EINTR) throw TSetupError(std::string("waitpid: ") + std::strerror(errno));
    if (std::chrono::steady_clock::now() >= deadline) {
      timed_out = true;
      kill(-pid, SIGKILL);
      kill(pid, SIGKILL);
      while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      return status;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

// Runs argv in cwd; standard output and error are captured in
// capture.stdout and capture.stderr.
TProcessResult RunProcess(std::vector<std::string> args, const fs::path& cwd, const fs::path& capture,
                          int timeout_seconds) {
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  const fs::path out = capture.string() + ".stdout";
  const fs::path err = capture.string() + ".stderr";
  const pid_t pid = fork();
  if (pid < 0) throw TSetupError(std::string("fork: ") + std::strerror(errno));
  if (pid == 0) ExecChild(argv, cwd, out, err);
  setpgid(pid, pid);
  TProcessResult result;
  const int status = WaitForChild(pid, timeout_seconds, result.timed_out);
  result.exited = WIFEXITED(status);
  result.status = result.exited ? WEXITSTATUS(status) : WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  result.out = ReadFileIfAny(out).value_or("");
  result.err = ReadFileIfAny(err).value_or("");
  return result;
}

// ---- The workspace ---------------------------------------------------------

struct TOptions {
  bool update = false;
  std::vector<std::string> launcher;
  std::string exe_name;
  int timeout_seconds = 60;
  fs::path case_dir;
  fs::path ini_folder;
  fs::path tessel;
  fs::path bobgen;
};

struct TWorkspace {
  fs::path root;     // the temporary directory, kept when the case fails
  fs::path run_dir;  // where tessel runs: only the files the runner put there
  fs::path exe;      // the copy of tessel
  std::map<std::string, std::string> placed;  // every other file put there, with its bytes
};

fs::path MakeTempRoot(const fs::path& case_dir) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = (tmp != nullptr && *tmp != '\0' ? fs::path(tmp) : fs::temp_directory_path()).string();
  pattern += "/tessel-golden-" + case_dir.filename().string() + "-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) throw TSetupError("mkdtemp " + pattern + ": " + std::strerror(errno));
  return pattern;
}

// The executable's name with its extension replaced by ".ini", the way
// tessel finds its configuration.
std::string IniNameFor(const std::string& exe_name) {
  const std::size_t dot = exe_name.rfind('.');
  return (dot == std::string::npos ? exe_name : exe_name.substr(0, dot)) + ".ini";
}

void Place(TWorkspace& work, const std::string& name, const std::string& bytes) {
  WriteFile(work.run_dir / name, bytes);
  work.placed[name] = bytes;
}

void PlaceExecutable(TWorkspace& work, const TOptions& options) {
  if (!fs::is_regular_file(options.tessel)) throw TSetupError("no tessel executable at " + options.tessel.string());
  work.exe = work.run_dir / options.exe_name;
  fs::copy_file(options.tessel, work.exe);
  fs::permissions(work.exe, fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
}

void BuildInput(TWorkspace& work, const TCase& c, const TOptions& options) {
  const fs::path bob = work.run_dir / "input.bob";
  const TProcessResult built = RunProcess({options.bobgen.string(), (c.dir / "input.txt").string(), bob.string()},
                                          work.root, work.root / "bobgen", options.timeout_seconds);
  if (!built.exited || built.status != 0) {
    throw TSetupError("bobgen failed on input.txt (" + Describe(built) + "):\n" + built.err);
  }
  const std::optional<std::string> bytes = ReadFileIfAny(bob);
  if (!bytes) throw TSetupError("bobgen wrote no input.bob");
  work.placed["input.bob"] = *bytes;
}

TWorkspace MakeWorkspace(const TCase& c) {
  TWorkspace work;
  work.root = MakeTempRoot(c.dir);
  work.run_dir = work.root / "run";
  fs::create_directory(work.run_dir);
  return work;
}

void FillWorkspace(TWorkspace& work, const TCase& c, const TOptions& options) {
  PlaceExecutable(work, options);
  if (c.ini) Place(work, IniNameFor(options.exe_name), *c.ini);
  if (c.has_input) BuildInput(work, c, options);
  if (c.existing_dump) Place(work, c.dump_name, *c.existing_dump);
}

// ---- Checking the outcome --------------------------------------------------

struct TActual {
  TProcessResult process;
  std::string stdout_masked;
  std::optional<std::string> dump;
};

// The elapsed time differs from run to run: the text after each "Elapsed
// time " up to the CR LF becomes H:MM:SS.
std::string MaskElapsed(std::string text) {
  constexpr std::string_view kMarker = "Elapsed time ";
  constexpr std::string_view kMask = "H:MM:SS";
  for (std::size_t at = text.find(kMarker); at != std::string::npos; at = text.find(kMarker, at)) {
    at += kMarker.size();
    const std::size_t end = std::min(text.find("\r\n", at), text.size());
    text.replace(at, end - at, kMask);
    at += kMask.size();
  }
  return text;
}

TActual RunTessel(const TWorkspace& work, const TCase& c, const TOptions& options) {
  std::vector<std::string> args = options.launcher;
  args.push_back(work.exe.string());
  args.insert(args.end(), c.args.begin(), c.args.end());
  TActual actual;
  actual.process = RunProcess(args, work.run_dir, work.root / "tessel", options.timeout_seconds);
  actual.stdout_masked = MaskElapsed(actual.process.out);
  actual.dump = ReadFileIfAny(work.run_dir / c.dump_name);
  return actual;
}

using TFailures = std::vector<std::string>;

void CheckExit(const TCase& c, const TActual& actual, TFailures& failures) {
  const TProcessResult& p = actual.process;
  if (p.exited && !p.timed_out && p.status == c.expected_code) return;
  failures.push_back("tessel: " + Describe(p) + ", expected exit code " + std::to_string(c.expected_code));
}

void CheckStdout(const TCase& c, const TActual& actual, TFailures& failures) {
  if (!c.expected_stdout || *c.expected_stdout == actual.stdout_masked) return;
  failures.push_back("standard output differs from expected.stdout\n" + Diff(*c.expected_stdout, actual.stdout_masked));
}

void CheckStderr(const TCase& c, const TActual& actual, TFailures& failures) {
  if (!c.expected_stderr || actual.process.err.find(*c.expected_stderr) != std::string::npos) return;
  failures.push_back("standard error does not contain expected.stderr: \"" + Displayed(*c.expected_stderr) + "\"");
}

void CheckDump(const TCase& c, const TActual& actual, TFailures& failures) {
  if (!c.expected_dump) return;  // CheckRunDirectory sees any dump written
  if (!actual.dump) {
    failures.push_back("no dump " + c.dump_name + " was written, expected.dmp expects one");
  } else if (*actual.dump != *c.expected_dump) {
    failures.push_back("dump " + c.dump_name + " differs from expected.dmp\n" + Diff(*c.expected_dump, *actual.dump));
  }
}

// The run directory must hold what the runner put there, unchanged, plus
// the dump when one is expected; the input in particular must be untouched.
void CheckRunDirectory(const TWorkspace& work, const std::optional<std::string>& replaced, TFailures& failures) {
  for (const fs::directory_entry& entry : fs::directory_iterator(work.run_dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.path() == work.exe || name == replaced || work.placed.count(name) != 0) continue;
    const std::string bytes = ReadFileIfAny(entry.path()).value_or("");
    failures.push_back("tessel left the unexpected file " + name + "\n" + Preview(bytes));
  }
  for (const auto& [name, bytes] : work.placed) {
    if (name == replaced) continue;
    const std::optional<std::string> now = ReadFileIfAny(work.run_dir / name);
    if (!now) {
      failures.push_back(name + " is gone after the run");
    } else if (*now != bytes) {
      failures.push_back(name + " was changed by the run\n" + Diff(bytes, *now));
    }
  }
}

TFailures Check(const TWorkspace& work, const TCase& c, const TActual& actual) {
  TFailures failures;
  CheckExit(c, actual, failures);
  CheckStdout(c, actual, failures);
  CheckStderr(c, actual, failures);
  CheckDump(c, actual, failures);
  const std::optional<std::string> replaced = c.expected_dump ? std::optional(c.dump_name) : std::nullopt;
  CheckRunDirectory(work, replaced, failures);
  return failures;
}

// ---- Updating the case -----------------------------------------------------

void UpdateFile(const fs::path& path, const std::optional<std::string>& bytes, std::vector<std::string>& updated) {
  if (ReadFileIfAny(path) == bytes) return;
  if (bytes) {
    WriteFile(path, *bytes);
  } else {
    fs::remove(path);
  }
  updated.push_back(path.filename().string());
}

// Writes what tessel did into the case: the dump (or removes expected.dmp
// when none was written), the masked standard output where the case checks
// it, and the exit code where it is not 0 or the case names one already.
std::vector<std::string> UpdateCase(const TCase& c, const TActual& actual) {
  std::vector<std::string> updated;
  UpdateFile(c.dir / "expected.dmp", actual.dump, updated);
  if (c.expected_stdout) UpdateFile(c.dir / "expected.stdout", actual.stdout_masked, updated);
  const fs::path code_file = c.dir / "expected.code";
  if (actual.process.exited && (actual.process.status != 0 || fs::exists(code_file))) {
    UpdateFile(code_file, std::to_string(actual.process.status) + "\n", updated);
  }
  return updated;
}

// The checks that --update cannot settle: the process must have ended by
// itself, the expected standard error must be there, and the directory
// must be as the runner left it (the dump aside).
TFailures CheckForUpdate(const TWorkspace& work, const TCase& c, const TActual& actual) {
  TFailures failures;
  if (!actual.process.exited || actual.process.timed_out) failures.push_back("tessel " + Describe(actual.process));
  CheckStderr(c, actual, failures);
  CheckRunDirectory(work, c.dump_name, failures);
  return failures;
}

// ---- The run of one case ---------------------------------------------------

void PrintOutputs(const TActual& actual) {
  if (!actual.process.out.empty()) {
    std::cout << "--- standard output of tessel:\n";
    for (const std::string& line : DisplayedLines(actual.process.out)) std::cout << "    " << line << "\n";
  }
  if (!actual.process.err.empty()) std::cout << "--- standard error of tessel:\n" << actual.process.err << "\n";
}

std::string CaseTitle(const TCase& c) { return "golden/" + c.dir.filename().string(); }

int Report(const TWorkspace& work, const TCase& c, const TActual& actual, const TFailures& failures) {
  if (failures.empty()) {
    std::error_code ignored;
    fs::remove_all(work.root, ignored);
    std::cout << CaseTitle(c) << ": passed\n";
    return 0;
  }
  std::cout << CaseTitle(c) << ": FAILED\n";
  for (const std::string& failure : failures) std::cout << "* " << failure << "\n";
  PrintOutputs(actual);
  std::cout << "kept the run directory: " << work.run_dir.string() << "\n";
  return 1;
}

int RunCase(const TOptions& options) {
  const TCase c = LoadCase(options.case_dir, options.ini_folder);
  TWorkspace work = MakeWorkspace(c);
  try {
    FillWorkspace(work, c, options);
  } catch (const std::exception& error) {
    std::cout << CaseTitle(c) << ": cannot run the case: " << error.what() << "\n"
              << "kept the run directory: " << work.run_dir.string() << "\n";
    return 1;
  }
  const TActual actual = RunTessel(work, c, options);
  if (!options.update) return Report(work, c, actual, Check(work, c, actual));
  const TFailures failures = CheckForUpdate(work, c, actual);
  if (failures.empty()) {
    for (const std::string& file : UpdateCase(c, actual)) std::cout << "updated " << (c.dir / file).string() << "\n";
  }
  return Report(work, c, actual, failures);
}

// ---- Command line ----------------------------------------------------------

[[noreturn]] void Usage(const std::string& problem) {
  std::cerr << "golden_runner: " << problem << "\n"
            << "usage: golden_runner [--update] [--launcher WORD]... [--exe-name NAME] [--timeout SECONDS]\n"
            << "                     [--ini-folder DIR] <case-folder> <tessel> <bobgen>\n";
  std::exit(2);
}

bool UpdateRequestedByEnvironment() {
  const char* value = std::getenv("TESSEL_GOLDEN_UPDATE");
  return value != nullptr && *value != '\0' && std::string_view(value) != "0";
}

int ParseTimeout(const std::string& text) {
  try {
    const int seconds = std::stoi(text);
    if (seconds > 0) return seconds;
  } catch (const std::logic_error&) {
  }
  Usage("--timeout needs a positive number of seconds");
}

TOptions ParseOptions(int argc, char** argv) {
  TOptions options;
  options.update = UpdateRequestedByEnvironment();
  std::vector<std::string> positional;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--update") {
      options.update = true;
    } else if (arg == "--launcher" && has_value) {
      options.launcher.push_back(argv[++i]);
    } else if (arg == "--exe-name" && has_value) {
      options.exe_name = argv[++i];
    } else if (arg == "--timeout" && has_value) {
      options.timeout_seconds = ParseTimeout(argv[++i]);
    } else if (arg == "--ini-folder" && has_value) {
      options.ini_folder = fs::absolute(argv[++i]);
    } else if (arg.starts_with("--")) {
      Usage("unknown option or missing value: " + arg);
    } else {
      positional.push_back(arg);
    }
  }
  if (positional.size() != 3) Usage("needs the case folder, the tessel executable and bobgen");
  options.case_dir = fs::absolute(positional[0]).lexically_normal();
  if (options.case_dir.filename().empty()) options.case_dir = options.case_dir.parent_path();
  options.tessel = fs::absolute(positional[1]);
  options.bobgen = fs::absolute(positional[2]);
  if (options.exe_name.empty()) options.exe_name = options.tessel.filename().string();
  if (options.ini_folder.empty()) options.ini_folder = golden::SharedIniFolder(options.case_dir);
  return options;
}

}  // namespace
}  // namespace tessel

int main(int argc, char** argv) {
  const tessel::TOptions options = tessel::ParseOptions(argc, argv);
  try {
    return tessel::RunCase(options);
  } catch (const std::exception& error) {
    std::cout << "golden/" << options.case_dir.filename().string() << ": cannot run the case: " << error.what() << "\n";
    return 1;
  }
}
