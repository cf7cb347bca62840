// tessel: dumps X2 BOB model files as commented text.
#include "io/text_pieces.h"

#include <algorithm>
#include <memory>
#include <utility>

#include "io/out_stream.h"
#include "io/table_writer.h"

namespace tessel {

// Formats pieces of text on worker threads and writes them to a stream from the calling thread, in
// the order they were added. For each piece the caller fills Input and Reads, then calls Add, and
// ends the stretch with Finish. TTextPieces holds the first piece back; a second one moves it into
// the ring, where workers take slots at next_job_ and the caller writes and frees them at oldest_.
// Changes to the ring's counters happen under mutex_, while a slot's input and text are used by
// one thread at a time without it. RunAll lends the same threads to numbered tasks.
TPieceWorkers::TPieceWorkers(unsigned threads) : slots_(2 * std::max(threads, 1u) + 2) {
  threads = std::max(threads, 1u);
  threads_.reserve(threads);
  try {
    for (unsigned i = 0; i < threads; ++i) threads_.emplace_back([this] { Work(); });
  } catch (...) {  // the system gave no more threads: those started stop
    // The destructor does not run when the constructor throws, and destroying a thread that is
    // still joinable would end the program.
    Stop();
    throw;
  }
}

TPieceWorkers::~TPieceWorkers() { Stop(); }

void TPieceWorkers::Stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.notify_all();
  for (std::thread& thread : threads_) thread.join();
  threads_.clear();
}

std::vector<std::uint8_t>& TPieceWorkers::NextInput(TOutStream& out) {
  // In a full ring the next slot is the oldest one again, so that piece must be written first.
  // With one worker there are 4 slots: oldest_ 3 and pending_ 2 give slot 1.
  if (pending_ == slots_.size()) WriteOldest(out);
  std::vector<std::uint8_t>& input = slots_[(oldest_ + pending_) % slots_.size()].input;
  input.clear();
  return input;
}

std::vector<TInputExtent>& TPieceWorkers::NextReads(TOutStream& out) {
  if (pending_ == slots_.size()) WriteOldest(out);
  std::vector<TInputExtent>& reads = slots_[(oldest_ + pending_) % slots_.size()].reads;
  reads.clear();
  return reads;
}

namespace {

// The bytes the extents hold, all together.
std::size_t ExtentBytes(const std::vector<TInputExtent>& reads) {
  std::size_t bytes = 0;
  for (const TInputExtent& read : reads) bytes += read.count;
  return bytes;
}

// The extents' bytes onto the end of input.
void ReadExtents(std::vector<std::uint8_t>& input, const std::vector<TInputExtent>& reads) {
  std::size_t at = input.size();
  input.resize(at + ExtentBytes(reads));
  for (const TInputExtent& read : reads) {
    read.file->ReadShared(read.at, input.data() + at, read.count);
    at += read.count;
  }
}

}  // namespace

void TPieceWorkers::Add(TOutStream& out, TPieceJob job) {
  if (pending_ == slots_.size()) WriteOldest(out);
  TSlot& slot = slots_[(oldest_ + pending_) % slots_.size()];
  const std::size_t bytes = slot.input.size() + ExtentBytes(slot.reads);
  // Writing pieces here moves oldest_ up by one and pending_ down by one each time, so their sum,
  // and with it the slot chosen above, stays the same.
  MakeRoom(out, bytes);
  {
    const std::lock_guard lock(mutex_);
    in_flight_ += bytes;
    slot.bytes = bytes;
    slot.job = std::move(job);
    slot.done = false;
    slot.error = nullptr;
    slot.text.Clear();
    ++pending_;
    ++waiting_jobs_;
    // Waking a thread costs the main thread about as much as reading a
    // piece: a worker is woken only when there are more waiting pieces
    // than workers awake (or being woken) to take them up. A worker that
    // finishes a piece takes the next one without being woken.
    const std::size_t awake = threads_.size() - sleeping_ + wakes_;
    // With 4 threads, 3 sleeping and 1 of those woken, awake is 2: a third waiting piece wakes
    // another worker, a second one does not.
    if (waiting_jobs_ <= awake || sleeping_ <= wakes_) return;
    ++wakes_;
  }
  work_.notify_one();
}

