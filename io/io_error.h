// tessel: dumps X2 BOB model files as commented text.
#pragma once

#include <stdexcept>
#include <string>

namespace tessel {

// What kind of failure an IoError is, where the run answers kinds apart:
// an input that is not there (or is a folder) and one that is not a
// regular file get start-up messages of their own.
enum class TIoFault {
  Other,
  NotFound,    // nothing, or a folder, stands at the name
  NotRegular,  // a FIFO, a device, a socket: not a file that can be read to its end
};

// A failure of the file layer: a refused open or create, a failing
// positioning, read or write. It names the file and the system's reason.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message, TIoFault fault = TIoFault::Other)
      : std::runtime_error(message), fault_(fault) {}
  TIoFault Fault() const { return fault_; }

 private:
  TIoFault fault_;
};

}  // namespace tessel
