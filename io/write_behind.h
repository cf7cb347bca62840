// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Writing behind: the windows a writer leaves are copied into runs of
// consecutive bytes and written to the file by a thread of its own, so
// that the thread that formats the dump does not wait for the system's
// writes. A run goes to the system when it is full, when the next bytes
// do not follow it in the file, and when the owner drains the queue.
//
// The owner keeps every other call on the file's handle for after Drain:
// only this thread uses the handle while runs are pending. The first
// failure of a write is kept; the runs after it are dropped, and Submit and
// Drain raise it (Submit at once, so that a full disk stops the dump at
// its next window, not at its end).

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "io/file_api.h"

namespace tessel {

class TWriteBehind {
 public:
  // Bytes of one run, and the runs that may be pending at once: the
  // memory it holds is at most kRuns + 1 runs, those pending and the one
  // being filled.
  static constexpr std::size_t kRunBytes = 256 * 1024;
  static constexpr std::size_t kRuns = 4;
  // The file's room is reserved this much at a time ahead of the runs
  // (TFileApi::ReserveRoom): writes into room the file system has
  // allocated already take it a third less time, most of all while the
  // other processors are busy formatting.
  static constexpr std::int64_t kReserveBytes = std::int64_t{16} << 20;

  TWriteBehind(TFileApi& api, TFileHandle handle);
  // Waits for the pending runs (a failure is dropped: the owner has given
  // the file up, or raised it already), ends the thread and gives back the
  // file's room reserved past what was written.
  ~TWriteBehind();
  TWriteBehind(const TWriteBehind&) = delete;
  TWriteBehind& operator=(const TWriteBehind&) = delete;

  // Copies count bytes (a window's at most) that belong at the file's
  // offset pos into the queue; waits while all runs are pending. Raises the
  // first failure.
  void Submit(std::int64_t pos, const std::uint8_t* bytes, std::int32_t count);
  // Writes what is queued and waits until the system has it all. Raises
  // the first failure.
  void Drain();

 private:
  struct TRun {
    std::int64_t pos = 0;
    std::vector<std::uint8_t> bytes;
  };
  void SendFilling(std::unique_lock<std::mutex>& lock);
  void ThrowIfFailed(std::unique_lock<std::mutex>& lock);
  void Work();
  void WriteRun(const TRun& run);
  void ReserveAhead(const TRun& run);

  TFileApi& api_;
  const TFileHandle handle_;

  std::mutex mutex_;
  std::condition_variable changed_;  // a run was queued or written, or the end asked
  TRun filling_;                     // the run being filled, not yet queued
  std::deque<TRun> queued_;          // runs waiting for the thread, in file order
  std::vector<TRun> spare_;          // written runs, their memory kept for reuse
  std::size_t runs_out_ = 0;         // runs queued or being written
  std::int64_t reserved_end_ = 0;    // the file's room is reserved up to here (the thread's)
  std::string failure_;              // the first failure's message
  bool stopping_ = false;
  std::thread thread_;
};

}  // namespace tessel
