// tessel: dumps X2 BOB model files as commented text.
#pragma once

// What each system's process services provide to the common console code.

#include <string_view>

namespace tessel {

// Writes bytes unchanged to standard error (to_error) or standard output.
void NativeConsoleWrite(bool to_error, std::string_view bytes);

}  // namespace tessel
