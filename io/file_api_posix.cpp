// tessel: dumps X2 BOB model files as commented text.
// The file layer on POSIX systems.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <map>
#include <utility>

#include "io/file_api.h"

namespace tessel {

namespace {

[[noreturn]] void Fail(const char* what, const std::string& name) {
  throw IoError(std::string(what) + " '" + name + "': " + std::strerror(errno));
}

// Closes a descriptor that is being given up and fails with the reason
// that made us give it up.
[[noreturn]] void CloseAndFail(int fd, const char* what, const std::string& name) {
  const int saved = errno;
  ::close(fd);
  errno = saved;
  Fail(what, name);
}

// POSIX has no share modes. The one that matters is emulated: a file this
// process holds open for reading without write sharing may not be created
// or truncated through any of its names (its own, a hard or symbolic link).
class TPosixFileApi final : public TFileApi {
 public:
  TFileHandle OpenExisting(const std::string& name, bool read_write) override {
    const int fd = ::open(name.c_str(), (read_write ? O_RDWR : O_RDONLY) | O_CLOEXEC);
    if (fd < 0) Fail("cannot open", name);
    struct stat st {};
    if (::fstat(fd, &st) != 0) CloseAndFail(fd, "cannot open", name);
    if (S_ISDIR(st.st_mode)) {
      errno = EISDIR;
      CloseAndFail(fd, "cannot open", name);
    }
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    files_[fd] = {Identity(st), name, !read_write};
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
      throw IoError("cannot create '" + name + "': it is the input file, which is open for reading only");
    }
    if (::ftruncate(fd, 0) != 0) CloseAndFail(fd, "cannot truncate", name);
#ifdef POSIX_FADV_SEQUENTIAL
    ::posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
#endif
    files_[fd] = {Identity(st), name, false};
    return fd;
  }

  void SeekTo(TFileHandle handle, std::int64_t pos) override {
    if (::lseek(Fd(handle), static_cast<off_t>(pos), SEEK_SET) < 0) Fail("cannot position in", NameOf(handle));
  }

  std::int32_t ReadBytes(TFileHandle handle, void* buf, std::int32_t count) override {
    auto* out = static_cast<char*>(buf);
    std::int32_t got = 0;
    while (got < count) {
      const ssize_t n = ::read(Fd(handle), out + got, static_cast<std::size_t>(count - got));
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

  void CloseHandle(TFileHandle handle) override {
    const std::string name = NameOf(handle);
    files_.erase(Fd(handle));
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

  bool HeldWithoutWriteSharing(const TIdentity& identity) const {
    for (const auto& [fd, file] : files_)
      if (file.denies_write && file.identity == identity) return true;
    return false;
  }

  std::string NameOf(TFileHandle handle) const {
    const auto it = files_.find(Fd(handle));
    return it == files_.end() ? std::string("?") : it->second.name;
  }

  std::map<int, TOpenFile> files_;
};

}  // namespace

TFileApi& NativeFileApi() {
  static TPosixFileApi api;
  return api;
}

}  // namespace tessel