void TPieceWorkers::MakeRoom(TOutStream& out, std::size_t bytes) {
  for (;;) {
    {
      const std::lock_guard lock(mutex_);
      // An empty ring takes a piece of any size; otherwise one larger than kRingBytes would wait
      // for a piece that does not exist.
      if (pending_ == 0 || in_flight_ + bytes <= kRingBytes) return;
    }
    WriteOldest(out);
  }
}

void TPieceWorkers::Recycle(TSlot& slot) {
  slot.job = nullptr;
  slot.error = nullptr;
  // A text block grows by doubling, from 64 KiB, by at most a room at a
  // time.
  const std::size_t used = slot.text.Text().size();
  // An upper estimate of the block's storage, which never shrinks between pieces: 100 KiB of text
  // counts as 2 * (100 + 1) = 202 KiB.
  if (used != 0) slot.text_room = std::max({slot.text_room, std::size_t{64} << 10, 2 * (used + TDumpWriter::kMaxRoom)});
  const std::size_t held = slot.input.capacity() + slot.text_room;
  // The slot's earlier share comes off first, so that it is not counted twice in the test below.
  kept_ -= slot.kept;
  slot.kept = 0;
  slot.input.clear();
  slot.reads.clear();
  slot.text.Clear();
  if (kept_ + held > kKeptBytes) {
    slot.input = std::vector<std::uint8_t>();
    slot.text = TTextBlock();
    slot.text_room = 0;
    return;
  }
  slot.kept = held;
  kept_ += held;
}

// Waits for the oldest piece and writes it; its slot is free afterwards,
// also when its job failed or the writing does.
void TPieceWorkers::WriteOldest(TOutStream& out) {
  TSlot* slot = nullptr;
  {
    std::unique_lock lock(mutex_);
    slot = &slots_[oldest_];
    done_.wait(lock, [slot] { return slot->done; });
  }
  // Released only when this function ends, because Recycle clears the text being written. The
  // mutex is not held during the writing, so workers go on meanwhile.
  struct TRelease {
    TPieceWorkers& workers;
    TSlot& slot;
    ~TRelease() {
      const std::lock_guard lock(workers.mutex_);
      workers.in_flight_ -= slot.bytes;
      workers.Recycle(slot);
      workers.oldest_ = (workers.oldest_ + 1) % workers.slots_.size();
      --workers.pending_;
    }
  } release{*this, *slot};
  if (slot->error) std::rethrow_exception(slot->error);
  const std::string_view text = slot->text.Text();
  if (!text.empty()) WriteText(out, text);
  if (slot->text.Rest()) {
    TDumpWriter rest(out);
    slot->text.Rest()(rest);
  }
}

void TPieceWorkers::WaitForAll() {
  std::unique_lock lock(mutex_);
  done_.wait(lock, [this] {
    for (std::size_t i = 0; i < pending_; ++i) {
      if (!slots_[(oldest_ + i) % slots_.size()].done) return false;
    }
    return true;
  });
  for (std::size_t i = 0; i < pending_; ++i) Recycle(slots_[(oldest_ + i) % slots_.size()]);
  // Every pending piece was taken by a worker, so this brings oldest_ level with next_job_ again;
  // setting it to 0 would part the two.
  oldest_ = (oldest_ + pending_) % slots_.size();
  pending_ = 0;
  in_flight_ = 0;
}

void TPieceWorkers::RunAll(std::size_t count, const std::function<void(std::size_t)>& job) {
  std::unique_lock lock(mutex_);
  task_job_ = &job;
  next_task_ = 0;
  task_count_ = count;
  tasks_done_ = 0;
  task_error_ = nullptr;
  work_.notify_all();
  RunTasks(lock);
  // Workers may still be running tasks when none is left to start, and job belongs to the caller,
  // so it must outlive them all. A count of 0 passes at once.
  done_.wait(lock, [this] { return tasks_done_ == task_count_; });
  task_job_ = nullptr;
  task_count_ = 0;
  if (task_error_) std::rethrow_exception(std::exchange(task_error_, nullptr));
}

