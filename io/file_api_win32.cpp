// tessel: dumps X2 BOB model files as commented text.
// The file layer on Windows. The system's share modes give the sharing the
// program relies on: the input is opened for reading while others may only
// read, so creating a dump under the input's own name (or any link to it)
// is refused with a sharing violation before anything is truncated.
#define NOMINMAX
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <map>

#include "io/file_api.h"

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

[[noreturn]] void Fail(const char* what, const std::string& name, DWORD code) {
  throw IoError(std::string(what) + " '" + name + "': " + SystemReason(code));
}

HANDLE Win(TFileHandle handle) { return reinterpret_cast<HANDLE>(handle); }
TFileHandle Own(HANDLE handle) { return reinterpret_cast<TFileHandle>(handle); }

class TWin32FileApi final : public TFileApi {
 public:
  TFileHandle OpenExisting(const std::string& name, bool read_write) override {
    const DWORD access = read_write ? GENERIC_READ | GENERIC_WRITE : GENERIC_READ;
    const DWORD share = read_write ? FILE_SHARE_READ | FILE_SHARE_WRITE : FILE_SHARE_READ;
    return Remember(::CreateFileA(name.c_str(), access, share, nullptr, OPEN_EXISTING, kOpenFlags, nullptr), name,
                    "cannot open");
  }

  TFileHandle CreateOrTruncate(const std::string& name) override {
    return Remember(::CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, CREATE_ALWAYS, kOpenFlags, nullptr),
                    name, "cannot create");
  }

  void SeekTo(TFileHandle handle, std::int64_t pos) override {
    LARGE_INTEGER distance;
    distance.QuadPart = pos;
    if (!::SetFilePointerEx(Win(handle), distance, nullptr, FILE_BEGIN)) Failed("cannot position in", handle);
  }

  std::int32_t ReadBytes(TFileHandle handle, void* buf, std::int32_t count) override {
    auto* out = static_cast<char*>(buf);
    std::int32_t got = 0;
    while (got < count) {
      DWORD n = 0;
      if (!::ReadFile(Win(handle), out + got, static_cast<DWORD>(count - got), &n, nullptr)) {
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
    names_.erase(handle);
    if (!::CloseHandle(Win(handle))) Fail("cannot close", name, ::GetLastError());
  }

  bool IsFile(const std::string& name) override {
    const DWORD attributes = ::GetFileAttributesA(name.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  }

 private:
  // Keeps the name of a newly opened file for later messages, or raises the
  // system's refusal.
  TFileHandle Remember(HANDLE handle, const std::string& name, const char* what) {
    if (handle == INVALID_HANDLE_VALUE) Fail(what, name, ::GetLastError());
    names_[Own(handle)] = name;
    return Own(handle);
  }

  // Raises the failure of an operation on an open file: the given error
  // code, or the system's last one (taken before anything else can change it).
  [[noreturn]] void Failed(const char* what, TFileHandle handle, DWORD code = 0) const {
    if (code == 0) code = ::GetLastError();
    Fail(what, NameOf(handle), code);
  }

  std::string NameOf(TFileHandle handle) const {
    const auto it = names_.find(handle);
    return it == names_.end() ? std::string("?") : it->second;
  }

  std::map<TFileHandle, std::string> names_;
};

}  // namespace

TFileApi& NativeFileApi() {
  static TWin32FileApi api;
  return api;
}

}  // namespace tessel
