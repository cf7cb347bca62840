// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A buffered random-access file: one memory window over the file serves
// both reading and writing. The window holds BufferCount valid bytes taken
// from the file at BufferOffset; the logical position is
// BufferOffset + BufferPos. Transfers inside the window are memory copies;
// the system is called only when a request crosses the window's edge.

#include <cstdint>
#include <memory>
#include <string>

#include "io/file_api.h"
#include "io/write_behind.h"

namespace tessel {

class TBaseBuffer {
 public:
  explicit TBaseBuffer(const std::string& file_name);
  // A file still open is closed without writing what the buffer holds, and
  // a file written aside and not committed is removed.
  virtual ~TBaseBuffer();
  TBaseBuffer(const TBaseBuffer&) = delete;
  TBaseBuffer& operator=(const TBaseBuffer&) = delete;

  virtual void FillBuffer() = 0;
  virtual void FlushBuffer() = 0;
  virtual void SetFileName(const std::string& name);
  virtual void Open(bool read_write);
  virtual void Rewrite();
  // Like Rewrite, but the new contents are written aside, to a new file in
  // the same folder; the file of this name stays as it was until
  // CommitAside moves them into its place (replacing a symbolic link that
  // stands there, never writing through it). DiscardAside, or destruction,
  // removes them instead.
  virtual void RewriteAside();
  virtual void Close();
  // Closes a file written aside and moves it into place.
  void CommitAside();
  // Closes a file written aside without writing the buffer and removes it.
  void DiscardAside() noexcept;
  virtual bool Eof() = 0;
  virtual std::int64_t Position() = 0;
  virtual std::int64_t Size() = 0;
  virtual void Seek(std::int64_t pos) = 0;
  virtual void Read(void* buf, std::uint16_t count, std::uint16_t& done) = 0;
  virtual void Write(const void* buf, std::uint16_t count, std::uint16_t& done) = 0;
  virtual void ReadAt(void* buf, std::uint16_t count, std::int64_t pos, std::uint16_t& done) = 0;
  virtual void Flush() = 0;

  const std::string& FileName() const { return file_name_; }
  bool IsOpen() const { return is_open_; }

 protected:
  // Closes the handle, ignoring a failure: the file is given up. Stops
  // the transfers a derived file runs on the handle first.
  void Abandon() noexcept;
  // Ends every transfer on the handle that is still under way, dropping
  // failures: the handle is about to be closed.
  virtual void StopTransfers() noexcept {}

  std::string file_name_;
  std::string aside_name_;  // where the contents are written aside, until committed
  // The backend that opened the file: every later call on its handle,
  // closing included, goes to it, whatever backend is current by then.
  TFileApi* api_ = nullptr;
  bool is_open_ = false;
  TFileHandle handle_ = 0;
};

class TBufferedFile : public TBaseBuffer {
 public:
  // buffer_size is at most 65535 (the window is addressed with 16 bits).
  TBufferedFile(const std::string& file_name, std::int32_t buffer_size);

  void FillBuffer() override;
  void FlushBuffer() override;
  void Open(bool read_write) override;
  void Rewrite() override;
  void RewriteAside() override;
  void Close() override;
  bool Eof() override;
  std::int64_t Position() override;
  std::int64_t Size() override;
  void Seek(std::int64_t pos) override;
  void Read(void* buf, std::uint16_t count, std::uint16_t& done) override;
  void Write(const void* buf, std::uint16_t count, std::uint16_t& done) override;
  // Writes count bytes, any number, as a run of Writes would: the file
  // and the window end up the same. The windows that the bytes cover
  // whole go from buf to the file directly, without passing through the
  // window, and without first being loaded from the file, for they are
  // overwritten whole. For texts many windows long.
  void WriteLong(const std::uint8_t* buf, std::size_t count);
  void ReadAt(void* buf, std::uint16_t count, std::int64_t pos, std::uint16_t& done) override;
  void Flush() override;
  // Reads the count bytes at the file's offset pos into bytes, past the
  // window, which stays as it is: for the workers, which read the input's
  // tables themselves, from several threads at once. Only for a file open
  // for reading only, and only bytes the file held when it was opened:
  // bytes not there (the file was cut short since) raise IoError, as a
  // window read short does, but leave the file as it was, for this may
  // be any thread's.
  void ReadShared(std::int64_t pos, std::uint8_t* bytes, std::size_t count) const;
  // The message of a read that finds the file's bytes not as they were.
  std::string ChangedWhileRead() const;
  // From now on, until the file is closed, what the window writes goes to
  // the file behind the caller's back, on a thread of its own
  // (io/write_behind.h); a write's failure is raised by a later transfer or
  // by Close. For a file this program created or emptied (Rewrite,
  // RewriteAside) and that nothing else writes meanwhile; it must be open.
  void WriteBehind();

