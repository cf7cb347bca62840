// tessel: dumps X2 BOB model files as commented text.
#pragma once

// An in-memory file system behind the file layer, for tests and the fuzzer:
// whole runs happen without touching the disk. It keeps the sharing rule of
// the real backends (a file open for reading only may not be created anew)
// and can be told to fail writes past a byte budget, like a full disk.
// Like the system's, its calls may come from several threads (the dump's
// writes behind): each holds the backend's lock.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "io/file_api.h"

namespace tessel {

class TMemoryFiles : public TFileApi {
 public:
  void Put(const std::string& name, std::string bytes);
  // The bytes of the file, or nullptr when there is none.
  const std::string* Get(const std::string& name) const;
  bool Exists(const std::string& name) const { return Get(name) != nullptr; }
  // Writes beyond this many bytes in total fail with IoError; -1: no limit.
  void SetWriteBudget(std::int64_t bytes) { write_budget_ = bytes; }
  // The write-th call of WriteBytes from now on (1 the next) fails with
  // IoError, as a disk that fills up at that place; 0: none fails.
  void FailWrite(std::int64_t write) { failing_write_ = write; }
  // The calls of WriteBytes so far, failed ones included.
  std::int64_t WriteCount() const { return writes_; }
  // Changes the length of the file in place, as another program may while
  // it is open here: cut short, or grown by zero bytes.
  void Resize(const std::string& name, std::size_t size);
  // Changes the file's bytes from offset at on in place (as far as they
  // reach, its length staying), as another program may while it is open.
  void Overwrite(const std::string& name, std::size_t at, const std::string& bytes);
  // The names of all files, in order.
  std::vector<std::string> Names() const;

  TFileHandle OpenExisting(const std::string& name, bool read_write) override;
  TFileHandle CreateOrTruncate(const std::string& name) override;
  TFileHandle CreateTemporary(const std::string& final_name, std::string& temp_name) override;
  void ReplaceFile(const std::string& temp_name, const std::string& name) override;
  void RemoveFile(const std::string& name) noexcept override;
  void SeekTo(TFileHandle handle, std::int64_t pos) override;
  std::int32_t ReadBytesAt(TFileHandle handle, std::int64_t pos, void* buf, std::int32_t count) override;
  void WriteBytes(TFileHandle handle, const void* buf, std::int32_t count) override;
  std::int64_t SizeOf(TFileHandle handle) override;
  void CloseHandle(TFileHandle handle) override;
  bool IsFile(const std::string& name) override { return Exists(name); }

 private:
  struct TOpenFile {
    std::shared_ptr<std::string> bytes;
    std::string name;
    std::int64_t pos = 0;
    bool denies_write = false;
  };
  TOpenFile& At(TFileHandle handle);
  // True when bytes are those of a file open for reading only.
  bool HeldWithoutWriteSharing(const std::shared_ptr<std::string>& bytes) const;
  TFileHandle Remember(std::shared_ptr<std::string> bytes, const std::string& name, bool denies_write);

  std::map<std::string, std::shared_ptr<std::string>> files_;
  std::map<TFileHandle, TOpenFile> open_;
  TFileHandle next_handle_ = 1;
  std::int64_t write_budget_ = -1;
  std::int64_t failing_write_ = 0;
  std::int64_t writes_ = 0;
  int temporaries_ = 0;
  mutable std::mutex mutex_;
};

}  // namespace tessel
