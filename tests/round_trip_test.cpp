// tessel: dumps X2 BOB model files as commented text.
// The plain dump back to its model. With Exact=On the assembler gives the
// input back byte for byte; with Exact=Off it gives a model whose dump is
// the dump it read, and the input itself where the dump misses nothing of
// it (DefaultsOnly inputs). Checked over many generated well-formed models
// and scenes and over the bundled samples, with Verbose and Offsets On and
// Off; dumps are compared from their second line on (the first names the
// input).

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>

#include "assembler/assemble.h"
#include "config/ts_config.h"
#include "io/memory_files.h"
#include "robust_run.h"
#include "tools/bob_fixture.h"
#include "well_formed_bob.h"

namespace tessel {
namespace {

// Small inputs over many seeds keep the file within a few seconds in the
// sanitizer build.
constexpr std::uint64_t kSeeds = 120;

struct TSwitches {
  const char* Verbose;
  const char* Offsets;
};

constexpr TSwitches kSwitchSets[] = {{"Off", "Off"}, {"On", "Off"}, {"Off", "On"}, {"On", "On"}};

std::string PrintSwitches(const testing::TestParamInfo<TSwitches>& info) {
  return std::string("Verbose") + info.param.Verbose + "Offsets" + info.param.Offsets;
}

// The configuration of a plain dump: the switches, then ini.
std::string PlainIni(const std::string& ini, const TSwitches& s, const char* exact) {
  std::string text = robust::WithSwitch(ini, "Convert", "Off");
  text = robust::WithSwitch(text, "Exact", exact);
  text = robust::WithSwitch(text, "Verbose", s.Verbose);
  return robust::WithSwitch(text, "Offsets", s.Offsets);
}

std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The dump of input, or a text that says why there is none.
std::string DumpOf(const std::string& ini, const std::string& input) {
  TMemoryFiles files;
  const robust::TRunResult result = robust::RunInMemory(files, ini, input);
  return result.Dump != nullptr ? *result.Dump : "(no dump) " + result.Out + result.Err;
}

TConfig ConfigOf(const std::string& ini) {
  TConfig config;
  EXPECT_FALSE(LoadConfigText(ini, config)) << ini;
  return config;
}

// The dump without its first line, which names the input.
std::string_view FromSecondLine(std::string_view dump) {
  const std::size_t end = dump.find("\r\n");
  return end == std::string_view::npos ? dump : dump.substr(end + 2);
}

// The dump without the input offsets of its message lines: a model
// assembled without the Exact lines lays its parts out anew, so the split
// notes stand at other offsets of it.
std::string WithoutOffsets(std::string_view dump) {
  static const std::regex kOffset("(//Err: |//Warn: |//Note: |Err: )@[0-9A-F]{8} ");
  return std::regex_replace(std::string(dump), kOffset, "$1");
}

// The model assembled from dump, or a text listing the assembler's errors
// (which no model's bytes begin with).
std::string AssembledOrErrors(const std::string& dump, const TConfig& config) {
  const TAssembled result = AssembleDump(dump, config);
  if (result.ErrorCount == 0) return result.Model;
  std::string text = "(errors)";
  for (const TDumpError& error : result.Errors) {
    text.append(" ").append(std::to_string(error.Line)).append(":").append(std::to_string(error.Column));
    text.append(": ").append(error.Message).append(";");
  }
  return text;
}

// ---- the generator's inputs are well-formed ---------------------------------

TEST(WellFormedInputs, DumpWithoutAnyMessageLine) {
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    for (const bool defaults : {false, true}) {
      const wellformed::TOptions options{.DefaultsOnly = defaults};
      for (const wellformed::TInput& input : {wellformed::WellFormedModel(seed, options),
                                              wellformed::WellFormedScene(seed, options)}) {
        const std::string dump = DumpOf(PlainIni(input.Ini, kSwitchSets[0], "On"), input.Bob);
        for (const std::string_view message : {"Err:", "//Warn:", "(no dump)"}) {
          EXPECT_EQ(dump.find(message), std::string::npos) << "seed " << seed << "\n" << dump;
        }
      }
    }
  }
}

TEST(WellFormedInputs, SameSeedSameInputOtherSeedOther) {
  EXPECT_EQ(wellformed::WellFormedModel(7).Bob, wellformed::WellFormedModel(7).Bob);
  EXPECT_NE(wellformed::WellFormedModel(7).Bob, wellformed::WellFormedModel(8).Bob);
  EXPECT_NE(wellformed::WellFormedScene(7).Bob, wellformed::WellFormedScene(8).Bob);
}

// ---- generated inputs -------------------------------------------------------

class PlainRoundTrip : public testing::TestWithParam<TSwitches> {
 protected:
  // Exact=On: the assembled model is the input.
  void ExpectExactGivesInput(const wellformed::TInput& input, std::uint64_t seed) {
    const std::string ini = PlainIni(input.Ini, GetParam(), "On");
    const std::string dump = DumpOf(ini, input.Bob);
    EXPECT_EQ(AssembledOrErrors(dump, ConfigOf(ini)), input.Bob) << "seed " << seed << "\n" << dump;
  }
  // Exact=Off: the assembled model dumps as the input did.
  void ExpectSameDump(const wellformed::TInput& input, std::uint64_t seed) {
    const std::string ini = PlainIni(input.Ini, GetParam(), "Off");
    const std::string dump = DumpOf(ini, input.Bob);
    const std::string model = AssembledOrErrors(dump, ConfigOf(ini));
    EXPECT_EQ(WithoutOffsets(FromSecondLine(DumpOf(ini, model))), WithoutOffsets(FromSecondLine(dump)))
        << "seed " << seed;
  }
  // Exact=Off of a DefaultsOnly input: the assembled model is the input.
  void ExpectDefaultsGiveInput(const wellformed::TInput& input, std::uint64_t seed) {
    const std::string ini = PlainIni(input.Ini, GetParam(), "Off");
    const std::string dump = DumpOf(ini, input.Bob);
    EXPECT_EQ(AssembledOrErrors(dump, ConfigOf(ini)), input.Bob) << "seed " << seed << "\n" << dump;
  }
};

TEST_P(PlainRoundTrip, ExactGivesEveryModelBack) {
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) ExpectExactGivesInput(wellformed::WellFormedModel(seed), seed);
}

