// tessel: dumps X2 BOB model files as commented text.
#include "io/table_writer.h"

#include <system_error>

#include "io/process.h"

namespace tessel {

namespace {

// More threads than this gain nothing: the main thread reading the input
// and writing the pieces is then the limit (a 100 MB model or scene takes
// no less time on 12 or 15 processors than on 8), and each thread costs its
// stack.
constexpr unsigned kMostWorkers = 8;

// Where the system gives no threads, everything is written in line.
std::unique_ptr<TPieceWorkers> StartWorkers() {
  const unsigned processors = UsableProcessors();
  if (processors <= 1) return nullptr;
  try {
    return std::make_unique<TPieceWorkers>(std::min(processors, kMostWorkers));
  } catch (const std::system_error&) {
    return nullptr;
  }
}

}  // namespace

TPieceWorkers* TTableWriter::Workers() {
  if (!chosen_) {
    chosen_ = true;
    own_ = StartWorkers();
    workers_ = own_.get();
  }
  return workers_;
}

void TTableWriter::RunAll(std::size_t count, const std::function<void(std::size_t)>& job) {
  TPieceWorkers* workers = count > 1 ? Workers() : nullptr;
  if (workers != nullptr) {
    workers->RunAll(count, job);
    return;
  }
  for (std::size_t i = 0; i < count; ++i) job(i);
}

}  // namespace tessel
