// tessel: dumps X2 BOB model files as commented text.
// The converted form's way back: a model assembled from a converted dump
// dumps to the same converted dump, for any constants. The spots where the
// converted form drops what a naive way back would need (raws that print
// alike, several corner pairs at one position, word 16's other bits,
// extra-tag values without a text) each have a small input here.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler/assemble.h"
#include "config/ts_config.h"
#include "golden_case_ini.h"
#include "io/memory_files.h"
#include "robust_run.h"
#include "tools/bob_fixture.h"
#include "well_formed_bob.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;

// The dump of input with the configuration ini, from its second line on
// (the first names the input).
std::string DumpBody(const std::string& ini, const std::string& input) {
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, ini, input);
  if (result.Dump == nullptr) return "(no dump) " + result.Out + result.Err;
  const std::string& dump = *result.Dump;
  return dump.substr(std::min(dump.find("\r\n"), dump.size()));
}

std::string FullDump(const std::string& ini, const std::string& input) {
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, ini, input);
  return result.Dump != nullptr ? *result.Dump : std::string();
}

// The model assembled from dump, or the assembler's first errors.
std::string Assemble(const std::string& ini, const std::string& dump, std::string& errors) {
  TConfig config;
  LoadConfigText(ini, config);
  const TAssembled assembled = AssembleDump(dump, config);
  for (const TDumpError& e : assembled.Errors) {
    errors += std::to_string(e.Line) + ":" + std::to_string(e.Column) + ": " + e.Message + "\n";
    if (errors.size() > 2000) break;
  }
  return assembled.Model;
}

// dump(assemble(dump(input))) == dump(input), from the second line on.
void ExpectRoundTrip(const std::string& ini, const std::string& input, const std::string& name) {
  const std::string dump = FullDump(ini, input);
  ASSERT_FALSE(dump.empty()) << name;
  std::string errors;
  const std::string model = Assemble(ini, dump, errors);
  ASSERT_TRUE(errors.empty()) << name << ":\n" << errors;
  EXPECT_EQ(DumpBody(ini, model), DumpBody(ini, input)) << name;
}

std::string ReadFile(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// A configuration of the converted form with the constants F, W, C and K,
// the formats of the scene fixtures and two extra-tag texts.
std::string ConvertedIni(const std::string& verbose, const std::string& f, const std::string& w, const std::string& c,
                         const std::string& k = "1") {
  return "[System]\r\nConvert=On\r\nVerbose=" + verbose + "\r\n[Const]\r\nF=" + f + ",float\r\nW=" + w +
         ",float\r\nC=" + c + ",float\r\nK=" + k +
         ",float\r\np=0.001,float\r\nt=0.5,integer\r\n[Dump]\r\n$0001=1I3p\r\n$0003=1I2t\r\n$0005=-1I\r\nN01=// camera\r\n"
         "N02=// ship ; follows\r\n";
}

struct TConstants {
  const char* name;
  const char* f;
  const char* w;
  const char* c;
  const char* k;
};

// Neutral, fine, tiny and zero constants, and halves everywhere.
constexpr TConstants kConstantSets[] = {
    {"neutral", "1", "1", "1", "1"},
    {"fine", "0.001", "0.0000001", "0", "0.001"},
    {"halves", "0.5", "0.5", "0.5", "0.5"},
    {"coarse", "4", "1000", "0.0000152587890625", "1000"},
};

// Every golden input whose converted dump holds no message: the inputs
// the decoders read without finding a fault.
TEST(ConvertedRoundTrip, GoldenInputsUnderEveryConstantSet) {
  for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(TESSEL_SOURCE_DIR) / "tests" / "golden")) {
    const fs::path dir = entry.path();
    if (!fs::exists(dir / "input.txt")) continue;
    const std::string input = BuildFixture(ReadFile(dir / "input.txt"));
    for (const TConstants& set : kConstantSets) {
      for (const char* verbose : {"On", "Off"}) {
        const std::string ini = ConvertedIni(verbose, set.f, set.w, set.c, set.k);
        const std::string dump = DumpBody(ini, input);
        if (dump.find("Err:") != std::string::npos || dump.find("//Warn:") != std::string::npos ||
            dump.find("//Note:") != std::string::npos) {
          continue;
        }
        ExpectRoundTrip(ini, input, dir.filename().string() + ", " + set.name + ", Verbose=" + verbose);
      }
    }
  }
}

