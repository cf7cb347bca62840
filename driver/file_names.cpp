// tessel: dumps X2 BOB model files as commented text.
#include "driver/file_names.h"

namespace tessel {

namespace {
// Just past the last path separator or drive colon; 0 when there is none.
std::size_t FileNameStart(const std::string& path) {
  const std::size_t last = path.find_last_of("/\\:");
  return last == std::string::npos ? 0 : last + 1;
}
}  // namespace

std::string ChangeFileExt(const std::string& name, const std::string& ext) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot < FileNameStart(name)) return name + ext;
  return name.substr(0, dot) + ext;
}

std::string ExtractFileName(const std::string& path) { return path.substr(FileNameStart(path)); }

}  // namespace tessel
