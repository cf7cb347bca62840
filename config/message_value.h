// tessel: dumps X2 BOB model files as commented text.
#pragma once

// A configuration text quoted in a console message: a value of any length
// may stand in the file, the message shows its start.

#include <cstddef>
#include <string>
#include <string_view>

namespace tessel {

inline constexpr std::size_t kMessageValueLength = 60;

// The text whole while it has at most kMessageValueLength bytes; otherwise
// its first kMessageValueLength bytes and "...", the mark that it was cut.
inline std::string MessageValue(std::string_view text) {
  if (text.size() <= kMessageValueLength) return std::string(text);
  return std::string(text.substr(0, kMessageValueLength)) + "...";
}

}  // namespace tessel