TEST(ConvertedRoundTrip, BundledExamples) {
  for (const char* verbose : {"On", "Off"}) {
    for (const TConstants& set : kConstantSets) {
      const std::string ini = ConvertedIni(verbose, set.f, set.w, set.c, set.k);
      ExpectRoundTrip(ini, ReadFile(fs::path(TESSEL_SOURCE_DIR) / "examples" / "ship.bob"), std::string("ship, ") + set.name);
    }
    // The scene's frames need its own formats.
    const std::string scene_ini = ReadFile(fs::path(TESSEL_SOURCE_DIR) / "examples" / "scene.ini");
    ExpectRoundTrip(robust::WithSwitch(robust::WithSwitch(scene_ini, "Convert", "On"), "Verbose", verbose),
                    ReadFile(fs::path(TESSEL_SOURCE_DIR) / "examples" / "scene.bob"), "scene");
  }
}

// The generator's configuration with the constants of set and the
// converted form.
std::string WithConstants(const std::string& ini, const TConstants& set, const char* verbose) {
  const std::string generated = "[Const]\r\nF=1,float\r\nW=1,float\r\nC=1,float\r\n";
  std::string text = ini;
  EXPECT_TRUE(text.starts_with(generated)) << text;
  text.replace(0, generated.size(), std::string("[Const]\r\nF=") + set.f + ",float\r\nW=" + set.w + ",float\r\nC=" +
                                        set.c + ",float\r\n");
  return robust::WithSwitch(robust::WithSwitch(text, "Convert", "On"), "Verbose", verbose);
}

// Generated models and scenes, every constant set: what prints alike under
// coarse constants is told apart on the way back.
TEST(ConvertedRoundTrip, GeneratedModelsAndScenes) {
  constexpr std::uint64_t kSeeds = 150;
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    // The converted form does not escape texts; sizes from small to many
    // blocks of a kind in a row.
    const wellformed::TOptions options{.TextBreaks = false, .Size = static_cast<int>(seed % 6) + 1};
    for (const wellformed::TInput& input :
         {wellformed::WellFormedModel(seed, options), wellformed::WellFormedScene(seed, options)}) {
      for (const TConstants& set : kConstantSets) {
        for (const char* verbose : {"On", "Off"}) {
          ExpectRoundTrip(WithConstants(input.Ini, set, verbose), input.Bob,
                          "seed " + std::to_string(seed) + ", " + set.name + ", Verbose=" + verbose);
        }
      }
    }
  }
}

// A model of one material (word 16 as given) and one body of the given
// points (each "w:25 l:x l:y l:z l:u l:v l:0 l:L") and entries.
std::string OneBody(const std::string& word16, const std::string& points, int point_count,
                    const std::string& entries, int entry_count, const std::string& materials = "l:1") {
  std::string mat = "'MAT5' " + materials;
  if (materials != "l:0") mat += " repeat 16 { w:7 } w:" + word16 + " repeat 7 { w:9 }";
  return BuildFixture("'BOB1' " + mat + " '/MAT' 'BODY' w:1 l:1 l:2 'POIN' l:" + std::to_string(point_count) + " " +
                      points + " '/POI' 'WEIG' l:" + std::to_string(point_count) + " repeat " +
                      std::to_string(point_count) + " { w:1 w:0 l:12345 } '/WEI' 'PART' l:1 l:0 w:1 l:0 l:" +
                      std::to_string(entry_count) + " " + entries + " '/PAR' '/BOD' '/BOB'");
}

struct TSpot {
  const char* name;
  std::string input;
  const char* f;  // the constants under which the spot shows
  const char* c;
};