TEST_P(PlainRoundTrip, WithoutExactTheAssembledModelDumpsAlike) {
  const wellformed::TOptions options{.TextBreaks = false};
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) ExpectSameDump(wellformed::WellFormedModel(seed, options), seed);
}

TEST_P(PlainRoundTrip, WithoutExactDefaultsOnlyModelsComeBack) {
  const wellformed::TOptions options{.DefaultsOnly = true};
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    ExpectDefaultsGiveInput(wellformed::WellFormedModel(seed, options), seed);
  }
}

TEST_P(PlainRoundTrip, ExactGivesEverySceneBack) {
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) ExpectExactGivesInput(wellformed::WellFormedScene(seed), seed);
}

TEST_P(PlainRoundTrip, WithoutExactTheAssembledSceneDumpsAlike) {
  const wellformed::TOptions options{.TextBreaks = false};
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) ExpectSameDump(wellformed::WellFormedScene(seed, options), seed);
}

TEST_P(PlainRoundTrip, WithoutExactDefaultsOnlyScenesComeBack) {
  const wellformed::TOptions options{.DefaultsOnly = true};
  for (std::uint64_t seed = 0; seed < kSeeds; ++seed) {
    ExpectDefaultsGiveInput(wellformed::WellFormedScene(seed, options), seed);
  }
}

// The bundled samples, each with the configuration it ships with (the
// plain form forced).
TEST_P(PlainRoundTrip, BundledSamples) {
  const std::filesystem::path source(TESSEL_SOURCE_DIR);
  const std::pair<const char*, const char*> samples[] = {{"examples/ship.bob", "tessel.ini"},
                                                         {"examples/scene.bob", "examples/scene.ini"}};
  for (const auto& [bob, ini] : samples) {
    SCOPED_TRACE(bob);
    const wellformed::TInput input{ReadFile(source / bob), ReadFile(source / ini)};
    ASSERT_FALSE(input.Bob.empty());
    ExpectExactGivesInput(input, 0);
    ExpectSameDump(input, 0);
  }
}

INSTANTIATE_TEST_SUITE_P(Switches, PlainRoundTrip, testing::ValuesIn(kSwitchSets), PrintSwitches);


// ---- faults the assembler once had, each in its smallest input ---------------

struct TFaultCase {
  const char* name;
  const char* input;  // a tools/bob_fixture.h description
  const char* exact;
  const char* verbose;
};

