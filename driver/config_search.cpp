// tessel: dumps X2 BOB model files as commented text.
#include "driver/config_search.h"

#include "driver/file_names.h"
#include "io/file_api.h"
#include "tessel_build.h"

namespace tessel {

std::string FindConfigFile(const std::string& exe_path, const std::string& system_config) {
  std::string beside = ChangeFileExt(exe_path, ".ini");
  if (FileApi().IsFile(beside) || system_config.empty() || !FileApi().IsFile(system_config)) return beside;
  return system_config;
}

std::string FindConfigFile(const std::string& exe_path) { return FindConfigFile(exe_path, kBuildSystemConfig); }

}  // namespace tessel