std::vector<TSpot> Spots() {
  return {
      // Three positions that print alike at F=0.001 (and at 0.5, 1 and 2
      // round to the same even neighbour): three merged rows, which must
      // not merge into one on the way back.
      {"positions that print alike",
       OneBody("0",
               "w:25 l:1000 l:0 l:0 l:0 l:0 l:0 l:1  w:25 l:1001 l:0 l:0 l:0 l:0 l:0 l:1  "
               "w:25 l:999 l:0 l:0 l:0 l:0 l:0 l:1",
               3, "l:0 l:1 l:2 l:0", 1),
       "0.001", "1"},
      {"halves that round to one even neighbour",
       OneBody("0",
               "w:25 l:3 l:5 l:0 l:0 l:0 l:0 l:1  w:25 l:5 l:3 l:0 l:0 l:0 l:0 l:1  "
               "w:25 l:5 l:5 l:0 l:0 l:0 l:0 l:1",
               3, "l:0 l:1 l:2 l:0", 1),
       "0.5", "1"},
      // One position (three points of it) carries three corner pairs and
      // two L values: each corner needs a point of its own pair and L.
      {"one position of several corner pairs and L values",
       OneBody("0",
               "w:25 l:7 l:7 l:7 l:10 l:20 l:0 l:4  w:25 l:7 l:7 l:7 l:30 l:40 l:0 l:5  "
               "w:25 l:7 l:7 l:7 l:10 l:20 l:0 l:6  w:25 l:1 l:2 l:3 l:50 l:60 l:0 l:0",
               4, "l:0 l:1 l:2 l:3  l:1 l:0 l:3 l:2  l:2 l:3 l:1 l:0  l:3 l:2 l:0 l:1", 4),
       "1", "0.5"},
      // Word 16 of all bits: the converted form shows three of them.
      {"material flags of word 16", OneBody("0xFFFF", "w:25 l:1 l:2 l:3 l:0 l:0 l:0 l:0", 1, "l:0 l:0 l:0 l:0", 1),
       "1", "1"},
      // No materials: entries of kind -17, without corner pairs.
      {"a model without materials",
       OneBody("0", "w:25 l:1 l:2 l:3 l:5 l:6 l:0 l:8  w:25 l:1 l:2 l:3 l:7 l:6 l:0 l:9", 2, "l:0 l:1 l:0 l:0", 1,
               "l:0"),
       "1", "1"},
      // Scaled corner pairs of different raws that print alike.
      {"corner pairs that print alike",
       OneBody("0", "w:25 l:1 l:2 l:3 l:100 l:101 l:0 l:1  w:25 l:1 l:2 l:3 l:102 l:103 l:0 l:1", 2,
               "l:0 l:1 l:0 l:0", 1),
       "1", "0.0000001"},
  };
}

TEST(ConvertedRoundTrip, SpotsTheConvertedFormDrops) {
  for (const TSpot& spot : Spots()) {
    for (const char* verbose : {"On", "Off"}) {
      ExpectRoundTrip(ConvertedIni(verbose, spot.f, "1", spot.c), spot.input, spot.name);
    }
  }
}

// Scenes: constants, frames of float and integer constants, extra-tag
// values with and without a text (with Offsets too: the error text's offset
// is not the model's own).
TEST(ConvertedRoundTrip, ScenesWithExtraTagsAndScaledFrames) {
  const std::string scene = BuildFixture(
      "'CUT1' l:1 l:5 "
      "'PATH' l:0 l:1 l:0 l:0 l:1 'NAME' z\"cam\" '/NAM' 'CONS' l:2 l:1 l:1500 l:2 l:-1501 '/CON' "
      "  l:2 'STAT' l:1 l:200 l:10 l:11 l:-12  l:3 l:7 l:3 l:5 '/STA' '/PAT' "
      "'PATH' l:1 l:2 l:3 l:4 l:2 l:1 'NOTE' l:1 z\"go\" '/NOT' '/PAT' "
      "'PATH' l:2 l:2 l:0 l:0 l:77 l:1 'STAT' l:1 l:1 l:2 l:3 l:4 '/STA' '/PAT' "
      "'PATH' l:3 l:2 l:0 l:0 l:300 'CONS' l:0 '/CON' '/PAT' "
      // A second CONS block leaves its line open: the doubtful frame's
      // warning after it ends that line.
      "'PATH' l:4 l:2 l:0 l:0 l:0 'CONS' l:0 '/CON' l:1 'STAT' l:5 l:9 '/STA' 'CONS' l:0 '/CON' "
      "  l:1 'STAT' l:5 l:8 '/STA' '/PAT' "
      "'/CUT'");
  for (const char* offsets : {"On", "Off"}) {
    for (const TConstants& set : kConstantSets) {
      const std::string ini = robust::WithSwitch(ConvertedIni("Off", set.f, set.w, set.c, set.k), "Offsets", offsets);
      ExpectRoundTrip(ini, scene, std::string("scene, ") + set.name + ", Offsets=" + offsets);
    }
  }
}

// A model whose dump does not pin one raw down: a position no 32-bit raw
// rounds to is an error at its row, not a model that dumps otherwise.
TEST(ConvertedRoundTrip, APositionNoRawPrintsIsAnError) {
  const std::string ini = ConvertedIni("Off", "0.5", "1", "1");
  std::string dump = FullDump(ini, OneBody("0", "w:25 l:1 l:2 l:3 l:0 l:0 l:0 l:0", 1, "l:0 l:0 l:0 l:0", 1));
  const std::string row = "0; 1; 2; // 0\r\n";  // 1 * 0.5 and 3 * 0.5 round to 0 and 2
  ASSERT_NE(dump.find(row), std::string::npos) << dump;
  dump.replace(dump.find(row), row.size(), "0; 1; 5000000000; // 0\r\n");
  std::string errors;
  EXPECT_TRUE(Assemble(ini, dump, errors).empty());
  EXPECT_NE(errors.find("point 0"), std::string::npos) << errors;
}

}  // namespace
}  // namespace tessel
