// tessel: dumps X2 BOB model files as commented text.
// The file layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include "io/file_api.h"
#include "io/temporary_guard.h"

namespace tessel {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name, TIoFault fault = TIoFault::Other) {
  throw IoError(std::string(what) + " '" + name + "': " + std::strerror(errno), fault);
}

// Closes a descriptor that is being given up and fails with the reason
// that made us give it up.
[[noreturn]] void CloseAndFail(int fd, const char* what, const std::string& name) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
  Fail(what, name);
}

// Removes the files being written aside and ends the process as the
// signal would have ended it.
void RemoveAsideAndEnd(int signal_number) {
  TTemporaryGuard::RemoveAll([](const char* name) { ::unlink(name); });
  ::signal(signal_number, SIG_DFL);
  ::raise(signal_number);
}

// Once, and only for the signals not ignored (a run under nohup stays so).
void InstallInterruptHandlers() {
  static const bool installed = [] {
    for (const int signal_number : {SIGINT, SIGTERM, SIGHUP}) {
      struct sigaction old {};
      if (::sigaction(signal_number, nullptr, &old) != 0 || old.sa_handler == SIG_IGN) continue;
      struct sigaction action {};
      action.sa_handler = RemoveAsideAndEnd;
      sigemptyset(&action.sa_mask);
      ::sigaction(signal_number, &action, nullptr);
    }
    return true;
  }();
  (void)installed;
}

// The folder part of a path, with its separator ("" for a bare name).
std::string_view FolderOf(std::string_view name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string_view::npos ? std::string_view() : name.substr(0, slash + 1);
}

// POSIX has no share modes. The one that matters is emulated: a file this
// process holds open for reading without write sharing may not be created
// or truncated through any of its names (its own, a hard or symbolic link).
class TPosixFileApi final : public TFileApi {
 public:
  TFileHandle OpenExisting(const std::string& name, bool read_write) override {
    // Without O_NONBLOCK, opening a FIFO would wait for a writer for ever.
    const int flags = (read_write ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    const int fd = ::open(name.c_str(), flags);
    if (fd < 0) {
      const TIoFault fault = errno == ENOENT || errno == ENOTDIR ? TIoFault::NotFound : TIoFault::Other;
      Fail("cannot open", name, fault);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) CloseAndFail(fd, "cannot open", name);
    if (!S_ISREG(st.st_mode)) {
      ::close(fd);
      if (S_ISDIR(st.st_mode)) throw IoError("cannot open '" + name + "': Is a directory", TIoFault::NotFound);
      throw IoError("cannot open '" + name + "': not a regular file", TIoFault::NotRegular);
    }
    if (::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) CloseAndFail(fd, "cannot open", name);
    Remember(fd, st, name, !read_write);
    return fd;
  }

  TFileHandle CreateOrTruncate(const std::string& name) override {
    // Opened without O_TRUNC so that nothing is lost before the check.
    const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) Fail("cannot create", name);
    struct stat st {};
    if (::fstat(fd, &st) != 0) CloseAndFail(fd, "cannot create", name);
    if (HeldWithoutWriteSharing(Identity(st))) {
      ::close(fd);
      RefuseInput(name);
    }
    if (::ftruncate(fd, 0) != 0) CloseAndFail(fd, "cannot truncate", name);
    Remember(fd, st, name);
    return fd;
  }

  TFileHandle CreateTemporary(const std::string& final_name, std::string& temp_name) override {
    CheckReplaceable(final_name);
    InstallInterruptHandlers();
    for (int attempt = 0;; ++attempt) {
      temp_name = TemporaryName(final_name, attempt);
      const bool guarded = TTemporaryGuard::Guard(temp_name);
      // O_EXCL: a new file, never one that stood there, nor a link's target.
      const int fd = ::open(temp_name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd >= 0) {
        struct stat st {};
        if (::fstat(fd, &st) != 0) {
          const int saved = errno;
          ::close(fd);
          RemoveFile(temp_name);
          errno = saved;
          Fail("cannot create", final_name);
        }
        Remember(fd, st, final_name);
        return fd;
      }
      const int saved = errno;
      if (guarded) TTemporaryGuard::Release(temp_name);
      errno = saved;
      if (errno != EEXIST || attempt == 99) Fail("cannot create", final_name);
    }
  }

  void ReplaceFile(const std::string& temp_name, const std::string& name) override {
    if (::rename(temp_name.c_str(), name.c_str()) != 0) {
      const int saved = errno;
      RemoveFile(temp_name);
      errno = saved;
      Fail("cannot create", name);
    }
    TTemporaryGuard::Release(temp_name);
  }

  void RemoveFile(const std::string& name) noexcept override {
    ::unlink(name.c_str());
    TTemporaryGuard::Release(name);
  }

  void SeekTo(TFileHandle handle, std::int64_t pos) override {
    if (::lseek(Fd(handle), static_cast<off_t>(pos), SEEK_SET) < 0) Fail("cannot position in", NameOf(handle));
  }

