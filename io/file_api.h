// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The one seam between the program and the operating system's files.
// A backend implements it for POSIX, for Win32, or in memory (tests and
// the fuzzer). Every failure raises IoError naming the file and the reason.
// Calls on different handles may come from different threads at once (the
// dump's writes behind run on a thread of their own); calls on one handle
// come from one thread at a time, but for reads (ReadBytesAt), which may
// come from several at once (the workers read the input's tables).

#include <cstdint>
#include <string>

#include "io/io_error.h"

namespace tessel {

using TFileHandle = std::intptr_t;

class TFileApi {
 public:
  virtual ~TFileApi() = default;

  // Opens an existing regular file (never creating it) for reading while
  // other openers may read but not write it; with read_write, for reading
  // and writing while others may read and write. The open itself never
  // waits (a FIFO is not waited on); what it opened is then checked on the
  // handle: a folder or nothing at name raises IoError of TIoFault::NotFound,
  // anything but a regular file TIoFault::NotRegular.
  virtual TFileHandle OpenExisting(const std::string& name, bool read_write) = 0;
  // Creates the file, or truncates it to length 0, for reading and writing;
  // others may read and write. Refused, before anything is truncated, when
  // the file is held open by a reader that denies writing.
  virtual TFileHandle CreateOrTruncate(const std::string& name) = 0;
  // Creates a new, empty file for reading and writing in the folder of
  // final_name, under a name no other file has (returned in temp_name),
  // where a file's new contents are written before ReplaceFile moves them
  // to final_name. Until then a file at final_name stays as it was.
  // Refused, with a message that names final_name, when final_name is a
  // folder or names a file held open by a reader that denies writing (by
  // its own name, a hard or a symbolic link). While the file exists, an
  // interrupt or termination of the process removes it.
  virtual TFileHandle CreateTemporary(const std::string& final_name, std::string& temp_name) = 0;
  // Moves the closed file temp_name to name, replacing whatever stands at
  // name: a file, or a symbolic link itself, never the file it points to.
  virtual void ReplaceFile(const std::string& temp_name, const std::string& name) = 0;
  // Removes the closed file name; nothing happens when it is gone already.
  virtual void RemoveFile(const std::string& name) noexcept = 0;
  // Positions the file at pos, counted from its start, for WriteBytes.
  virtual void SeekTo(TFileHandle handle, std::int64_t pos) = 0;
  // Reads up to count bytes from the file's offset pos on; returns the
  // number read (0 at or past the end). Where the next WriteBytes writes
  // is unknown afterwards.
  virtual std::int32_t ReadBytesAt(TFileHandle handle, std::int64_t pos, void* buf, std::int32_t count) = 0;
  // Writes all count bytes at the position.
  virtual void WriteBytes(TFileHandle handle, const void* buf, std::int32_t count) = 0;
  // The file's size, or -1 when the system reports failure.
  virtual std::int64_t SizeOf(TFileHandle handle) = 0;
  // A hint for a file being written: the system may allocate the file's
  // room for count bytes from pos at once, without changing its size, so
  // that the writes there need not allocate it page by page. Nothing
  // happens where the system cannot, and a failure (a full disk) is
  // ignored: the writes meet it themselves.
  virtual void ReserveRoom(TFileHandle /*handle*/, std::int64_t /*pos*/, std::int64_t /*count*/) noexcept {}
  // Gives back the room reserved past the file's end; its contents and
  // size stay as they are.
  virtual void ReleaseRoom(TFileHandle /*handle*/) noexcept {}
  virtual void CloseHandle(TFileHandle handle) = 0;
  // True when a regular file (not a directory) exists at name.
  virtual bool IsFile(const std::string& name) = 0;
};

// The backend in use: the operating system's unless a test or the fuzzer
// installed another one.
TFileApi& FileApi();
// Installs a backend (nullptr restores the operating system's); returns the
// previous one.
TFileApi* SetFileApi(TFileApi* api);
// The operating system's backend.
TFileApi& NativeFileApi();

// Reads a whole file through the current backend.
std::string ReadWholeFile(const std::string& name);

}  // namespace tessel
