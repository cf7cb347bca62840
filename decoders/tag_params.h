// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Tagged parameter records written by the format of their tag.

#include <cstdint>
#include <string>

#include "io/file_buff.h"

namespace tessel {

// Appends the record whose tag has just been read to line: the warning line
// of a doubtful format, then "{ 0x<tag>; " and the values group by group,
// leaving the line open. A tag without a format appends the unknown-format
// line instead, reads nothing and gives false. A very long record is
// flushed to out in pieces. A record cut short by the end of the input
// holds the values that were wholly there.
bool AppendTagParams(TIOStream& in, TIOStream& out, std::int32_t tag, std::string& line);

}  // namespace tessel