  // A file whose positioning, read or write failed stays failed: every
  // later transfer to or from the system raises the same IoError again
  // without calling it, and Close closes the handle and raises it too. A
  // writer that cannot raise (a destructor) records its failure here.
  bool Failed() const { return !failure_.empty(); }
  void RecordFailure(const IoError& error) {
    if (!Failed()) failure_ = error.what();
  }

  // Fast paths on the window for the readers and writers of the stream,
  // inline because they serve every value. They do what Read and Write do
  // when a transfer lies inside the window, without copying through a
  // buffer of the caller's; any other transfer goes through Read or Write.
  //
  // The count valid bytes at the position, or nullptr when the window holds
  // fewer (Read's fast path); Skip(count) then moves the position past them.
  const std::uint8_t* ReadWindow(std::int32_t count) const {
    return buffer_pos_ + count <= buffer_count_ ? buffer_.get() + buffer_pos_ : nullptr;
  }
  void Skip(std::int32_t count) { buffer_pos_ += count; }
  // The number of valid bytes after the position: ReadWindow gives up to
  // that many.
  std::int32_t WindowLeft() const { return buffer_count_ - buffer_pos_; }
  // Room for up to count bytes at the position when the position is at the
  // end of the valid bytes and the window's capacity holds count more
  // (Write's fast path when appending), else nullptr; Wrote(used) then
  // stores the first used bytes written there as Write stores them. The
  // rest of the room lies beyond the valid bytes, so a writer may use it as
  // scratch space: it never reaches the file.
  char* WriteWindow(std::int32_t count) {
    const bool room = buffer_pos_ == buffer_count_ && buffer_pos_ + count <= buffer_size_;
    return room ? reinterpret_cast<char*>(buffer_.get()) + buffer_pos_ : nullptr;
  }
  // The capacity left after the position when the position is at the end
  // of the valid bytes, else 0: the most WriteWindow can give.
  std::int32_t AppendRoom() const { return buffer_pos_ == buffer_count_ ? buffer_size_ - buffer_pos_ : 0; }
  void Wrote(std::int32_t used) {
    dirty_ = true;
    buffer_pos_ += used;
    if (buffer_pos_ > buffer_count_) buffer_count_ = buffer_pos_;
  }

  // The window's state, for tests and for the stream's fast paths.
  std::int32_t BufferSize() const { return buffer_size_; }
  std::int32_t BufferCount() const { return buffer_count_; }
  std::int64_t BufferOffset() const { return buffer_offset_; }
  std::int32_t BufferPos() const { return buffer_pos_; }
  bool Dirty() const { return dirty_; }

 protected:
  void StopTransfers() noexcept override;

 private:
  void ReadAcrossWindows(std::uint8_t* out, std::uint16_t count, std::uint16_t& done);
  void WriteAcrossWindows(const std::uint8_t* in, std::uint16_t count, std::uint16_t& done);
  // The system's transfers, each refused at once once the file has failed,
  // and each failure recorded: call, run through System.
  template <typename TCall>
  auto System(const TCall& call) -> decltype(call());
  void SystemSeek(std::int64_t pos);
  std::int32_t SystemRead(std::int64_t pos, std::uint8_t* buf, std::int32_t count);
  // Writes count bytes at the file's offset pos: at once, or behind.
  void WriteAt(std::int64_t pos, const std::uint8_t* buf, std::int32_t count);
  // Waits until every write behind is in the file; raises its failure.
  void DrainBehind();
  void ThrowIfFailed() const;
  // Resets the window to the file's start, empty and clean.
  void ResetWindow();

  std::unique_ptr<std::uint8_t[]> buffer_;
  std::int32_t buffer_size_;
  std::int32_t buffer_count_ = 0;
  std::int64_t buffer_offset_ = 0;
  std::int32_t buffer_pos_ = 0;
  bool dirty_ = false;
  bool read_only_ = false;
  // The size of a file open for reading only, taken from its handle when it
  // was opened: what it holds then is what is read, bytes appended later
  // are not, and one that is cut short meanwhile fails the read.
  std::int64_t fixed_size_ = -1;
  std::string failure_;  // the first failure's message, empty while none
  // Of a file this program created or emptied: where the bytes written to
  // it end, beyond which it holds nothing, so that a window there is
  // empty without asking the system. -1 for a file opened as it was.
  std::int64_t written_end_ = -1;
  std::unique_ptr<TWriteBehind> behind_;  // while writing behind
};

}  // namespace tessel
