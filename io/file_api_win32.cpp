// tessel: dumps X2 BOB model files as commented text.
// The file layer on Windows. The system's share modes give the sharing the
// program relies on: the input is opened for reading while others may only
// read, so creating a dump under the input's own name (or any link to it)
// is refused with a sharing violation before anything is truncated.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <map>
#include <mutex>

#include "io/file_api.h"
#include "io/temporary_guard.h"

namespace tessel {

namespace {

constexpr DWORD kOpenFlags = FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN;

// The system's text for an error code, without its trailing line end and dot.
std::string SystemReason(DWORD code) {
  char* text = nullptr;
  const DWORD length = ::FormatMessageA(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
      reinterpret_cast<char*>(&text), 0, nullptr);
  std::string reason = length > 0 && text != nullptr ? std::string(text, length) : std::string();
  if (text != nullptr) ::LocalFree(text);
  while (!reason.empty() && (reason.back() == '\r' || reason.back() == '\n' || reason.back() == '.' ||
                             reason.back() == ' '))
    reason.pop_back();
  if (reason.empty()) reason = "system error " + std::to_string(code);
  return reason;
}

[[noreturn]] void Fail(const char* what, const std::string& name, DWORD code, TIoFault fault = TIoFault::Other) {
  throw IoError(std::string(what) + " '" + name + "': " + SystemReason(code), fault);
}

// Ctrl+C, Ctrl+Break, a closed console window, log-off or shut-down: the
// files being written aside are removed (they were opened with delete
// sharing, so the removal takes effect when the process's handles close as
// it ends), then the default handler ends the process.
BOOL WINAPI RemoveAsideOnConsoleEvent(DWORD) {
  TTemporaryGuard::RemoveAll([](const char* name) { ::DeleteFileA(name); });
  return FALSE;
}

void InstallConsoleHandler() {
  static const bool installed = ::SetConsoleCtrlHandler(RemoveAsideOnConsoleEvent, TRUE) != 0;
  (void)installed;
}

// The folder part of a path, with its separator ("" for a bare name).
std::string FolderOf(const std::string& name) {
  const std::size_t end = name.find_last_of("\\/:");
  return end == std::string::npos ? std::string() : name.substr(0, end + 1);
}

HANDLE Win(TFileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
TFileHandle Own(HANDLE handle) { return reinterpret_cast<TFileHandle>(handle); }

class TWin32FileApi final : public TFileApi {
 public:
  TFileHandle OpenExisting(const std::string& name, bool read_write) override {
    const DWORD access = read_write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD share = read_write ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    const HANDLE handle = ::CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, kOpenFlags, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
      const DWORD code = ::GetLastError();
      Fail("cannot open", name, code, IsFolder(name) || IsMissing(code) ? TIoFault::NotFound : TIoFault::Other);
    }
    if (::GetFileType(handle) != FILE_TYPE_DISK) {
      ::CloseHandle(handle);
      throw IoError("cannot open '" + name + "': not a regular file", TIoFault::NotRegular);
    }
    return Remember(handle, name, "cannot open");
  }

  TFileHandle CreateOrTruncate(const std::string& name) override {
    return Remember(::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, kOpenFlags, nullptr),
                    name, "cannot create");
  }

  TFileHandle CreateTemporary(const std::string& final_name, std::string& temp_name) override {
    CheckReplaceable(final_name);
    InstallConsoleHandler();
    for (int attempt = 0;; ++attempt) {
      temp_name = FolderOf(final_name) + "~" + final_name.substr(FolderOf(final_name).size()) + ".tessel-" +
                  std::to_string(::GetCurrentProcessId()) + "-" + std::to_string(attempt) + ".tmp";
      const bool guarded = TTemporaryGuard::Guard(temp_name);
      // CREATE_NEW: a new file, never one that stood there. Delete sharing
      // lets the console handler remove it while it is open.
      const HANDLE handle = ::CreateFileA(temp_name.c_str(), GENERIC_READ | GENERIC_WRITE,
                                          FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW, kOpenFlags, nullptr);
      if (handle != INVALID_HANDLE_VALUE) return Remember(handle, final_name, "cannot create");
      const DWORD code = ::GetLastError();
      if (guarded) TTemporaryGuard::Release(temp_name);
      if ((code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) || attempt == 99)
        Fail("cannot create", final_name, code);
    }
  }

