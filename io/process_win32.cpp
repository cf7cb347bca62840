// tessel: dumps X2 BOB model files as commented text.
// Process services on Windows.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <string>
#include <vector>

#include "io/process.h"
#include "io/process_native.h"

// The arguments reach the program as the command line gives them: a name
// with wildcards is a name, not a pattern for the runtime to expand.
extern "C" {
int _dowildcard = 0;
}

namespace tessel {

std::string ExecutablePath() {
  std::vector<char> path(MAX_PATH);
  for (;;) {
    const DWORD n = ::GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return "tessel.exe";
    if (n < path.size()) return std::string(path.data(), n);
    path.resize(path.size() * 2);  // the name was cut short
  }
}

unsigned UsableProcessors() {
  DWORD_PTR process_mask = 0;
  DWORD_PTR system_mask = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process_mask, &system_mask) && process_mask != 0) {
    unsigned count = 0;
    for (; process_mask != 0; process_mask &= process_mask - 1) ++count;
    return count;
  }
  SYSTEM_INFO info;
  ::GetSystemInfo(&info);
  return info.dwNumberOfProcessors > 0 ? static_cast<unsigned>(info.dwNumberOfProcessors) : 1;
}

// Large pages on Windows need a privilege that a user's program lacks: the
// system's pages as they are.
void AdviseLargePages(void* p, std::size_t bytes) noexcept {
  (void)p;
  (void)bytes;
}

void PrepareProcess() {
  // A file test on an empty removable drive must answer "no such file", not
  // wait for someone to close a message box.
  ::SetErrorMode(SEM_FAILCRITICALERRORS);
}

namespace {

// A console is given the bytes as text of the system's code page, which it
// shows whatever its own code page is; false where that fails.
bool WriteConsoleText(HANDLE handle, std::string_view bytes) {
  DWORD mode = 0;
  if (bytes.empty() || !::GetConsoleMode(handle, &mode)) return false;
  const int length = static_cast<int>(bytes.size());
  const int wide = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, nullptr, 0);
  if (wide <= 0) return false;
  std::wstring text(static_cast<std::size_t>(wide), L'\0');
  ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), length, text.data(), wide);
  DWORD written = 0;
  return ::WriteConsoleW(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0;
}

}  // namespace

void NativeConsoleWrite(bool to_error, std::string_view bytes) {
  const HANDLE handle = ::GetStdHandle(to_error ? STD_ERROR_HANDLE : STD_OUTPUT_HANDLE);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return;
  if (WriteConsoleText(handle, bytes)) return;
  // Redirected: WriteFile passes the bytes as they are, no code page, no
  // line ends.
  while (!bytes.empty()) {
    DWORD n = 0;
    if (!::WriteFile(handle, bytes.data(), static_cast<DWORD>(bytes.size()), &n, nullptr) || n == 0) return;
    bytes.remove_prefix(n);
  }
}

bool ConsoleIsUtf8() { return false; }

}  // namespace tessel