void TPieceWorkers::RunTasks(std::unique_lock<std::mutex>& lock) {
  while (next_task_ < task_count_) {
    // Taken under the lock, so each index goes to one thread. A task that fails does not keep the
    // later ones from running.
    const std::size_t task = next_task_++;
    const std::function<void(std::size_t)>& job = *task_job_;
    lock.unlock();
    std::exception_ptr error;
    try {
      job(task);
    } catch (...) {
      error = std::current_exception();
    }
    lock.lock();
    if (error && !task_error_) task_error_ = error;
    if (++tasks_done_ == task_count_) done_.notify_all();
  }
}

void TPieceWorkers::Work() {
  for (;;) {
    TSlot* slot = nullptr;
    {
      std::unique_lock lock(mutex_);
      while (waiting_jobs_ == 0 && next_task_ >= task_count_ && !stopping_) {
        ++sleeping_;
        work_.wait(lock);
        --sleeping_;
        // RunAll, Stop and spurious wakeups also end the wait without adding to wakes_, so it may
        // be 0 here and must not wrap around.
        if (wakes_ != 0) --wakes_;
      }
      if (next_task_ < task_count_) {
        RunTasks(lock);
        continue;
      }
      if (waiting_jobs_ == 0) return;  // stopping, and nothing left to do
      slot = &slots_[next_job_];
      next_job_ = (next_job_ + 1) % slots_.size();
      --waiting_jobs_;
    }
    Format(*slot);
    {
      const std::lock_guard lock(mutex_);
      // The piece now counts with what it holds.
      const std::size_t bytes = slot->input.size() + slot->text.Text().size();
      // A piece of 100 KiB input that became 250 KiB of text now counts 350 KiB.
      in_flight_ = in_flight_ - slot->bytes + bytes;
      slot->bytes = bytes;
      slot->done = true;
    }
    done_.notify_all();
  }
}

void TPieceWorkers::Format(TSlot& slot) {
  try {
    ReadExtents(slot.input, slot.reads);
    // Destroyed at the end of the try block, which commits its last bytes to the block before Work
    // measures the text.
    TDumpWriter text(slot.text);
    slot.job(text, slot.input);
  } catch (...) {
    slot.error = std::current_exception();
  }
}

TTextPieces::~TTextPieces() {
  // Jobs may read memory that the caller frees next, so none may still be running. A piece still
  // held is dropped without being formatted.
  if (workers_ != nullptr) workers_->WaitForAll();
}

std::vector<std::uint8_t>& TTextPieces::Input() {
  // The held piece's bytes are still in input_, so it has to move on before that is cleared for
  // the next piece.
  if (held_) Start();
  if (workers_ != nullptr) return workers_->NextInput(out_);
  input_.clear();
  return input_;
}

std::vector<TInputExtent>& TTextPieces::Reads() {
  if (held_) Start();
  if (workers_ != nullptr) return workers_->NextReads(out_);
  reads_.clear();
  return reads_;
}

void TTextPieces::Add(TPieceJob job) {
  if (held_) Start();
  if (workers_ != nullptr) {
    workers_->Add(out_, std::move(job));
  } else {
    held_ = std::move(job);
  }
}

void TTextPieces::Start() {
  workers_ = tables_.Workers();
  if (workers_ == nullptr) {
    WriteHeld();
    return;
  }
  // Swapping hands the held bytes to the slot without a copy. Both calls reach the same slot,
  // since nothing is added between them.
  workers_->NextInput(out_).swap(input_);
  workers_->NextReads(out_).swap(reads_);
  input_.clear();
  reads_.clear();
  workers_->Add(out_, std::move(held_));
  held_ = nullptr;
}

void TTextPieces::WriteHeld() {
  TPieceJob job = std::move(held_);
  // A moved-from function may still test as set, and held_ decides whether a piece waits. Cleared
  // before the job runs, it is not run again if the job throws.
  held_ = nullptr;
  ReadExtents(input_, reads_);
  TDumpWriter text(out_);
  job(text, input_);
  input_.clear();
  reads_.clear();
}

void TTextPieces::Finish() {
  // Still held here means that no second piece came, or that there are no workers and this is the
  // last piece.
  if (held_) WriteHeld();
  if (workers_ == nullptr) return;
  while (workers_->pending_ != 0) workers_->WriteOldest(out_);
}

}  // namespace tessel
