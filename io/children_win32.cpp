// tessel: dumps X2 BOB model files as commented text.
// Programs run as children on Windows: each started with its standard
// error on a pipe of its own, which a thread reads until the child closes
// it; the child is then waited for.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "io/process.h"

namespace tessel {

namespace {

constexpr std::size_t kMostErrBytes = 64 * 1024;

// One argument as the C runtime's parser of the command line reads it back:
// quoted where it holds blanks or quotes or is empty, a quote escaped by a
// backslash, and backslashes doubled where a quote follows them.
void AppendQuoted(std::string& line, const std::string& arg) {
  if (!arg.empty() && arg.find_first_of(" \t\n\v\"") == std::string::npos) {
    line += arg;
    return;
  }
  line += '"';
  std::size_t backslashes = 0;
  for (const char c : arg) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
    backslashes = 0;
    line += c;
  }
  line.append(2 * backslashes, '\\');
  line += '"';
}

std::string CommandLine(const std::string& exe, const std::vector<std::string>& args) {
  std::string line;
  AppendQuoted(line, exe);
  for (const std::string& arg : args) {
    line += ' ';
    AppendQuoted(line, arg);
  }
  return line;
}

std::string Reason(const std::string& exe) {
  return "cannot start '" + exe + "': system error " + std::to_string(::GetLastError());
}

// Runs one child to its end.
void RunOne(const std::string& exe, const std::vector<std::string>& args, TChildEnd& end) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read_end = nullptr;
  HANDLE write_end = nullptr;
  if (!::CreatePipe(&read_end, &write_end, &inherit, 0)) {
    end.Err = Reason(exe);
    return;
  }
  ::SetHandleInformation(read_end, HANDLE_FLAG_INHERIT, 0);
  const HANDLE nowhere = ::CreateFileA("NUL", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       &inherit, OPEN_EXISTING, 0, nullptr);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = nowhere;
  startup.hStdOutput = nowhere;
  startup.hStdError = write_end;
  PROCESS_INFORMATION process{};
  std::string line = CommandLine(exe, args);
  const BOOL started = ::CreateProcessA(exe.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr,
                                        &startup, &process);
  if (!started) end.Err = Reason(exe);
  ::CloseHandle(write_end);
  if (nowhere != INVALID_HANDLE_VALUE) ::CloseHandle(nowhere);
  if (started) {
    char chunk[4096];
    DWORD n = 0;
    while (::ReadFile(read_end, chunk, sizeof chunk, &n, nullptr) && n > 0) {
      end.Err.append(chunk, std::min<std::size_t>(n, kMostErrBytes - std::min(kMostErrBytes, end.Err.size())));
    }
    ::WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 0;
    end.ExitCode = ::GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
    ::CloseHandle(process.hThread);
    ::CloseHandle(process.hProcess);
  }
  ::CloseHandle(read_end);
}

}  // namespace

std::vector<TChildEnd> RunChildren(const std::string& exe, const std::vector<std::vector<std::string>>& runs,
                                   unsigned in_flight) {
  std::vector<TChildEnd> ends(runs.size());
  const std::size_t batch = std::max(in_flight, 1u);
  for (std::size_t first = 0; first < runs.size(); first += batch) {
    std::vector<std::thread> threads;
    for (std::size_t i = first; i < std::min(runs.size(), first + batch); ++i) {
      threads.emplace_back([&exe, &runs, &ends, i] { RunOne(exe, runs[i], ends[i]); });
    }
    for (std::thread& thread : threads) thread.join();
  }
  return ends;
}

}  // namespace tessel
