// tessel: dumps X2 BOB model files as commented text.
// The extra-tag line that ends a path's header line: the configured text of
// the key "N" + two hexadecimal digits, or a fallback naming the value.

#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// The configured text, exactly as the configuration reader delivered it
// (comments, quotes and blanks in it belong to the dump line), found by the
// list's index of names. Values above 255 have no key of two digits.
std::string ConfiguredText(const TConfig& config, std::int32_t extra_tag) {
  if (extra_tag > 0xFF) return {};
  std::string key("N");
  AppendHexByte(key, static_cast<std::uint8_t>(extra_tag));
  return std::string(config.ConfigList.Value(key));
}

void AppendFallback(const TConfig& config, std::string& line, std::int32_t extra_tag, std::int64_t offset) {
  if (config.Convert) {
    line += MessageStart(config, CP1251("//Err: неизвестный доп. тег "), offset);
    AppendHexLong(line, extra_tag);
    line += CP1251(". Пропущен.");
    return;
  }
  line += CP1251("//Доп. тег = ");
  if (extra_tag > 0xFF) {
    AppendHexLong(line, extra_tag);
  } else {
    AppendHexByte(line, static_cast<std::uint8_t>(extra_tag));
  }
  line += '.';
}

}  // namespace

std::string ExtraTagText(const TConfig& config, std::int32_t extra_tag, std::int64_t offset) {
  std::string line;
  if (extra_tag > 0) {
    line = ConfiguredText(config, extra_tag);
    if (line.empty()) AppendFallback(config, line, extra_tag, offset);
  }
  return line;
}

void WriteExtraTag(TDecoder& d, std::int32_t extra_tag, std::int64_t offset) {
  WriteText(d.Out, ExtraTagText(d.Config, extra_tag, offset) + "\r\n");
}

}  // namespace tessel
