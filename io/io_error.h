// tessel: dumps X2 BOB model files as commented text.
#pragma once

#include <stdexcept>
#include <string>

namespace tessel {

// A failure of the file layer: a refused open or create, a failing
// positioning, read or write. It names the file and the system's reason.
class IoError : public std::runtime_error {
 public:
  explicit IoError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace tessel