const TFaultCase kFaultCases[] = {
    {"ExtraValueWithoutAnyBlockWritingIt", "'CUT1' l:1 l:1 'PATH' l:0 l:0 l:0 l:0 l:10 '/PAT' '/CUT'", "On", "Off"},
    {"PathOfNoSubBlock", "'CUT1' l:1 l:1 'PATH' l:0 l:0 l:0 l:0 l:0 '/PAT' '/CUT'", "Off", "Off"},
    {"ExtraTextAfterSkipLine", "'CUT1' l:1 l:1 'PATH' l:0 l:0 l:0 l:0 l:10 l:1 'NOTE' l:5 z\"a\" '/NOT' '/PAT' '/CUT'",
     "On", "Off"},
    {"PartBeforeBone",
     "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:1 l:2 'PART' l:2 l:0 w:0 l:0 w:0 '/PAR' 'BONE' l:1 z\"a\" '/BON' "
     "'POIN' l:1 w:25 l:0 l:0 l:0 l:0 l:0 l:0 l:0 '/POI' '/BOD' '/BOB'",
     "Off", "Off"},
    {"FirstGroupOfMaterialMinusOne",
     "'BOB1' 'MAT5' l:1 repeat 24 { w:0 } '/MAT' 'BODY' w:1 l:1 l:2 'POIN' l:1 w:25 l:0 l:0 l:0 l:0 l:0 l:0 l:0 "
     "'/POI' 'PART' l:1 l:0 w:2 l:-1 l:1 l:0 l:0 l:0 l:0 l:0 l:1 l:0 l:0 l:0 l:0 '/PAR' '/BOD' '/BOB'",
     "Off", "Off"},
    {"FirstGroupOfMaterialMinusOneExact",
     "'BOB1' 'MAT5' l:1 repeat 24 { w:0 } '/MAT' 'BODY' w:1 l:1 l:2 'POIN' l:1 w:25 l:0 l:0 l:0 l:0 l:0 l:0 l:0 "
     "'/POI' 'PART' l:1 l:0 w:2 l:-1 l:1 l:0 l:0 l:0 l:0 l:0 l:1 l:0 l:0 l:0 l:0 '/PAR' '/BOD' '/BOB'",
     "On", "On"},
    {"TwoBoneBlocksAroundPoints",
     "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1 l:1 l:2 'BONE' l:1 z\"a\" '/BON' "
     "'POIN' l:1 w:25 l:0 l:0 l:0 l:0 l:0 l:0 l:0 '/POI' 'BONE' l:2 z\"b\" z\"c\" '/BON' '/BOD' '/BOB'",
     "On", "Off"},
    {"EmptyStatBlocksBeforeANoteTrack",
     "'CUT1' l:1 l:1 'PATH' l:0 l:0 l:0 l:0 l:0 l:0 'STAT' '/STA' l:0 'STAT' '/STA' l:1 'NOTE' l:5 z\"a\" '/NOT' "
     "'/PAT' '/CUT'",
     "Off", "Off"},
    {"EmptyStatBlockClosingASecondConsLine",
     "'CUT1' l:1 l:2 'PATH' l:0 l:0 l:0 l:0 l:0 'CONS' l:0 '/CON' l:0 'STAT' '/STA' 'CONS' l:0 '/CON' l:0 'STAT' "
     "'/STA' '/PAT' 'PATH' l:1 l:0 l:0 l:0 l:0 '/PAT' '/CUT'",
     "Off", "Off"},
    {"EndBodyBeforeEmptyMaterials", "'BOB1' 'BODY' w:0 '/BOD' 'MAT5' l:0 '/MAT' '/BOB'", "Off", "On"},
};

class AssemblerFaults : public testing::TestWithParam<TFaultCase> {};

// With Exact the model comes back; without it, a model that dumps alike.
TEST_P(AssemblerFaults, SmallestInputComesBack) {
  const TFaultCase& c = GetParam();
  const std::string input = BuildFixture(c.input);
  const std::string ini = PlainIni("[Dump]\r\nN0A=track ten\r\n", {c.verbose, "Off"}, c.exact);
  const std::string dump = DumpOf(ini, input);
  const std::string model = AssembledOrErrors(dump, ConfigOf(ini));
  if (std::string_view(c.exact) == "On") {
    EXPECT_EQ(model, input) << dump;
  } else {
    EXPECT_EQ(FromSecondLine(DumpOf(ini, model)), FromSecondLine(dump));
  }
}

INSTANTIATE_TEST_SUITE_P(Smallest, AssemblerFaults, testing::ValuesIn(kFaultCases),
                         [](const testing::TestParamInfo<TFaultCase>& info) { return std::string(info.param.name); });

// ---- what only the Exact lines keep ------------------------------------------

// Two inputs that the plain dump shows alike: with Exact=On they dump
// apart and each comes back as it was.
struct TLossyCase {
  const char* name;
  std::string first;   // tools/bob_fixture.h descriptions
  std::string second;
};

