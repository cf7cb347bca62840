// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The NOTE and STAT blocks keep their counts in the 4 bytes that stand
// right before their opening tag.

#include <cstdint>

#include "decoders/decoder.h"

namespace tessel {

// Entered just after the block's tag: steps back over the tag to the value
// before it (never before the start of the input), reads it and returns to
// where it was.
std::int32_t ReadCountBeforeTag(TInStream& in);

}  // namespace tessel
