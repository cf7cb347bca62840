// tessel: dumps X2 BOB model files as commented text.
#include "io/memory_files.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace tessel {

// Keeps each file as a shared string under its name, and maps each open handle to such a string
// plus a position of its own. A handle therefore still reaches its bytes after the name is
// removed, replaced or put anew. Writes go at the handle's position and advance it, while reads
// bring their own offset and leave it alone. The private helpers take no lock: their callers
// already hold the mutex, which is not recursive.
void TMemoryFiles::Put(const std::string& name, std::string bytes) {
  const std::lock_guard lock(mutex_);
  files_[name] = std::make_shared<std::string>(std::move(bytes));
}

const std::string* TMemoryFiles::Get(const std::string& name) const {
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(name);
  return it == files_.end() ? nullptr : it->second.get();
}

void TMemoryFiles::Resize(const std::string& name, std::size_t size) {
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(name);
  // Works on the shared string itself, so handles already open see the new length at once.
  if (it != files_.end()) it->second->resize(size);
}

void TMemoryFiles::Overwrite(const std::string& name, std::size_t at, const std::string& bytes) {
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(name);
  if (it == files_.end() || at >= it->second->size()) return;
  // With 10 bytes held, at = 8 and 5 bytes given, count is min(5, 2) = 2, so the length stays 10.
  const std::size_t count = std::min(bytes.size(), it->second->size() - at);
  it->second->replace(at, count, bytes, 0, count);
}

std::vector<std::string> TMemoryFiles::Names() const {
  const std::lock_guard lock(mutex_);
  std::vector<std::string> names;
  for (const auto& [name, bytes] : files_) names.push_back(name);
  return names;
}

namespace {

[[noreturn]] void RefuseInput(const std::string& name) {
  throw IoError("cannot create '" + name + "': it is the input file, which is open for reading only");
}

}  // namespace

// Compares the string's identity, not names or contents, so an input is still recognised after its
// file was renamed.
bool TMemoryFiles::HeldWithoutWriteSharing(const std::shared_ptr<std::string>& bytes) const {
  for (const auto& [handle, file] : open_)
    if (file.denies_write && file.bytes == bytes) return true;
  return false;
}

TFileHandle TMemoryFiles::Remember(std::shared_ptr<std::string> bytes, const std::string& name, bool denies_write) {
  // Handle numbers only count up, so a closed handle's number does not come to mean another file.
  open_[next_handle_] = {std::move(bytes), name, 0, denies_write};
  return next_handle_++;
}

TFileHandle TMemoryFiles::OpenExisting(const std::string& name, bool read_write) {
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(name);
  if (it == files_.end()) throw IoError("cannot open '" + name + "': No such file or directory", TIoFault::NotFound);
  return Remember(it->second, name, !read_write);
}

TFileHandle TMemoryFiles::CreateOrTruncate(const std::string& name) {
  const std::lock_guard lock(mutex_);
  auto& bytes = files_[name];
  if (!bytes) bytes = std::make_shared<std::string>();
  // Must come before the clear below, which would empty the input under its reader.
  if (HeldWithoutWriteSharing(bytes)) RefuseInput(name);
  bytes->clear();
  return Remember(bytes, name, false);
}

TFileHandle TMemoryFiles::CreateTemporary(const std::string& final_name, std::string& temp_name) {
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(final_name);
  if (it != files_.end() && HeldWithoutWriteSharing(it->second)) RefuseInput(final_name);
  temp_name = final_name + ".tmp" + std::to_string(++temporaries_);
  auto bytes = std::make_shared<std::string>();
  files_[temp_name] = bytes;
  // The handle carries the final name, so a failed write names the file the user asked for, not
  // the temporary one.
  return Remember(std::move(bytes), final_name, false);
}

void TMemoryFiles::ReplaceFile(const std::string& temp_name, const std::string& name) {
  const std::lock_guard lock(mutex_);
  const auto it = files_.find(temp_name);
  if (it == files_.end()) throw IoError("cannot create '" + name + "': No such file or directory");
  // Only the pointer moves: handles open on the replaced file keep its old bytes.
  files_[name] = it->second;
  files_.erase(temp_name);
}

void TMemoryFiles::RemoveFile(const std::string& name) noexcept {
  const std::lock_guard lock(mutex_);
  files_.erase(name);
}

TMemoryFiles::TOpenFile& TMemoryFiles::At(TFileHandle handle) {
  const auto it = open_.find(handle);
  if (it == open_.end()) throw IoError("invalid file handle");
  return it->second;
}

void TMemoryFiles::SeekTo(TFileHandle handle, std::int64_t pos) {
  const std::lock_guard lock(mutex_);
  TOpenFile& file = At(handle);
  if (pos < 0) throw IoError("cannot position in '" + file.name + "': Invalid argument");
  file.pos = pos;
}

std::int32_t TMemoryFiles::ReadBytesAt(TFileHandle handle, std::int64_t pos, void* buf, std::int32_t count) {
  const std::lock_guard lock(mutex_);
  TOpenFile& file = At(handle);
  if (pos < 0) throw IoError("cannot read '" + file.name + "': Invalid argument");
  const auto size = static_cast<std::int64_t>(file.bytes->size());
  if (pos >= size) return 0;
  // Short at the end: size 10, pos 8, count 4 gives 2; from pos 10 on the result is 0.
  const auto got = static_cast<std::int32_t>(std::min<std::int64_t>(count, size - pos));
  std::memcpy(buf, file.bytes->data() + pos, static_cast<std::size_t>(got));
  return got;
}

void TMemoryFiles::WriteBytes(TFileHandle handle, const void* buf, std::int32_t count) {
  const std::lock_guard lock(mutex_);
  TOpenFile& file = At(handle);
  ++writes_;
  // After FailWrite(2) the first call counts down to 1 and goes on, the second reaches 0 and
  // throws, and later ones pass.
  if (failing_write_ > 0 && --failing_write_ == 0)
    throw IoError("cannot write '" + file.name + "': No space left on device");
  if (write_budget_ >= 0) {
    // A write that does not fit fails whole, with no byte stored and the budget unchanged: with 2
    // left, 3 bytes throw, yet 2 still fit afterwards.
    if (count > write_budget_) throw IoError("cannot write '" + file.name + "': No space left on device");
    write_budget_ -= count;
  }
  const auto end = static_cast<std::size_t>(file.pos) + static_cast<std::size_t>(count);
  // A position past the end leaves a gap of zeros: size 4, pos 6, count 3 grows the file to 9,
  // with bytes 4 and 5 zero.
  if (file.bytes->size() < end) file.bytes->resize(end);
  std::memcpy(file.bytes->data() + file.pos, buf, static_cast<std::size_t>(count));
  file.pos = static_cast<std::int64_t>(end);
}

std::int64_t TMemoryFiles::SizeOf(TFileHandle handle) {
  const std::lock_guard lock(mutex_);
  const auto it = open_.find(handle);
  // An unknown handle answers -1 here instead of throwing as At does.
  return it == open_.end() ? -1 : static_cast<std::int64_t>(it->second.bytes->size());
}

void TMemoryFiles::CloseHandle(TFileHandle handle) {
  const std::lock_guard lock(mutex_);
  // Closing a read-only handle also lifts its ban on creating the file anew.
  open_.erase(handle);
}

}  // namespace tessel