// Pieces of the fixtures: a model of one body and a scene of one path.
const std::string kMaterials = "'MAT5' l:2 repeat 48 { w:3 } '/MAT'";
const std::string kPoints = "'POIN' l:2 w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 w:25 l:8 l:9 l:10 l:11 l:12 l:13 l:14 '/POI'";
const std::string kEntry0 = " l:0 l:1 l:0 l:9 ";
const std::string kEntry1 = " l:1 l:0 l:1 l:8 ";

std::string Model(const std::string& body) {
  return "'BOB1' " + kMaterials + " 'BODY' w:1 l:10 l:20 " + body + " '/BOD' '/BOB'";
}
std::string WithParts(const std::string& part) { return Model(kPoints + " 'PART' " + part + " '/PAR'"); }
std::string Scene(const std::string& paths, int count = 1) {
  return "'CUT1' l:1 l:" + std::to_string(count) + " " + paths + " '/CUT'";
}
std::string Path(const std::string& header, const std::string& blocks) {
  return "'PATH' " + header + " " + blocks + " '/PAT'";
}
const std::string kNoConstants = "'CONS' l:0 '/CON'";
std::string OneBody(const char* header) { return " l:" + std::string(header) + " " + kPoints + " 'PART' l:1 l:0 w:0 '/PAR' "; }

const TLossyCase kLossyCases[] = {
    {"PartValue", WithParts("l:1 l:0 w:1 l:0 l:1" + kEntry0), WithParts("l:1 l:7 w:1 l:0 l:1" + kEntry0)},
    {"ValueBetweenParts", WithParts("l:2 l:0 w:0 l:0 w:1 l:0 l:1" + kEntry0),
     WithParts("l:2 l:0 w:0 l:5 w:1 l:0 l:1" + kEntry0)},
    {"WhereEachPartStarts", WithParts("l:2 l:0 w:1 l:0 l:1" + kEntry0 + "l:0 w:1 l:1 l:1" + kEntry1),
     WithParts("l:2 l:0 w:0 l:0 w:2 l:0 l:1" + kEntry0 + "l:1 l:1" + kEntry1)},
    {"GroupBoundary", WithParts("l:1 l:0 w:1 l:0 l:2" + kEntry0 + kEntry1),
     WithParts("l:1 l:0 w:2 l:0 l:1" + kEntry0 + "l:0 l:1" + kEntry1)},
    {"EmptyGroup", WithParts("l:1 l:0 w:1 l:0 l:1" + kEntry0), WithParts("l:1 l:0 w:2 l:0 l:1" + kEntry0 + "l:1 l:0")},
    {"OrderOfPoinAndPart", Model(kPoints + " 'PART' l:1 l:0 w:1 l:0 l:1" + kEntry0 + "'/PAR'"),
     Model("'PART' l:1 l:0 w:1 l:0 l:1" + kEntry0 + "'/PAR' " + kPoints)},
    {"OrderOfWeigAndBone",
     Model("'BONE' l:1 z\"hull\" '/BON' " + kPoints + " 'WEIG' l:2 w:0 w:0 '/WEI' 'PART' l:1 l:0 w:0 '/PAR'"),
     Model(kPoints + " 'WEIG' l:2 w:0 w:0 '/WEI' 'BONE' l:1 z\"hull\" '/BON' 'PART' l:1 l:0 w:0 '/PAR'")},
    {"BodyCount",
     "'BOB1' " + kMaterials + " 'BODY' w:2" + OneBody("1 l:2") + OneBody("3 l:4") + "'/BOD' '/BOB'",
     "'BOB1' " + kMaterials + " 'BODY' w:1" + OneBody("1 l:2") + "'/BOD' '/BOB' 'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:1" +
         OneBody("3 l:4") + "'/BOD' '/BOB'"},
    {"EmptyBody", "'BOB1' 'MAT5' l:0 '/MAT' 'BODY' w:0 '/BOD' '/BOB'", "'BOB1' 'BODY' w:0 '/BOD' 'MAT5' l:0 '/MAT' '/BOB'"},
    {"PathCAndFAtZeroOrBelow", Scene(Path("l:1 l:2 l:0 l:0 l:0", kNoConstants)),
     Scene(Path("l:1 l:2 l:-1 l:-4 l:0", kNoConstants))},
    {"ExtraValueOfSharedText", Scene(Path("l:1 l:2 l:0 l:0 l:1", kNoConstants)),
     Scene(Path("l:1 l:2 l:0 l:0 l:2", kNoConstants))},
    {"ExtraValueOfNoTextWritten", Scene(Path("l:1 l:2 l:0 l:0 l:0", "'NAME' z\"cam\" '/NAM'") + " " + Path("l:3 l:4 l:0 l:0 l:0", kNoConstants), 2),
     Scene(Path("l:1 l:2 l:0 l:0 l:1", "'NAME' z\"cam\" '/NAM'") + " " + Path("l:3 l:4 l:0 l:0 l:0", kNoConstants), 2)},
    {"ConsRawValuesOfOneText", Scene(Path("l:1 l:2 l:0 l:0 l:0", "'CONS' l:1 l:0 l:1 '/CON'")),
     Scene(Path("l:1 l:2 l:0 l:0 l:0", "'CONS' l:1 l:0 l:2 '/CON'"))},
    {"StatCountOfZeroOrBelow", Scene(Path("l:1 l:2 l:0 l:0 l:0", kNoConstants + " l:0 'STAT' '/STA'")),
     Scene(Path("l:1 l:2 l:0 l:0 l:0", kNoConstants + " l:-3 'STAT' '/STA'"))},
    {"InfoTextOfLineEnds", "'BOB1' 'INFO' z\"a\\r\\n\\r\\n// b\" '/INF' 'MAT5' l:0 '/MAT' 'BODY' w:0 '/BOD' '/BOB'",
     "'BOB1' 'INFO' z\"a\" '/INF' 'INFO' z\"b\" '/INF' 'MAT5' l:0 '/MAT' 'BODY' w:0 '/BOD' '/BOB'"},
    {"NoteTextOfLineEnds",
     Scene(Path("l:1 l:2 l:0 l:0 l:0", kNoConstants + " l:2 'NOTE' l:5 z\"a;\\r\\n6; b\" l:7 z\"c\" '/NOT'")),
     Scene(Path("l:1 l:2 l:0 l:0 l:0", kNoConstants + " l:2 'NOTE' l:5 z\"a\" l:6 z\"b;\\r\\n7; c\" '/NOT'"))},
    {"NameTextOfLineEnds",
     Scene(Path("l:0 l:0 l:0 l:0 l:0", "'NAME' z\"a; K 0; \\r\\n\\r\\nP 1; B 2; N b\" '/NAM' " + kNoConstants)),
     Scene(Path("l:0 l:0 l:0 l:0 l:0", "'NAME' z\"a\" '/NAM' " + kNoConstants) + " " +
               Path("l:1 l:2 l:0 l:0 l:0", "'NAME' z\"b\" '/NAM' " + kNoConstants), 2)},
    {"NameHoldingSemicolonBlank", Scene(Path("l:1 l:2 l:0 l:0 l:0", "'NAME' z\"a; N b\" '/NAM' " + kNoConstants)),
     Scene(Path("l:1 l:2 l:0 l:0 l:0", "'NAME' z\"a\" '/NAM' 'NAME' z\"b\" '/NAM' " + kNoConstants))},
};