  void ReplaceFile(const std::string& temp_name, const std::string& name) override {
    if (!::MoveFileExA(temp_name.c_str(), name.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
      const DWORD code = ::GetLastError();
      RemoveFile(temp_name);
      Fail("cannot create", name, code);
    }
    TTemporaryGuard::Release(temp_name);
  }

  void RemoveFile(const std::string& name) noexcept override {
    ::DeleteFileA(name.c_str());
    TTemporaryGuard::Release(name);
  }

  void SeekTo(TFileHandle handle, std::int64_t pos) override {
    LARGE_INTEGER distance;
    distance.QuadPart = pos;
    if (!::SetFilePointerEx(Win(handle), distance, nullptr, FILE_BEGIN)) Failed("cannot position in", handle);
  }

  // A read with an offset: the handle's file pointer is not used, so that
  // reads from several threads at once each get their own bytes.
  std::int32_t ReadBytesAt(TFileHandle handle, std::int64_t pos, void* buf, std::int32_t count) override {
    auto* out = static_cast<char*>(buf);
    std::int32_t got = 0;
    while (got < count) {
      DWORD n = 0;
      OVERLAPPED at{};
      const auto offset = static_cast<std::uint64_t>(pos + got);
      at.Offset = static_cast<DWORD>(offset);
      at.OffsetHigh = static_cast<DWORD>(offset >> 32);
      if (!::ReadFile(Win(handle), out + got, static_cast<DWORD>(count - got), &n, &at)) {
        const DWORD code = ::GetLastError();
        if (code == ERROR_HANDLE_EOF || code == ERROR_BROKEN_PIPE) break;
        Failed("cannot read", handle, code);
      }
      if (n == 0) break;
      got += static_cast<std::int32_t>(n);
    }
    return got;
  }

  void WriteBytes(TFileHandle handle, const void* buf, std::int32_t count) override {
    const auto* in = static_cast<const char*>(buf);
    std::int32_t put = 0;
    while (put < count) {
      DWORD n = 0;
      if (!::WriteFile(Win(handle), in + put, static_cast<DWORD>(count - put), &n, nullptr)) {
        Failed("cannot write", handle);
      }
      if (n == 0) Failed("cannot write", handle, ERROR_DISK_FULL);
      put += static_cast<std::int32_t>(n);
    }
  }

  std::int64_t SizeOf(TFileHandle handle) override {
    LARGE_INTEGER size;
    if (!::GetFileSizeEx(Win(handle), &size)) return -1;
    return static_cast<std::int64_t>(size.QuadPart);
  }

  void CloseHandle(TFileHandle handle) override {
    const std::string name = NameOf(handle);
    {
      const std::lock_guard lock(names_mutex_);
      names_.erase(handle);
    }
    if (!::CloseHandle(Win(handle))) Fail("cannot close", name, ::GetLastError());
  }

  bool IsFile(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

 private:
  static bool IsMissing(DWORD code) { return code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND; }
  static bool IsFolder(const std::string& name) {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  }

  // What stands at name may be replaced: nothing, or a file that nobody
  // holds open against deletion. A folder may not, nor the input, which is
  // open without delete sharing: asking for delete access to it is refused
  // as a sharing violation, here before the dump is written, not after.
  static void CheckReplaceable(const std::string& name) {
    if (IsFolder(name)) Fail("cannot create", name, ERROR_DIRECTORY);
    const HANDLE handle = ::CreateFileA(name.c_str(), DELETE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                        nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle != INVALID_HANDLE_VALUE) {
      ::CloseHandle(handle);
      return;
    }
    const DWORD code = ::GetLastError();
    if (code == ERROR_SHARING_VIOLATION) Fail("cannot create", name, code);
  }

  // Keeps the name of a newly opened file for later messages, or raises the
  // system's refusal.
  TFileHandle Remember(HANDLE handle, const std::string& name, const char* what) {
    if (handle == INVALID_HANDLE_VALUE) Fail(what, name, ::GetLastError());
    {
      const std::lock_guard lock(names_mutex_);
      names_[Own(handle)] = name;
    }
    return Own(handle);
  }

  // Raises the failure of an operation on an open file: the given error
  // code, or the system's last one (taken before anything else can change it).
  [[noreturn]] void Failed(const char* what, TFileHandle handle, DWORD code = 0) const {
    if (code == 0) code = ::GetLastError();
    Fail(what, NameOf(handle), code);
  }

  std::string NameOf(TFileHandle handle) const {
    const std::lock_guard lock(names_mutex_);
    const auto it = names_.find(handle);
    return it == names_.end() ? std::string("?") : it->second;
  }

  // The names of the open files; calls on different handles may come from
  // different threads (the dump's writes behind), so the table has a lock.
  std::map<TFileHandle, std::string> names_;
  mutable std::mutex names_mutex_;
};

}  // namespace

TFileApi& NativeFileApi() {
  static TWin32FileApi api;
  return api;
}

}  // namespace tessel
