// tessel: dumps X2 BOB model files as commented text.
#pragma once

#include <cstdint>
#include <string_view>

#include "decoders/decoder.h"

namespace tessel {

// The two lines of a container that met a value opening none of the blocks
// it expects: expected (the "//Err: Ждали ..., обнаружили " text) with the
// value's four characters, then the container's format-error line; both
// report the value just read from in.
void WriteUnexpectedTag(TDecoder& d, std::string_view expected, std::int32_t tag,
                        std::string_view format_error);

}  // namespace tessel