// Two keys share a text; K scales 1 and 2 to one text.
const std::string kLossyIni = "[Const]\r\nK=0.0000001,float\r\n[Dump]\r\n$0002=1I3p\r\nN01=// camera\r\nN02=// camera\r\n";

class LossySpots : public testing::TestWithParam<TLossyCase> {};

TEST_P(LossySpots, AloneWithoutExactApartAndBackWithIt) {
  const TLossyCase& c = GetParam();
  const std::string first = BuildFixture(c.first);
  const std::string second = BuildFixture(c.second);
  ASSERT_NE(first, second);
  const std::string plain = PlainIni(kLossyIni, kSwitchSets[0], "Off");
  EXPECT_EQ(FromSecondLine(DumpOf(plain, first)), FromSecondLine(DumpOf(plain, second)));
  const std::string exact = PlainIni(kLossyIni, kSwitchSets[0], "On");
  const std::string first_dump = DumpOf(exact, first);
  const std::string second_dump = DumpOf(exact, second);
  EXPECT_NE(FromSecondLine(first_dump), FromSecondLine(second_dump));
  EXPECT_EQ(AssembledOrErrors(first_dump, ConfigOf(exact)), first) << first_dump;
  EXPECT_EQ(AssembledOrErrors(second_dump, ConfigOf(exact)), second) << second_dump;
}

INSTANTIATE_TEST_SUITE_P(Fixtures, LossySpots, testing::ValuesIn(kLossyCases),
                         [](const testing::TestParamInfo<TLossyCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel
