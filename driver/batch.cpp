// tessel: dumps X2 BOB model files as commented text.
#include "driver/batch.h"

#include <string_view>

#include "driver/report.h"
#include "io/text_format.h"

namespace tessel {

namespace {

// The last line of text that holds more than blanks, without the prefix
// its kind of message starts with.
std::string LastMessage(std::string_view text) {
  std::string_view last;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    if (!line.empty()) last = line;
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  for (const std::string_view prefix : {"tessel: error: ", "Error : "}) {
    if (last.substr(0, prefix.size()) == prefix) last.remove_prefix(prefix.size());
  }
  return std::string(last);
}

}  // namespace

std::string FailedFileLine(const std::string& file, const TChildEnd& end) {
  std::string message = LastMessage(end.Err);
  if (message.empty()) message = "ended with exit code " + IntText(end.ExitCode);
  return "tessel: '" + file + "': " + message + "\r\n";
}

int DumpBatch(const std::vector<std::string>& files, const std::string& config_name, const std::string& exe_path,
              unsigned in_flight) {
  std::vector<std::vector<std::string>> runs;
  for (const std::string& file : files) runs.push_back({"--ini", config_name, "--", file});
  const std::vector<TChildEnd> ends = RunChildren(exe_path, runs, in_flight);
  std::size_t failed = 0;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (ends[i].ExitCode == kExitDumped) continue;
    ConsoleErr(FailedFileLine(files[i], ends[i]));
    ++failed;
  }
  ConsoleOut("Dumped " + IntText(static_cast<std::int64_t>(files.size() - failed)) + " of " +
             IntText(static_cast<std::int64_t>(files.size())) + " files" +
             (failed == 0 ? std::string(".") : ", " + IntText(static_cast<std::int64_t>(failed)) + " failed.") +
             "\r\n");
  return failed == 0 ? kExitDumped : kExitFailed;
}

}  // namespace tessel
