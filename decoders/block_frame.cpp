// tessel: dumps X2 BOB model files as commented text.
#include "decoders/block_frame.h"

#include <string>

#include "decoders/block_tags.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"

namespace tessel {

void block_frame_detail::ReportInputEnded(TIOStream& in, TIOStream& out) {
  if (in.PastEndReported()) return;
  in.MarkPastEndReported();
  WriteText(out, kInputEndedLine);
}

bool CheckClosingTag(TIOStream& in, TIOStream& out, const char (&closing)[5]) {
  const std::int32_t value = ReadLong(in);
  InputEnded(in, out);
  if (value == MakeTag(closing)) return true;
  std::string line(CP1251("//Err: Отсутствует закрывающий оператор "));
  line.append(closing, 4);
  line.append("\r\n");
  WriteText(out, line);
  return false;
}

std::int64_t BytesLeft(TIOStream& in) {
  if (in.PastEnd()) return 0;
  const std::int64_t left = in.Size() - in.Position();
  return left > 0 ? left : 0;
}

}  // namespace tessel
