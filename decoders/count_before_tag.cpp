// tessel: dumps X2 BOB model files as commented text.
#include "decoders/count_before_tag.h"

#include <algorithm>

#include "io/in_stream.h"
#include "io/out_stream.h"

namespace tessel {

std::int32_t ReadCountBeforeTag(TInStream& in) {
  const std::int64_t after_tag = in.Position();
  in.Seek(std::max<std::int64_t>(after_tag - 8, 0));
  const std::int32_t count = ReadLong(in);
  in.Seek(after_tag);
  return count;
}

}  // namespace tessel
