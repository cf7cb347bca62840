// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Large stretches of the dump (the tables of a body with millions of
// points, the frames of a long path) are cut into pieces that worker
// threads format into memory at the same time, while the main thread
// writes the finished pieces to the dump in the order they were added. The
// dump's bytes are the same as if one writer had written them all: each
// piece is formatted by the same code, only into a TTextBlock.
//
// Only the main thread touches the streams: a piece's job may read memory
// that nobody changes while it runs (the body's tables, the configuration,
// bytes copied out of the input) and write its own block, nothing else.
//
// TPieceWorkers owns the threads and a ring of slots, each a piece's input
// (bytes the main thread copies for it) and its text, reused piece after
// piece so that both find their memory in place. A piece's text stops
// where its block is full (TDumpWriter::Full), leaving the rest to be
// written in line after it, so each piece takes at most a full block and
// one row of text; the ring counts a piece by its input until it is
// formatted, then by its text too, and the pieces in flight stay within
// kRingBytes besides the blocks being filled (one per worker).
// TTextPieces is one stretch being written: Add its pieces, then Finish;
// the table writer (io/table_writer.h) is what decoders use.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "io/out_stream.h"
#include "io/text_writer.h"

namespace tessel {

class TTableWriter;

// Formats one piece through text, from what its input holds.
using TPieceJob = std::function<void(TDumpWriter& text, std::span<const std::uint8_t> input)>;

// Bytes of the input file that a piece's input ends with: read by the
// thread that formats the piece (TBufferedFile::ReadShared), after the
// bytes the main thread put there, so that the main thread does not copy
// a table that stands in the input.
struct TInputExtent {
  const TBufferedFile* file = nullptr;
  std::int64_t at = 0;
  std::size_t count = 0;
};

class TPieceWorkers {
 public:
  // The input and text of the pieces added and not yet written, at most:
  // a piece counts with its input until it is formatted, then with its
  // text too. Only a ring without pieces takes one past it.
  static constexpr std::size_t kRingBytes = std::size_t{4} << 20;
  // The memory the slots keep between pieces, all together, at most; a slot
  // past it gives its memory back.
  static constexpr std::size_t kKeptBytes = std::size_t{2} << 20;

  // threads workers (at least one), and a ring of two slots for each and
  // two more.
  explicit TPieceWorkers(unsigned threads);
  ~TPieceWorkers();
  TPieceWorkers(const TPieceWorkers&) = delete;
  TPieceWorkers& operator=(const TPieceWorkers&) = delete;

  // Runs job(0) to job(count - 1) on the workers and the calling thread,
  // and returns when all have; the first exception of a job then passes
  // on. Not while a stretch of pieces is pending.
  void RunAll(std::size_t count, const std::function<void(std::size_t)>& job);

 private:
  friend class TTextPieces;
  struct TSlot {
    std::vector<std::uint8_t> input;
    std::vector<TInputExtent> reads;  // read onto the end of input before the job runs
    TTextBlock text;
    TPieceJob job;
    std::size_t bytes = 0;      // what the piece counts in the ring
    std::size_t text_room = 0;  // the most its text's memory may have grown to
    std::size_t kept = 0;       // what the slot counts among the kept memory
    bool done = false;
    std::exception_ptr error;
  };

  // The main thread's side.
  std::vector<std::uint8_t>& NextInput(TOutStream& out);
  std::vector<TInputExtent>& NextReads(TOutStream& out);
  void Add(TOutStream& out, TPieceJob job);
  // Writes pieces until bytes more fit into the ring.
  void MakeRoom(TOutStream& out, std::size_t bytes);
  void WriteOldest(TOutStream& out);
  void WaitForAll();  // without writing: what is pending is dropped
  // Empties a slot whose piece is gone, keeping its memory while the kept
  // memory of all slots stays within kKeptBytes.
  void Recycle(TSlot& slot);

  void Stop();  // ends and joins the threads

  // A worker's side.
  void Work();
  static void Format(TSlot& slot);
  // Runs tasks of RunAll while there are any; the lock is held between.
  void RunTasks(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable work_;  // a piece waits, or the workers stop
  std::condition_variable done_;  // a piece is formatted
  std::vector<TSlot> slots_;      // the ring
  std::size_t oldest_ = 0;        // the ring's first piece in the dump's order
  std::size_t pending_ = 0;       // pieces added and not yet written
  std::size_t next_job_ = 0;      // the next piece a worker takes
  std::size_t waiting_jobs_ = 0;  // pieces added that no worker took yet
  std::size_t sleeping_ = 0;      // workers waiting for work
  std::size_t wakes_ = 0;         // of them, those woken and not yet running
  std::size_t in_flight_ = 0;     // the bytes of the pending pieces
  std::size_t kept_ = 0;          // the memory slots keep between pieces
  bool stopping_ = false;
  // The tasks of RunAll: job(next_task_) is the next one to start.
  const std::function<void(std::size_t)>* task_job_ = nullptr;
  std::size_t next_task_ = 0;
  std::size_t task_count_ = 0;
  std::size_t tasks_done_ = 0;
  std::exception_ptr task_error_;
  std::vector<std::thread> threads_;
};

// One stretch of the dump written in pieces. The first piece is held
// until a second one comes: a stretch of one piece is written in line, and
// the workers start only for longer ones (nor at all where the table
// writer has none: then each piece is written in line). Destroyed before Finish
// (an exception on its way), it waits for the pieces being formatted and
// writes nothing more.
class TTextPieces {
 public:
  // The pieces go to out, formatted on the workers of tables once a
  // second piece comes.
  TTextPieces(TOutStream& out, TTableWriter& tables) : out_(out), tables_(tables) {}
  ~TTextPieces();
  TTextPieces(const TTextPieces&) = delete;
  TTextPieces& operator=(const TTextPieces&) = delete;

  // The input of the piece Add queues next, empty: fill it, then Add. May
  // first write finished pieces to make room.
  std::vector<std::uint8_t>& Input();
  // The input's bytes to be read from the input file after those, none
  // when it begins.
  std::vector<TInputExtent>& Reads();
  // Queues job to format the next piece from its input (empty unless
  // Input was filled); may first write finished pieces.
  void Add(TPieceJob job);
  // Writes every piece still pending, in order. An exception of a job
  // passes on here, or where its piece is written.
  void Finish();

 private:
  void Start();  // the second piece comes: the held one goes on
  void WriteHeld();

  TOutStream& out_;
  TTableWriter& tables_;
  TPieceWorkers* workers_ = nullptr;  // once started, if there are any
  TPieceJob held_;                    // the first piece, held
  std::vector<std::uint8_t> input_;   // its input, or of a piece in line
  std::vector<TInputExtent> reads_;
};

}  // namespace tessel
