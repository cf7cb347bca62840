// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Whole runs of tessel in memory, as the robustness sweep and the fuzzer
// make them, and the bounds that every run keeps whatever its input holds:
// the dump and the heap grow at most linearly with the input's size. The
// configuration enters the dump's factor through its longest format and
// its longest line, and the heap through its size and its lines times its
// longest line (docs/robustness.md derives the bounds).

#include <algorithm>
#include <chrono>
#include <limits>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_values.h"
#include "config/ts_config.h"
#include "decoders/block_frame.h"
#include "driver/file_names.h"
#include "driver/run.h"
#include "heap_peak.h"
#include "io/file_api.h"
#include "io/memory_files.h"
#include "io/process.h"
#include "io/table_writer.h"
#include "io/write_behind.h"

namespace tessel::robust {

inline const std::string kExePath = "/run/tessel";
inline const std::string kIniPath = "/run/tessel.ini";
inline const std::string kInputPath = "/run/input.bob";

// The dump: at most this many bytes per input byte, whatever the blocks.
inline constexpr std::int64_t kDumpBytesPerInputByte = 32;
// The header lines, the top-level error lines and the end-of-input line.
inline constexpr std::int64_t kDumpFixedBytes = 1024;
// A STAT frame reads at least its 4-byte tag and writes a blank per group
// of its format, so each group of the longest format adds 1/4 per byte.
inline constexpr std::int64_t kFrameBytes = 4;
// A path writes its extra-tag line once, after its tag, five header values
// and a sub-block's tag: the longest configured text adds 1/24 per byte.
inline constexpr std::int64_t kPathBytes = 24;

// The heap: tables sized by what the input can still carry, and the texts
// of the configuration. Those grow with the configuration's size, and also
// with its lines times its longest line: a key that stands on many lines
// carries its first line's value on every one of them, and every line
// keeps the name of its section.
inline constexpr std::int64_t kHeapBytesPerInputByte = 24;
inline constexpr std::int64_t kHeapBytesPerIniByte = 128;
// The two stream windows of 48 KiB, the runs of the dump written behind
// (io/write_behind.h) and what every run holds besides.
inline constexpr std::int64_t kHeapFixedBytes =
    256 * 1024 + static_cast<std::int64_t>((TWriteBehind::kRuns + 1) * TWriteBehind::kRunBytes);
// The dump is held in memory here, not on disk: a growing text holds up to
// three times its size while it moves.
inline constexpr std::int64_t kHeapPerDumpByte = 3;

// The run's time: at most this much per input byte and per dump byte (the
// dump is bounded by the input, so this is linear in the input too) and a
// fixed part. Far above what any input needs, even in the fuzzer's
// sanitizer build on a machine that runs a fuzzing process on every core
// (below a microsecond per input byte and 100 ns per dump byte there), so
// that only a run whose time grows faster than its input breaks it: one
// that is quadratic in a count reaches it at a few hundred KB. Only the
// fuzzer asks (tests are not timed).
inline constexpr std::int64_t kNanosPerInputByte = 5000;
inline constexpr std::int64_t kNanosPerDumpByte = 250;
inline constexpr std::int64_t kFixedNanos = 1'000'000'000;

struct TRunResult {
  int ExitCode = -1;
  std::string Out;                    // standard output
  std::string Err;                    // standard error
  std::string DumpName;               // the input's name with the configured extension
  const std::string* Dump = nullptr;  // the dump file, nullptr when none exists
  bool DumpIsInput = false;           // the configured extension is the input's
  bool InputUnchanged = false;
  bool IniUnchanged = false;
  // How often the end-of-input line may stand in the dump: once, and once
  // more for every copy of its text in the input (texts of the input reach
  // the dump unchanged, and one of them may end where a line end follows);
  // without a bound when the configuration holds its text (a configured
  // text, such as a path's extra-tag line, stands in every line it serves).
  std::size_t InputEndedLinesAllowed = 1;
  std::int64_t HeapPeak = 0;  // the most heap held during the run beyond what it started with
  std::int64_t Nanos = 0;     // the run's wall-clock time
  std::int64_t DumpBound = 0;
  std::int64_t HeapBound = 0;
};

inline std::int64_t LongestLine(std::string_view text) {
  std::int64_t longest = 0;
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    longest = std::max<std::int64_t>(longest, static_cast<std::int64_t>(end));
    text.remove_prefix(std::min(end + 1, text.size()));
  }
  return longest;
}

inline std::int64_t LongestFormat(const TConfig& config) {
  std::int64_t groups = 0;
  for (const TIFmt& format : config.FormatTable) {
    groups = std::max<std::int64_t>(groups, static_cast<std::int64_t>(format.Groups.size()));
  }
  return groups;
}

// The most a run over input_size bytes may write, with the configuration
// loaded from ini (the extra-tag texts are parts of its lines).
inline std::int64_t DumpSizeBound(const TConfig& config, std::string_view ini, std::int64_t input_size) {
  const std::int64_t groups = LongestFormat(config);
  const std::int64_t text = LongestLine(ini);
  return kDumpBytesPerInputByte * input_size + (groups * input_size + kFrameBytes - 1) / kFrameBytes +
         (text * input_size + kPathBytes - 1) / kPathBytes + kDumpFixedBytes +
         static_cast<std::int64_t>(kInputPath.size());
}

inline std::int64_t LineCount(std::string_view text) {
  return static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n')) + 1;
}

