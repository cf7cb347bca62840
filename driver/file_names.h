// tessel: dumps X2 BOB model files as commented text.
#pragma once

#include <string>

namespace tessel {

// name with its extension replaced by ext (which carries its own dot). The
// extension is the text from the last "." after the last path separator or
// drive colon; a name without one gets ext appended.
std::string ChangeFileExt(const std::string& name, const std::string& ext);

// The file name of path without its directory.
std::string ExtractFileName(const std::string& path);

}  // namespace tessel
