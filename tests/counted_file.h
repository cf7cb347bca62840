// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A file backend that only counts what is written: the length of the file
// and a hash of its bytes, so that a measurement of the heap does not hold
// the file itself. A stream writes its windows in order, and a window
// written again holds the same bytes, so only bytes past the end so far
// go into the hash.

#include <cstdint>
#include <string>

#include "io/file_api.h"

namespace tessel {

class TCountedFile final : public TFileApi {
 public:
  std::uint64_t size = 0;
  std::uint64_t hash = kHashStart;

  TFileHandle OpenExisting(const std::string&, bool) override { return 1; }
  TFileHandle CreateOrTruncate(const std::string&) override {
    size = 0;
    hash = kHashStart;
    return 1;
  }
  TFileHandle CreateTemporary(const std::string&, std::string& temp_name) override {
    temp_name = "temp";
    return CreateOrTruncate(temp_name);
  }
  void ReplaceFile(const std::string&, const std::string&) override {}
  void RemoveFile(const std::string&) noexcept override {}
  void SeekTo(TFileHandle, std::int64_t pos) override { pos_ = static_cast<std::uint64_t>(pos); }
  std::int32_t ReadBytesAt(TFileHandle, std::int64_t, void*, std::int32_t) override { return 0; }
  void WriteBytes(TFileHandle, const void* buf, std::int32_t count) override {
    const auto* bytes = static_cast<const unsigned char*>(buf);
    for (std::int32_t i = 0; i < count; ++i, ++pos_) {
      if (pos_ < size) continue;
      hash = (hash ^ bytes[i]) * 1099511628211u;
      ++size;
    }
  }
  std::int64_t SizeOf(TFileHandle) override { return static_cast<std::int64_t>(size); }
  void CloseHandle(TFileHandle) override {}
  bool IsFile(const std::string&) override { return false; }

 private:
  static constexpr std::uint64_t kHashStart = 14695981039346656037u;
  std::uint64_t pos_ = 0;
};

}  // namespace tessel
