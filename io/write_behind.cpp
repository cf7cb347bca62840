// tessel: dumps X2 BOB model files as commented text.
#include "io/write_behind.h"

#include <algorithm>
#include <utility>

namespace tessel {

TWriteBehind::TWriteBehind(TFileApi& api, TFileHandle handle)
    : api_(api), handle_(handle), thread_([this] { Work(); }) {}

TWriteBehind::~TWriteBehind() {
  {
    std::unique_lock lock(mutex_);
    SendFilling(lock);
    stopping_ = true;
  }
  changed_.notify_all();
  thread_.join();
  if (reserved_end_ != 0) api_.ReleaseRoom(handle_);
}

void TWriteBehind::ThrowIfFailed(std::unique_lock<std::mutex>& lock) {
  if (failure_.empty()) return;
  std::string message = failure_;
  lock.unlock();
  throw IoError(message);
}

// Queues the run being filled, if it holds anything; a new one takes the
// memory of a written run, or waits for one while kRuns are out.
void TWriteBehind::SendFilling(std::unique_lock<std::mutex>& lock) {
  if (filling_.bytes.empty()) return;
  changed_.wait(lock, [this] { return runs_out_ < kRuns || !failure_.empty(); });
  queued_.push_back(std::move(filling_));
  ++runs_out_;
  filling_ = {};
  if (!spare_.empty()) {
    filling_ = std::move(spare_.back());
    spare_.pop_back();
  }
  lock.unlock();
  changed_.notify_all();
  lock.lock();
}

void TWriteBehind::Submit(std::int64_t pos, const std::uint8_t* bytes, std::int32_t count) {
  const auto size = static_cast<std::size_t>(count);
  std::unique_lock lock(mutex_);
  ThrowIfFailed(lock);
  const bool follows = filling_.pos + static_cast<std::int64_t>(filling_.bytes.size()) == pos;
  if (!filling_.bytes.empty() && (!follows || filling_.bytes.size() + size > kRunBytes)) SendFilling(lock);
  ThrowIfFailed(lock);
  std::vector<std::uint8_t>& run = filling_.bytes;
  if (run.empty()) filling_.pos = pos;
  // A small file's one run takes what it holds; a run that grows takes a
  // run's room at once, so that it moves once at most.
  if (run.capacity() < run.size() + size) run.reserve(std::max(run.size() + size, run.empty() ? size : kRunBytes));
  run.insert(run.end(), bytes, bytes + size);
}

void TWriteBehind::Drain() {
  std::unique_lock lock(mutex_);
  SendFilling(lock);
  changed_.wait(lock, [this] { return runs_out_ == 0; });
  ThrowIfFailed(lock);
}

// A run holds at most kRunBytes (a window is far less): one write of the
// system.
void TWriteBehind::WriteRun(const TRun& run) {
  ReserveAhead(run);
  api_.SeekTo(handle_, run.pos);
  api_.WriteBytes(handle_, run.bytes.data(), static_cast<std::int32_t>(run.bytes.size()));
}

// Room for the run and kReserveBytes past it, when the run reaches past
// the room reserved so far.
void TWriteBehind::ReserveAhead(const TRun& run) {
  const std::int64_t end = run.pos + static_cast<std::int64_t>(run.bytes.size());
  if (end <= reserved_end_) return;
  const std::int64_t from = std::max(reserved_end_, run.pos);
  reserved_end_ = end + kReserveBytes;
  api_.ReserveRoom(handle_, from, reserved_end_ - from);
}

// Writes the queued runs in order until the owner asks the end and nothing
// is queued; after a failure the runs are dropped unwritten.
void TWriteBehind::Work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return stopping_ || !queued_.empty(); });
    if (queued_.empty()) return;
    TRun run = std::move(queued_.front());
    queued_.pop_front();
    const bool write = failure_.empty();
    lock.unlock();
    std::string failure;
    if (write) {
      try {
        WriteRun(run);
      } catch (const IoError& error) {
        failure = error.what();
      }
    }
    run.bytes.clear();
    lock.lock();
    if (failure_.empty()) failure_ = std::move(failure);
    spare_.push_back(std::move(run));
    --runs_out_;
    lock.unlock();
    changed_.notify_all();
    lock.lock();
  }
}

}  // namespace tessel
