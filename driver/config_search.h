// tessel: dumps X2 BOB model files as commented text.
#pragma once

#include <string>

namespace tessel {

// The configuration a run reads, for the executable at exe_path: the file
// beside it under its name with the extension ".ini" (tessel.ini beside
// tessel, ships.ini beside a copy named ships.exe); where none lies there,
// the system-wide system_config if that file exists (system_config empty:
// the system has none). Where neither exists, the name beside the
// executable, which start-up then reports missing.
std::string FindConfigFile(const std::string& exe_path, const std::string& system_config);

// The same with the build's system-wide configuration: /etc/tessel/tessel.ini
// on Linux, none on Windows.
std::string FindConfigFile(const std::string& exe_path);

}  // namespace tessel
