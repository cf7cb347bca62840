// tessel: dumps X2 BOB model files as commented text.
// A path's frame data: one line per frame, each a tagged parameter record,
// up to the first frame whose tag has no format.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/count_before_tag.h"
#include "decoders/tag_params.h"
#include "io/stream_readers.h"
#include "io/text_format.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// Writes the frames, each ended by "} // " and its number, up to the first
// whose tag has no format; one writer serves them all.
void DumpFrames(TIOStream& in, TIOStream& out, std::int32_t frame_count) {
  TDumpWriter text(out);
  TFormatLookup formats;
  TDecimalCounter frame(1);
  for (std::int64_t i = 1; i <= frame_count; ++i, frame.Next()) {
    const std::int32_t tag = ReadLong(in);
    if (in.PastEnd()) {  // no frame left to read
      text.Commit();
      InputEnded(in, out);
      return;
    }
    if (!WriteTagParams(in, text, tag, formats.Find(tag))) return;
    TTextRoom room = text.Reserve(5 + TTextRoom::kCountRoom);
    room.Text("} // ");
    room.Count(frame, "\r\n");
    text.Filled(room);
  }
}

}  // namespace

void DumpSTAT(TIOStream& in, TIOStream& out) {
  const std::int32_t frame_count = ReadCountBeforeTag(in);
  if (Config.Verbose) {
    std::string line("//STAT ");
    AppendInt(line, frame_count);
    line += "\r\n";
    WriteText(out, line);
  }
  DumpFrames(in, out, frame_count);
  CheckClosingTag(in, out, "/STA");
  WriteText(out, "\r\n");
  if (Config.Verbose) WriteText(out, "//End STAT \r\n");
}

}  // namespace tessel