inline std::int64_t HeapBound(std::string_view ini, std::int64_t input_size, std::int64_t dump_size) {
  const std::int64_t ini_bytes = static_cast<std::int64_t>(ini.size()) + LineCount(ini) * LongestLine(ini);
  return kHeapBytesPerInputByte * input_size + kHeapBytesPerIniByte * ini_bytes + kHeapPerDumpByte * dump_size +
         kHeapFixedBytes;
}

// The configuration with the [System] switch key set to value: a [System]
// section put in front, whose line is the key's first and so the one read.
inline std::string WithSwitch(std::string_view ini, std::string_view key, std::string_view value) {
  std::string text("[System]\r\n");
  text.append(key).append("=").append(value).append("\r\n").append(ini);
  return text;
}

inline std::size_t CountOf(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) ++count;
  return count;
}

// Runs tessel on input with the configuration ini, both placed in files,
// which also receives the dump; its long stretches go through tables
// (nullptr: the run's own writer).
inline TRunResult RunInMemory(TMemoryFiles& files, const std::string& ini, const std::string& input,
                              TTableWriter* tables = nullptr) {
  files.Put(kIniPath, ini);
  files.Put(kInputPath, input);
  TRunResult result;
  const std::vector<std::string> args{kInputPath};
  TFileApi* previous = SetFileApi(&files);
  CaptureConsole(&result.Out, &result.Err);
  const std::size_t heap_before = HeapInUse();
  ResetHeapPeak();
  const auto start = std::chrono::steady_clock::now();
  result.ExitCode = TesselRun(args, kExePath, "", tables);
  result.Nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now() - start).count();
  result.HeapPeak = static_cast<std::int64_t>(HeapPeak() - heap_before);
  CaptureConsole(nullptr, nullptr);
  // The configuration as the run loaded it: where its dump went, and what
  // bounds it.
  TConfig config;
  try {
    LoadConfig(kIniPath, config);
  } catch (const TConvertError&) {
  }
  SetFileApi(previous);

  result.DumpName = ChangeFileExt(kInputPath, config.OutputExt);
  result.DumpIsInput = result.DumpName == kInputPath;
  if (!result.DumpIsInput) result.Dump = files.Get(result.DumpName);
  const std::string* input_after = files.Get(kInputPath);
  result.InputUnchanged = input_after != nullptr && *input_after == input;
  const std::string* ini_after = files.Get(kIniPath);
  result.IniUnchanged = ini_after != nullptr && *ini_after == ini;
  const std::string_view ended_text = kInputEndedLine.substr(0, kInputEndedLine.size() - 2);
  result.InputEndedLinesAllowed = CountOf(ini, ended_text) > 0 ? std::numeric_limits<std::size_t>::max()
                                                                 : 1 + CountOf(input, ended_text);
  const auto input_size = static_cast<std::int64_t>(input.size());
  const auto dump_size = static_cast<std::int64_t>(result.Dump != nullptr ? result.Dump->size() : 0);
  result.DumpBound = DumpSizeBound(config, ini, input_size);
  result.HeapBound = HeapBound(ini, input_size, dump_size);
  return result;
}

// The most time a run over input_size bytes may take, writing dump_size.
inline std::int64_t TimeBound(std::int64_t input_size, std::int64_t dump_size) {
  return kNanosPerInputByte * input_size + kNanosPerDumpByte * dump_size + kFixedNanos;
}

// "" when the run kept within its time, else how far it went beyond.
inline std::string TooSlow(const TRunResult& r, std::int64_t input_size) {
  const auto dump_size = static_cast<std::int64_t>(r.Dump != nullptr ? r.Dump->size() : 0);
  const std::int64_t bound = TimeBound(input_size, dump_size);
  if (r.Nanos <= bound) return {};
  return "run of " + std::to_string(r.Nanos / 1000000) + " ms for " + std::to_string(input_size) +
         " input bytes and " + std::to_string(dump_size) + " dump bytes, above the bound " +
         std::to_string(bound / 1000000) + " ms";
}

// What a run must have done: "" when it kept every rule, else the broken
// rule. A run ends in one of two ways. Exit 0: the dump exists, stays
// within its bound and says at most once that the input ended (copies of
// that line's text in the input or the configuration aside). Exit 1: the
// configuration was refused (a message on the console, no dump created) or
// the dump would have replaced the input.
// In both the input and the configuration are left as they were and the
// heap stays within its bound.
inline std::string BrokenRule(const TRunResult& r) {
  if (!r.InputUnchanged) return "the input file changed";
  if (!r.IniUnchanged) return "the configuration file changed";
  if (r.HeapPeak > r.HeapBound) {
    return "heap peak " + std::to_string(r.HeapPeak) + " above the bound " + std::to_string(r.HeapBound);
  }
  if (r.ExitCode == 0) {
    if (r.Dump == nullptr) return "exit 0 without a dump";
    const auto size = static_cast<std::int64_t>(r.Dump->size());
    if (size > r.DumpBound)
      return "dump of " + std::to_string(size) + " bytes above the bound " + std::to_string(r.DumpBound);
    if (CountOf(*r.Dump, kInputEndedLine) > r.InputEndedLinesAllowed) {
      return "the end-of-input line stands more than once";
    }
    return {};
  }
  if (r.ExitCode == 1) {
    if (r.Dump != nullptr) return "exit 1 after a dump was created";
    if (r.Out.find("Error : ") == std::string::npos && r.Err.empty()) return "exit 1 without a message";
    return {};
  }
  return "exit code " + std::to_string(r.ExitCode);
}

}  // namespace tessel::robust
