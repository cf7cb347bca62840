// tessel: dumps X2 BOB model files as commented text.
// Process services on POSIX systems.
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <vector>

#include "io/process.h"
#include "io/process_native.h"

namespace tessel {

namespace {
void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;  // nowhere left to tell anyone
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}
}  // namespace

std::string ExecutablePath() {
  std::vector<char> path(4096);
  for (;;) {
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
    if (n < 0) return "tessel";
    if (static_cast<std::size_t>(n) < path.size()) return std::string(path.data(), static_cast<std::size_t>(n));
    path.resize(path.size() * 2);
  }
}

unsigned UsableProcessors() {
#if defined(__linux__)
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(std::max(CPU_COUNT(&set), 1));
#endif
  const long online = ::sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<unsigned>(online) : 1;
}

void PrepareProcess() {
  // A dump that outgrows the file-size limit must fail as a write error
  // with a message, not kill the process silently.
  std::signal(SIGXFSZ, SIG_IGN);
  // A console that went away (a closed pipe) must not end the run: the
  // dump and the exit code do not depend on whether anyone reads the
  // console, and its writes simply fail.
  std::signal(SIGPIPE, SIG_IGN);
}

void NativeConsoleWrite(bool to_error, std::string_view bytes) {
  WriteAll(to_error ? STDERR_FILENO : STDOUT_FILENO, bytes);
}

}  // namespace tessel
