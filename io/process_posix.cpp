// tessel: dumps X2 BOB model files as commented text.
// Process services on POSIX systems.
#include <sched.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#include <pthread.h>
#endif
#if defined(__linux__)
#include <sys/mman.h>
#endif

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "io/process.h"
#include "io/process_native.h"

namespace tessel {

namespace {

// The stack of every thread the run starts after PrepareProcess (the
// workers, the thread of a large merge). Their deepest call, a piece's job
// writing rows or frames through a TDumpWriter with its 1 KiB room aside,
// or a shard of a merge, takes a few KiB; the rest is room to spare, also
// for the larger frames of a sanitizer build. The system's default, 8 MiB
// a thread, made the address space grow with the cores.
constexpr std::size_t kThreadStackBytes = 256 * 1024;
// The threads share one heap: by default a thread that meets a busy one
// makes another, up to eight per core, each taking 64 MiB of address space
// (128 MiB while it is made), for memory the workers hardly ask for: their
// pieces' memory is kept from piece to piece.
constexpr int kMallocArenas = 1;

// Address space that does not grow with the number of threads.
void LimitThreadMemory() {
#if defined(__GLIBC__)
  ::mallopt(M_ARENA_MAX, kMallocArenas);
  pthread_attr_t attributes;
  if (::pthread_attr_init(&attributes) != 0) return;
  if (::pthread_attr_setstacksize(&attributes, kThreadStackBytes) == 0) ::pthread_setattr_default_np(&attributes);
  ::pthread_attr_destroy(&attributes);
#endif
}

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

void AdviseLargePages(void* p, std::size_t bytes) noexcept {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kLargePage = 2 * 1024 * 1024;
  const auto at = reinterpret_cast<std::uintptr_t>(p);
  const std::uintptr_t begin = (at + kLargePage - 1) & ~(kLargePage - 1);
  const std::uintptr_t end = (at + bytes) & ~(kLargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
#else
  (void)p;
  (void)bytes;
#endif
}

void PrepareProcess() {
  // A dump that outgrows the file-size limit must fail as a write error
  // with a message, not kill the process silently.
  std::signal(SIGXFSZ, SIG_IGN);
  // A console that went away (a closed pipe) must not end the run: the
  // dump and the exit code do not depend on whether anyone reads the
  // console, and its writes simply fail.
  std::signal(SIGPIPE, SIG_IGN);
  LimitThreadMemory();
}

void NativeConsoleWrite(bool to_error, std::string_view bytes) {
  WriteAll(to_error ? STDERR_FILENO : STDOUT_FILENO, bytes);
}

bool ConsoleIsUtf8() {
  for (const char* variable : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(variable);
    if (value == nullptr || *value == '\0') continue;
    std::string name(value);
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return name.find("utf-8") != std::string::npos || name.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace tessel
