// tessel: dumps X2 BOB model files as commented text.
// A scene: the optional INFO comment, the version line and the paths.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/block_tags.h"
#include "decoders/exact_lines.h"
#include "decoders/unexpected_tag.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// Reads the paths the scene declares. A value other than "PATH" where a
// path should begin ends the list: the two error lines, no further paths.
void DumpPaths(TDecoder& d, std::int32_t path_count) {
  for (std::int32_t i = 0; i < path_count; ++i) {
    const std::int32_t tag = ReadLong(d.In);
    if (InputEnded(d)) return;  // no path left to read
    if (tag != kTagPATH) {
      WriteUnexpectedTag(d, CP1251("//Err: Ждали PATH, обнаружили "), tag,
                         CP1251("//Err: Неверный формат структуры CUT1. Пропускаем.\r\n"));
      return;
    }
    DumpPATH(d);
  }
}

}  // namespace

void DumpCUT1(TDecoder& d) {
  if (d.Config.Verbose) WriteText(d.Out, "//CUT1\r\n");
  DumpVER(d);
  const std::int32_t path_count = ReadLong(d.In);
  if (ExactOn(d)) WriteExactLine(d, "//@CUT1", {path_count});
  DumpPaths(d, path_count);
  CheckClosingTag(d, "/CUT");
  WriteText(d.Out, "\r\n");
  if (d.Config.Verbose) WriteText(d.Out, "// End CUT \r\n");
}

void DumpVER(TDecoder& d) {
  std::int32_t version = ReadLong(d.In);
  if (version == kTagINFO) {
    DumpINFO(d);
    version = ReadLong(d.In);
  }
  if (InputEnded(d)) return;  // no version left to read
  std::string line("VER: ");
  AppendInt(line, version);
  line += ";\r\n";
  WriteText(d.Out, line);
}

}  // namespace tessel
