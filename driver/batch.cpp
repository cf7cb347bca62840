// tessel: dumps X2 BOB model files as commented text.
#include "driver/batch.h"

#include <algorithm>
#include <string_view>

#include "driver/report.h"
#include "driver/run.h"
#include "io/text_format.h"

namespace tessel {

namespace {

constexpr std::string_view kFailedPrefix = "tessel: '";

// Files per run: enough that starting runs costs little beside the dumps,
// few enough that the runs share the files out evenly.
std::size_t ShareSize(std::size_t files, unsigned jobs) { return std::clamp<std::size_t>(files / (4 * jobs), 1, 64); }

// The lines of text, without their line ends and trailing blanks.
std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return lines;
}

// The lines of text that begin with prefix.
std::vector<std::string_view> LinesOf(std::string_view text, std::string_view prefix) {
  std::vector<std::string_view> lines = Lines(text);
  std::erase_if(lines, [prefix](std::string_view line) { return line.substr(0, prefix.size()) != prefix; });
  return lines;
}

// The last line of text that holds more than blanks.
std::string LastLine(std::string_view text) {
  const std::vector<std::string_view> lines = Lines(text);
  const auto last = std::find_if(lines.rbegin(), lines.rend(), [](std::string_view line) { return !line.empty(); });
  return last == lines.rend() ? std::string() : std::string(*last);
}

// One after another, here: the line of each file that failed; returns how
// many did.
std::size_t DumpInTurn(const std::vector<std::string>& files, const TConfig& config, TTableWriter& tables,
                       const TOutputs& outputs) {
  std::size_t failed = 0;
  for (const std::string& file : files) {
    const std::string reason = DumpOneFile(file, config, tables, outputs);
    if (reason.empty()) continue;
    ConsoleErr(FailedFileLine(file, reason));
    ++failed;
  }
  return failed;
}

// The failures a run of a share told, passed on with its exports' lines;
// a run that ended otherwise than a batch does (a signal, a crash) fails
// its files that it did not tell of. Returns how many failed.
std::size_t TellShare(const std::vector<std::string>& share, const TChildEnd& end) {
  for (const std::string_view line : LinesOf(end.Err, kLeftOutPrefix)) ConsoleErr(std::string(line) + "\r\n");
  const std::vector<std::string_view> lines = LinesOf(end.Err, kFailedPrefix);
  for (const std::string_view line : lines) ConsoleErr(std::string(line) + "\r\n");
  if (end.ExitCode == kExitDumped || (end.ExitCode == kExitFailed && !lines.empty())) return lines.size();
  std::string reason = LastLine(end.Err);
  if (reason.empty()) reason = "its run ended with exit code " + IntText(end.ExitCode);
  for (const std::string& file : share) ConsoleErr(FailedFileLine(file, reason));
  return share.size();
}

// The options of a share's run that ask for what outputs asks.
std::vector<std::string> OutputOptions(const TOutputs& outputs) {
  std::vector<std::string> options;
  if (outputs.Obj) options.insert(options.end(), {"--export", "obj"});
  if (outputs.Gltf) options.insert(options.end(), {"--export", "gltf"});
  if (outputs.Dump && !options.empty()) options.emplace_back("--dump");
  return options;
}

std::size_t DumpInShares(const std::vector<std::string>& files, const TOutputs& outputs,
                         const std::string& config_name, const std::string& exe_path, unsigned jobs) {
  const std::size_t size = ShareSize(files.size(), jobs);
  std::vector<std::vector<std::string>> shares;
  std::vector<std::vector<std::string>> runs;
  for (std::size_t first = 0; first < files.size(); first += size) {
    const auto begin = files.begin() + static_cast<std::ptrdiff_t>(first);
    shares.emplace_back(begin, begin + static_cast<std::ptrdiff_t>(std::min(size, files.size() - first)));
    runs.push_back({"--ini", config_name, "--jobs", "1"});
    const std::vector<std::string> options = OutputOptions(outputs);
    runs.back().insert(runs.back().end(), options.begin(), options.end());
    runs.back().emplace_back("--");
    runs.back().insert(runs.back().end(), shares.back().begin(), shares.back().end());
  }
  const std::vector<TChildEnd> ends = RunChildren(exe_path, runs, jobs);
  std::size_t failed = 0;
  for (std::size_t i = 0; i < shares.size(); ++i) failed += TellShare(shares[i], ends[i]);
  return failed;
}

std::string Summary(const TOutputs& outputs, std::size_t files, std::size_t failed) {
  std::string text = std::string(outputs.Dump ? "Dumped " : "Exported ") + IntText(static_cast<std::int64_t>(files - failed)) + " of " +
                     IntText(static_cast<std::int64_t>(files)) + " files";
  if (failed != 0) text += ", " + IntText(static_cast<std::int64_t>(failed)) + " failed";
  return text + ".\r\n";
}

}  // namespace

std::string FailedFileLine(const std::string& file, const std::string& reason) {
  return std::string(kFailedPrefix) + file + "': " + reason + "\r\n";
}

int DumpBatch(const std::vector<std::string>& files, const TConfig& config, TTableWriter& tables,
              const TOutputs& outputs, const std::string& config_name, const std::string& exe_path, unsigned jobs) {
  const std::size_t failed = jobs <= 1 ? DumpInTurn(files, config, tables, outputs)
                                       : DumpInShares(files, outputs, config_name, exe_path, jobs);
  ConsoleOut(Summary(outputs, files.size(), failed));
  return failed == 0 ? kExitDumped : kExitFailed;
}

}  // namespace tessel
