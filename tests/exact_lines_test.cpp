// tessel: dumps X2 BOB model files as commented text.
// Exact=On over every golden input: the converted form does not change, and
// the plain form only gains its "//@" lines, the raw values of the CONS
// pairs and the escapes of the input's texts. What the Exact lines say is
// shown byte for byte by the golden cases model_exact_lines and
// scene_exact_lines.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "golden_case_ini.h"
#include "io/memory_files.h"
#include "robust_run.h"
#include "tools/bob_fixture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

struct TCase {
  std::string name;
  std::string ini;
  std::string input;
};

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The golden cases that have an input, with their configurations.
std::vector<TCase> GoldenInputs() {
  std::vector<TCase> cases;
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TESSEL_SOURCE_DIR) / "tests" / "golden")) {
    const fs::path dir = entry.path();
    if (!fs::exists(dir / "input.txt")) continue;
    cases.push_back({dir.filename().string(), golden::CaseIni(dir).value_or(""),
                     BuildFixture(ReadFile(dir / "input.txt"))});
  }
  std::sort(cases.begin(), cases.end(), [](const TCase& a, const TCase& b) { return a.name < b.name; });
  return cases;
}

// The dump of input with the configuration ini and Exact set to exact, or
// a text that says there was none.
std::string DumpWith(const std::string& ini, const std::string& input, const char* exact) {
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, robust::WithSwitch(ini, "Exact", exact), input);
  return result.Dump != nullptr ? *result.Dump : "(no dump) " + result.Out + result.Err;
}

// The plain dump as Exact=Off writes it, from the one Exact=On wrote: the
// "//@" lines out (wherever they stand, also at the end of an open line),
// the raw value after each scaled CONS value out, and the escapes of the
// input's texts undone. Fit for dumps of configurations without a '%',
// the one byte an escape begins with.
std::string WithoutExact(const std::string& dump) {
  static const std::regex kExactLine("//@(MAT5|BODY|POIN|WEIG|PART|part|group|sep|INFO|CUT1|PATH|skip|STAT)( -?[0-9]+)*\r\n");
  static const std::regex kRawValue("([0-9])@-?[0-9]+; ");
  const std::string lines = std::regex_replace(std::regex_replace(dump, kExactLine, ""), kRawValue, "$1; ");
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string escape = lines.substr(i, 3);
    if (escape == "%0D" || escape == "%0A" || escape == "%25" || escape == "%3B") {
      text += static_cast<char>(std::stoi(escape.substr(1), nullptr, 16));
      i += 2;
    } else {
      text += lines[i];
    }
  }
  return text;
}

TEST(ExactLinesTest, ConvertedFormIsTheSameWithExactOn) {
  for (const TCase& c : GoldenInputs()) {
    const std::string ini = robust::WithSwitch(c.ini, "Convert", "On");
    EXPECT_EQ(DumpWith(ini, c.input, "On"), DumpWith(ini, c.input, "Off")) << c.name;
  }
}

// Every golden input, and each Exact case cut short after every byte (the
// Exact lines of values the end cut short are left out, and the other
// lines must stand where they stood).
TEST(ExactLinesTest, PlainFormOnlyGainsTheExactTexts) {
  for (const TCase& c : GoldenInputs()) {
    ASSERT_EQ(c.ini.find('%'), std::string::npos) << c.name << ": a '%' in the configuration cannot be told from an escape";
    const std::string ini = robust::WithSwitch(c.ini, "Convert", "Off");
    const bool cut = c.name.ends_with("_exact_lines");
    if (cut) {
      EXPECT_NE(DumpWith(ini, c.input, "On"), DumpWith(ini, c.input, "Off")) << c.name << " shows no Exact text";
    }
    for (std::size_t size = cut ? 0 : c.input.size(); size <= c.input.size(); ++size) {
      const std::string input = c.input.substr(0, size);
      EXPECT_EQ(WithoutExact(DumpWith(ini, input, "On")), DumpWith(ini, input, "Off")) << c.name << ", " << size << " bytes";
    }
  }
}

}  // namespace
}  // namespace tessel
