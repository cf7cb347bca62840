// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The configuration of a golden case. A case folder holds its own
// tessel.ini, or a file ini whose one line names a configuration shared by
// several cases in tests/golden-ini/, or neither (the case runs without a
// configuration). The runner, the robustness sweep and the fuzzer's corpus
// all read a case's configuration through CaseIni, so that they see the
// same bytes.

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace tessel::golden {

// A case whose configuration cannot be told: both files, or an ini file
// that names no shared configuration.
class TCaseIniError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The shared configurations of the cases in a folder: golden-ini beside it
// (tests/golden-ini for the cases of tests/golden).
inline std::filesystem::path SharedIniFolder(const std::filesystem::path& case_dir) {
  std::filesystem::path dir = std::filesystem::absolute(case_dir).lexically_normal();
  if (dir.filename().empty()) dir = dir.parent_path();
  return dir.parent_path().parent_path() / "golden-ini";
}

inline std::string ReadCaseFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw TCaseIniError("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The shared file's name from the text of a case's ini file: one plain
// file name on one line (its LF or CR LF may end it).
inline std::string SharedIniName(std::string_view text, const std::filesystem::path& ini_file) {
  if (text.ends_with('\n')) text.remove_suffix(1);
  if (text.ends_with('\r')) text.remove_suffix(1);
  const bool plain = !text.empty() && text != "." && text != ".." &&
                     text.find_first_of(std::string_view("/\\\r\n\t\0 ", 7)) == std::string_view::npos;
  if (!plain) {
    throw TCaseIniError(ini_file.string() + " must hold one line, the file name of a shared configuration");
  }
  return std::string(text);
}

// The bytes of the case's configuration, none when the case has neither
// tessel.ini nor ini. Shared configurations are looked up in shared_folder.
inline std::optional<std::string> CaseIni(const std::filesystem::path& case_dir,
                                          const std::filesystem::path& shared_folder) {
  const std::filesystem::path own = case_dir / "tessel.ini";
  const std::filesystem::path named = case_dir / "ini";
  const bool has_own = std::filesystem::is_regular_file(own);
  if (!std::filesystem::is_regular_file(named)) {
    if (!has_own) return std::nullopt;
    return ReadCaseFile(own);
  }
  if (has_own) throw TCaseIniError(case_dir.string() + " holds both tessel.ini and ini; keep one");
  const std::string name = SharedIniName(ReadCaseFile(named), named);
  const std::filesystem::path shared = shared_folder / name;
  if (!std::filesystem::is_regular_file(shared)) {
    throw TCaseIniError(named.string() + " names " + name + ", which " + shared_folder.string() + " does not hold");
  }
  return ReadCaseFile(shared);
}

inline std::optional<std::string> CaseIni(const std::filesystem::path& case_dir) {
  return CaseIni(case_dir, SharedIniFolder(case_dir));
}

}  // namespace tessel::golden