  std::int32_t ReadBytesAt(TFileHandle handle, std::int64_t pos, void* buf, std::int32_t count) override {
    auto* out = static_cast<char*>(buf);
    std::int32_t got = 0;
    while (got < count) {
      const ssize_t n = ::pread(Fd(handle), out + got, static_cast<std::size_t>(count - got), pos + got);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) Fail("cannot read", NameOf(handle));
      if (n == 0) break;
      got += static_cast<std::int32_t>(n);
    }
    return got;
  }

  void WriteBytes(TFileHandle handle, const void* buf, std::int32_t count) override {
    const auto* in = static_cast<const char*>(buf);
    std::int32_t put = 0;
    while (put < count) {
      const ssize_t n = ::write(Fd(handle), in + put, static_cast<std::size_t>(count - put));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        if (n == 0) errno = ENOSPC;
        Fail("cannot write", NameOf(handle));
      }
      put += static_cast<std::int32_t>(n);
    }
  }

  std::int64_t SizeOf(TFileHandle handle) override {
    struct stat st {};
    if (::fstat(Fd(handle), &st) != 0) return -1;
    return static_cast<std::int64_t>(st.st_size);
  }

  // Where the system has no such call, or the file system cannot, nothing
  // is reserved.
  void ReserveRoom(TFileHandle handle, std::int64_t pos, std::int64_t count) noexcept override {
#if defined(__linux__)
    const int saved = errno;
    ::fallocate(Fd(handle), FALLOC_FL_KEEP_SIZE, static_cast<off_t>(pos), static_cast<off_t>(count));
    errno = saved;
#else
    (void)handle, (void)pos, (void)count;
#endif
  }

  // Cutting the file to the size it has frees the room allocated past it.
  void ReleaseRoom(TFileHandle handle) noexcept override {
    const int saved = errno;
    struct stat st {};
    if (::fstat(Fd(handle), &st) == 0) static_cast<void>(::ftruncate(Fd(handle), st.st_size));
    errno = saved;
  }

  void CloseHandle(TFileHandle handle) override {
    const std::string name = NameOf(handle);
    {
      const std::lock_guard lock(files_mutex_);
      files_.erase(Fd(handle));
    }
    if (::close(Fd(handle)) != 0 && errno != EINTR) Fail("cannot close", name);
  }

  bool IsFile(const std::string& name) override {
    struct stat st {};
    return ::stat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  }

 private:
  using TIdentity = std::pair<dev_t, ino_t>;
  struct TOpenFile {
    TIdentity identity;
    std::string name;
    bool denies_write;
  };

  static TIdentity Identity(const struct stat& st) { return {st.st_dev, st.st_ino}; }
  static int Fd(TFileHandle handle) { return static_cast<int>(handle); }

  [[noreturn]] static void RefuseInput(const std::string& name) {
    throw IoError("cannot create '" + name + "': it is the input file, which is open for reading only");
  }

  // Keeps what later calls need of a file just opened: its identity for
  // the share rule, its name for messages.
  void Remember(int fd, const struct stat& st, const std::string& name, bool denies_write = false) {
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    const std::lock_guard lock(files_mutex_);
    files_[fd] = {Identity(st), name, denies_write};
  }

  // What stands at name may be replaced: nothing, a file that is not the
  // input (followed through links, so a link to the input is refused as
  // well), or a link. A folder may not.
  void CheckReplaceable(const std::string& name) const {
    struct stat st {};
    if (::lstat(name.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      Fail("cannot create", name);
    }
    if (::stat(name.c_str(), &st) == 0 && HeldWithoutWriteSharing(Identity(st))) RefuseInput(name);
  }

  // A name beside final_name that tells whose it is: final_name, the
  // process and the attempt.
  static std::string TemporaryName(const std::string& final_name, int attempt) {
    const std::string_view folder = FolderOf(final_name);
    return std::string(folder) + "." + final_name.substr(folder.size()) + ".tessel-" +
           std::to_string(::getpid()) + "-" + std::to_string(attempt) + ".tmp";
  }

  bool HeldWithoutWriteSharing(const TIdentity& identity) const {
    const std::lock_guard lock(files_mutex_);
    for (const auto& [fd, file] : files_)
      if (file.denies_write && file.identity == identity) return true;
    return false;
  }

  std::string NameOf(TFileHandle handle) const {
    const int saved = errno;  // the failure being reported
    const std::lock_guard lock(files_mutex_);
    const auto it = files_.find(Fd(handle));
    std::string name = it == files_.end() ? std::string("?") : it->second.name;
    errno = saved;
    return name;
  }

  // The open files; calls on different handles may come from different
  // threads (the dump's writes behind), so the table has a lock.
  std::map<int, TOpenFile> files_;
  mutable std::mutex files_mutex_;
};

}  // namespace

TFileApi& NativeFileApi() {
  static TPosixFileApi api;
  return api;
}

}  // namespace tessel
