// tessel: dumps X2 BOB model files as commented text.
// Programs run as children on POSIX systems: spawned with their standard
// error on a pipe each, read as they run, waited for as their pipes close.
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "io/process.h"

extern char** environ;

namespace tessel {

namespace {

constexpr std::size_t kMostErrBytes = 64 * 1024;

struct TRunning {
  std::size_t run = 0;  // the index of its argument list
  pid_t pid = -1;
  int err = -1;  // the reading end of its standard error
};

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Starts one child with its standard error on a new pipe; false, with the
// reason in end, where that fails.
bool Start(const std::string& exe, const std::vector<std::string>& args, TRunning& child, TChildEnd& end) {
  int fds[2];
  if (::pipe2(fds, O_CLOEXEC) != 0) {
    end.Err = std::string("cannot start '") + exe + "': " + std::strerror(errno);
    return false;
  }
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(exe.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  const int failed = ::posix_spawn(&child.pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(fds[1]);
  if (failed != 0) {
    ::close(fds[0]);
    end.Err = std::string("cannot start '") + exe + "': " + std::strerror(failed);
    return false;
  }
  child.err = fds[0];
  return true;
}

// Reads what the child wrote; true once its pipe is closed.
bool ReadErr(TRunning& child, TChildEnd& end) {
  char chunk[4096];
  const ssize_t n = ::read(child.err, chunk, sizeof chunk);
  if (n < 0 && (errno == EINTR || errno == EAGAIN)) return false;
  if (n <= 0) return true;
  const std::size_t keep = std::min(static_cast<std::size_t>(n), kMostErrBytes - std::min(kMostErrBytes, end.Err.size()));
  end.Err.append(chunk, keep);
  return false;
}

void Finish(TRunning& child, TChildEnd& end) {
  ::close(child.err);
  int status = 0;
  while (::waitpid(child.pid, &status, 0) < 0 && errno == EINTR) {
  }
  end.ExitCode = ExitCodeOf(status);
}

// Waits until a running child's pipe has something, and handles it;
// removes the children that ended.
void Step(std::vector<TRunning>& running, std::vector<TChildEnd>& ends) {
  std::vector<pollfd> polls;
  for (const TRunning& child : running) polls.push_back({child.err, POLLIN, 0});
  if (::poll(polls.data(), polls.size(), -1) < 0) return;  // interrupted: ask again
  for (std::size_t i = running.size(); i-- > 0;) {
    if (polls[i].revents == 0) continue;
    if (!ReadErr(running[i], ends[running[i].run])) continue;
    Finish(running[i], ends[running[i].run]);
    running.erase(running.begin() + static_cast<std::ptrdiff_t>(i));
  }
}

}  // namespace

std::vector<TChildEnd> RunChildren(const std::string& exe, const std::vector<std::vector<std::string>>& runs,
                                   unsigned in_flight) {
  std::vector<TChildEnd> ends(runs.size());
  std::vector<TRunning> running;
  std::size_t next = 0;
  while (next < runs.size() || !running.empty()) {
    while (next < runs.size() && running.size() < std::max(in_flight, 1u)) {
      TRunning child;
      child.run = next;
      if (Start(exe, runs[next], child, ends[next])) running.push_back(child);
      ++next;
    }
    if (!running.empty()) Step(running, ends);
  }
  return ends;
}

}  // namespace tessel
