// tessel: dumps X2 BOB model files as commented text.
#include "io/file_buff.h"

#include <algorithm>
#include <cstring>
#include <system_error>

namespace tessel {

// ---- TBaseBuffer ------------------------------------------------------------

TBaseBuffer::TBaseBuffer(const std::string& file_name) : file_name_(file_name) {}

TBaseBuffer::~TBaseBuffer() {
  if (!aside_name_.empty()) {
    DiscardAside();
  } else {
    Abandon();
  }
}

void TBaseBuffer::SetFileName(const std::string& name) { file_name_ = name; }

void TBaseBuffer::Open(bool read_write) {
  if (is_open_) return;
  api_ = &FileApi();
  handle_ = api_->OpenExisting(file_name_, read_write);
  is_open_ = true;
}

void TBaseBuffer::Rewrite() {
  if (is_open_) return;
  api_ = &FileApi();
  handle_ = api_->CreateOrTruncate(file_name_);
  is_open_ = true;
}

void TBaseBuffer::RewriteAside() {
  if (is_open_) return;
  std::string aside;
  api_ = &FileApi();
  handle_ = api_->CreateTemporary(file_name_, aside);
  aside_name_ = std::move(aside);
  is_open_ = true;
}

void TBaseBuffer::Close() {
  if (!is_open_) return;
  is_open_ = false;
  api_->CloseHandle(handle_);
}

void TBaseBuffer::CommitAside() {
  try {
    Close();
  } catch (...) {
    DiscardAside();
    throw;
  }
  const std::string aside = std::move(aside_name_);
  aside_name_.clear();
  api_->ReplaceFile(aside, file_name_);
}

void TBaseBuffer::DiscardAside() noexcept {
  Abandon();
  if (aside_name_.empty()) return;
  api_->RemoveFile(aside_name_);
  aside_name_.clear();
}

void TBaseBuffer::Abandon() noexcept {
  if (!is_open_) return;
  StopTransfers();
  is_open_ = false;
  try {
    api_->CloseHandle(handle_);
  } catch (const IoError&) {
    // The file is given up: what its closing says no longer matters.
  }
}

// ---- TBufferedFile ----------------------------------------------------------

TBufferedFile::TBufferedFile(const std::string& file_name, std::int32_t buffer_size)
    : TBaseBuffer(file_name),
      buffer_(new std::uint8_t[static_cast<std::size_t>(buffer_size)]),
      buffer_size_(buffer_size) {
  // The constructor of a base runs before the derived part exists, so the
  // virtual hook is called here, where it reaches the most derived class.
  if (!file_name.empty()) SetFileName(file_name);
}

void TBufferedFile::ThrowIfFailed() const {
  if (Failed()) throw IoError(failure_);
}

// Every call on the handle waits first for the writes behind: only their
// thread uses the handle while they are pending.
template <typename TCall>
auto TBufferedFile::System(const TCall& call) -> decltype(call()) {
  ThrowIfFailed();
  try {
    if (behind_) behind_->Drain();
    return call();
  } catch (const IoError& error) {
    RecordFailure(error);
    throw;
  }
}

void TBufferedFile::SystemSeek(std::int64_t pos) {
  System([&] { api_->SeekTo(handle_, pos); });
}

std::int32_t TBufferedFile::SystemRead(std::int64_t pos, std::uint8_t* buf, std::int32_t count) {
  return System([&] { return api_->ReadBytesAt(handle_, pos, buf, count); });
}

void TBufferedFile::ReadShared(std::int64_t pos, std::uint8_t* bytes, std::size_t count) const {
  while (count > 0) {
    const auto part = static_cast<std::int32_t>(std::min<std::size_t>(count, 1 << 30));
    const bool whole = pos + part <= fixed_size_ && api_->ReadBytesAt(handle_, pos, bytes, part) == part;
    if (!whole) throw IoError(ChangedWhileRead());
    pos += part;
    bytes += part;
    count -= static_cast<std::size_t>(part);
  }
}

std::string TBufferedFile::ChangedWhileRead() const {
  return "cannot read '" + file_name_ + "': input changed while being read";
}

void TBufferedFile::WriteAt(std::int64_t pos, const std::uint8_t* buf, std::int32_t count) {
  if (written_end_ >= 0) written_end_ = std::max(written_end_, pos + count);
  if (!behind_) {
    SystemSeek(pos);
    System([&] { api_->WriteBytes(handle_, buf, count); });
    return;
  }
  ThrowIfFailed();
  try {
    behind_->Submit(pos, buf, count);
  } catch (const IoError& error) {
    RecordFailure(error);
    throw;
  }
}

void TBufferedFile::DrainBehind() {
  System([] {});
}

// Where the system gives no thread, the file is written in line.
void TBufferedFile::WriteBehind() {
  if (!is_open_ || behind_) return;
  try {
    behind_ = std::make_unique<TWriteBehind>(*api_, handle_);
  } catch (const std::system_error&) {
    behind_.reset();
  }
}

void TBufferedFile::StopTransfers() noexcept { behind_.reset(); }

// A file open for reading only is read up to the size it had when opened;
// a window that comes up short of it means the file was cut meanwhile.
void TBufferedFile::FillBuffer() {
  buffer_pos_ = 0;
  buffer_count_ = 0;
  struct ClearDirty {  // the window is clean afterwards, whatever happened
    bool& dirty;
    ~ClearDirty() { dirty = false; }
  } clear{dirty_};
  std::int32_t want = buffer_size_;
  if (read_only_) want = static_cast<std::int32_t>(std::clamp<std::int64_t>(fixed_size_ - buffer_offset_, 0, want));
  if (written_end_ >= 0 && buffer_offset_ >= written_end_) want = 0;  // nothing written there yet
  if (want == 0) return;
  buffer_count_ = SystemRead(buffer_offset_, buffer_.get(), want);
  if (read_only_ && buffer_count_ < want) {
    buffer_count_ = 0;
    RecordFailure(IoError(ChangedWhileRead()));
    ThrowIfFailed();
  }
}

void TBufferedFile::FlushBuffer() {
  if (!dirty_) return;
  WriteAt(buffer_offset_, buffer_.get(), buffer_count_);
  dirty_ = false;
}

void TBufferedFile::ResetWindow() {
  buffer_offset_ = 0;
  buffer_pos_ = 0;
  buffer_count_ = 0;
  dirty_ = false;
  failure_.clear();
}

void TBufferedFile::Open(bool read_write) {
  TBaseBuffer::Open(read_write);
  if (!is_open_) return;
  ResetWindow();
  read_only_ = !read_write;
  fixed_size_ = -1;
  written_end_ = -1;
  try {
    if (read_only_) fixed_size_ = std::max<std::int64_t>(api_->SizeOf(handle_), 0);
    FillBuffer();
  } catch (const IoError&) {
    Abandon();
    throw;
  }
}

void TBufferedFile::Rewrite() {
  TBaseBuffer::Rewrite();
  if (!is_open_) return;
  ResetWindow();
  read_only_ = false;
  written_end_ = 0;
}

void TBufferedFile::RewriteAside() {
  TBaseBuffer::RewriteAside();
  if (!is_open_) return;
  ResetWindow();
  read_only_ = false;
  written_end_ = 0;
}

// A failed file is closed all the same, and the failure raised again.
void TBufferedFile::Close() {
  if (!is_open_) return;
  if (Failed()) {
    Abandon();
    ThrowIfFailed();
  }
  try {
    FlushBuffer();
    DrainBehind();
  } catch (const IoError&) {
    Abandon();
    throw;
  }
  behind_.reset();
  TBaseBuffer::Close();
}

bool TBufferedFile::Eof() { return Position() >= Size(); }

std::int64_t TBufferedFile::Position() { return buffer_offset_ + buffer_pos_; }

std::int64_t TBufferedFile::Size() {
  if (behind_) DrainBehind();
  const std::int64_t on_disk = read_only_ ? fixed_size_ : api_->SizeOf(handle_);
  return std::max(on_disk, buffer_offset_ + buffer_count_);
}

void TBufferedFile::Seek(std::int64_t pos) {
  if (pos >= buffer_offset_ && pos < buffer_offset_ + buffer_count_) {
    buffer_pos_ = static_cast<std::int32_t>(pos - buffer_offset_);
    return;
  }
  FlushBuffer();
  buffer_offset_ = pos;
  FillBuffer();
}

void TBufferedFile::Read(void* buf, std::uint16_t count, std::uint16_t& done) {
  done = 0;
  if (buffer_pos_ + count <= buffer_count_) {
    std::memcpy(buf, buffer_.get() + buffer_pos_, count);
    buffer_pos_ += count;
    done = count;
    return;
  }
  if (buffer_count_ == 0) return;
  try {
    ReadAcrossWindows(static_cast<std::uint8_t*>(buf), count, done);
  } catch (const IoError&) {
    done = 0;
    throw;
  }
}

// The rest of the current window, then following windows until count bytes
// are copied or the file ends.
void TBufferedFile::ReadAcrossWindows(std::uint8_t* out, std::uint16_t count, std::uint16_t& done) {
  const std::int32_t n = buffer_count_ - buffer_pos_;
  if (n > 0) std::memcpy(out, buffer_.get() + buffer_pos_, static_cast<std::size_t>(n));
  std::int32_t got = n;
  std::int32_t rest = count - n;
  FlushBuffer();
  while (rest > 0) {
    buffer_offset_ += buffer_count_;
    FillBuffer();
    const std::int32_t take = std::min(buffer_count_, rest);
    if (take == 0) break;  // end of the file
    std::memcpy(out + got, buffer_.get(), static_cast<std::size_t>(take));
    buffer_pos_ += take;
    got += take;
    rest -= take;
  }
  done = static_cast<std::uint16_t>(got);
}

void TBufferedFile::Write(const void* buf, std::uint16_t count, std::uint16_t& done) {
  dirty_ = true;
  if (buffer_pos_ + count <= buffer_size_) {
    std::memcpy(buffer_.get() + buffer_pos_, buf, count);
    buffer_pos_ += count;
    done = count;
    if (buffer_pos_ > buffer_count_) buffer_count_ = buffer_pos_;
    return;
  }
  try {
    WriteAcrossWindows(static_cast<const std::uint8_t*>(buf), count, done);
  } catch (const IoError&) {
    done = 0;
    throw;
  }
}

// Fills the window to its capacity, then writes it back and moves on by
// whole windows; each new window first receives what the file holds there.
void TBufferedFile::WriteAcrossWindows(const std::uint8_t* in, std::uint16_t count, std::uint16_t& done) {
  std::int32_t n = buffer_size_ - buffer_pos_;
  if (n > 0) std::memcpy(buffer_.get() + buffer_pos_, in, static_cast<std::size_t>(n));
  std::int32_t stored = n;
  std::int32_t rest = count - n;
  buffer_count_ = buffer_size_;
  while (rest > 0) {
    FlushBuffer();
    buffer_offset_ += buffer_size_;
    FillBuffer();
    dirty_ = true;
    const std::int32_t take = std::min(buffer_size_, rest);
    std::memcpy(buffer_.get() + buffer_pos_, in + n, static_cast<std::size_t>(take));
    buffer_pos_ += take;
    if (buffer_pos_ > buffer_count_) buffer_count_ = buffer_pos_;
    stored += take;
    n += take;
    rest -= take;
  }
  done = static_cast<std::uint16_t>(stored);
}

void TBufferedFile::WriteLong(const std::uint8_t* buf, std::size_t count) {
  const auto size = static_cast<std::size_t>(buffer_size_);
  if (static_cast<std::size_t>(buffer_pos_) + count <= size) {
    std::uint16_t done = 0;
    Write(buf, static_cast<std::uint16_t>(count), done);
    return;
  }
  // The window is filled to its capacity, as a Write across it does.
  dirty_ = true;
  const std::size_t first = size - static_cast<std::size_t>(buffer_pos_);
  std::memcpy(buffer_.get() + buffer_pos_, buf, first);
  buffer_pos_ = buffer_count_ = buffer_size_;
  buf += first;
  count -= first;
  // Each window the bytes cover whole is written as the window would be
  // once filled with them.
  while (count > size) {
    FlushBuffer();
    buffer_offset_ += buffer_size_;
    WriteAt(buffer_offset_, buf, buffer_size_);
    buf += size;
    count -= size;
  }
  // The last one is loaded and filled as a Write fills it.
  if (count == 0) return;
  FlushBuffer();
  buffer_offset_ += buffer_size_;
  FillBuffer();
  dirty_ = true;
  std::memcpy(buffer_.get(), buf, count);
  buffer_pos_ = static_cast<std::int32_t>(count);
  if (buffer_pos_ > buffer_count_) buffer_count_ = buffer_pos_;
}

void TBufferedFile::ReadAt(void* buf, std::uint16_t count, std::int64_t pos, std::uint16_t& done) {
  Seek(pos);
  Read(buf, count, done);
}

void TBufferedFile::Flush() { FlushBuffer(); }

}  // namespace tessel
