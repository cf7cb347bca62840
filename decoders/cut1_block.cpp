// tessel: dumps X2 BOB model files as commented text.
// A scene: the optional INFO comment, the version line and the paths.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/block_tags.h"
#include "decoders/unexpected_tag.h"
#include "io/cp1251.h"
#include "io/stream_readers.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// Reads the paths the scene declares. A value other than "PATH" where a
// path should begin ends the list: the two error lines, no further paths.
void DumpPaths(TIOStream& in, TIOStream& out, std::int32_t path_count) {
  for (std::int32_t i = 0; i < path_count; ++i) {
    const std::int32_t tag = ReadLong(in);
    if (InputEnded(in, out)) return;  // no path left to read
    if (tag != kTagPATH) {
      WriteUnexpectedTag(in, out, CP1251("//Err: Ждали PATH, обнаружили "), tag,
                         CP1251("//Err: Неверный формат структуры CUT1. Пропускаем.\r\n"));
      return;
    }
    DumpPATH(in, out);
  }
}

}  // namespace

void DumpCUT1(TIOStream& in, TIOStream& out) {
  if (Config.Verbose) WriteText(out, "//CUT1\r\n");
  DumpVER(in, out);
  DumpPaths(in, out, ReadLong(in));
  CheckClosingTag(in, out, "/CUT");
  WriteText(out, "\r\n");
  if (Config.Verbose) WriteText(out, "// End CUT \r\n");
}

void DumpVER(TIOStream& in, TIOStream& out) {
  std::int32_t version = ReadLong(in);
  if (version == kTagINFO) {
    DumpINFO(in, out);
    version = ReadLong(in);
  }
  if (InputEnded(in, out)) return;  // no version left to read
  std::string line("VER: ");
  AppendInt(line, version);
  line += ";\r\n";
  WriteText(out, line);
}

}  // namespace tessel
