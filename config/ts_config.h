// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Loading the .ini file into Config.

#include <string>

namespace tessel {

// Resets Config to its defaults and reads the file at config_name: the
// [System] switches and texts, the [Const] table and the formats section.
// A bad [Const] entry ends the run through Report; an unreadable number or
// tag key throws TConvertError.
void LoadConfig(const std::string& config_name);
// The same, from the file's text (in-process runs).
void LoadConfigText(const std::string& text);

// Cuts a ";" comment, removes double quotes and blanks, trims codes 0..32.
std::string CleanValue(const std::string& value);

void ReadSystemSection();
void ReadConstSection();
void ReadFormatSection();

}  // namespace tessel
