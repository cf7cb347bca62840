// tessel: dumps X2 BOB model files as commented text.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "config/ts_config.h"
#include "driver/batch.h"
#include "driver/file_names.h"
#include "driver/run.h"
#include "io/memory_files.h"
#include "io/process.h"
#include "tools/bob_fixture.h"

namespace tessel {
namespace {

// The cases fix where an extension begins: at the last dot that follows the last "/", "\" or ":".
// So "dir.v2/ship" has no extension and gets one appended, "a.b.c" loses only ".c", and "ship."
// loses its bare dot. The new extension is passed with its own dot.
TEST(ChangeFileExt, ReplacesTheExtensionOfTheFileNameOnly) {
  const std::pair<const char*, const char*> cases[] = {
      {"ship.bob", "ship.dmp"},
      {"dir.v2/ship", "dir.v2/ship.dmp"},
      {"dir.v2\\ship", "dir.v2\\ship.dmp"},
      {"C:ship", "C:ship.dmp"},
      {"a.b.c", "a.b.dmp"},
      {"models/red ship.BOB", "models/red ship.dmp"},
      {"ship.", "ship.dmp"},
      {"ship", "ship.dmp"},
  };
  for (const auto& [name, expected] : cases) EXPECT_EQ(ChangeFileExt(name, ".dmp"), expected) << name;
  EXPECT_EQ(ChangeFileExt("/opt/tessel/bin/tessel", ".ini"), "/opt/tessel/bin/tessel.ini");
  EXPECT_EQ(ChangeFileExt("C:\\Tools\\tessel.exe", ".ini"), "C:\\Tools\\tessel.ini");
}

// Both kinds of slash separate directories whatever system the test runs on, and a name without a
// directory comes back whole.
TEST(ExtractFileName, DropsTheDirectory) {
  EXPECT_EQ(ExtractFileName("/usr/bin/tessel"), "tessel");
  EXPECT_EQ(ExtractFileName("C:\\Tools\\tessel.exe"), "tessel.exe");
  EXPECT_EQ(ExtractFileName("tessel"), "tessel");
}

// Options are recognised wherever they stand, "--" ends them, and an
// argument that names an existing file is always that file.
TEST(ParseArguments, TellsOptionsFromFiles) {
  TMemoryFiles files;
  // ParseArguments asks the installed file backend whether an argument names a file, so this entry
  // must exist before the table is run. It is what turns the "--version" row into a dump.
  files.Put("--version", "");
  TFileApi* previous = SetFileApi(&files);
  struct TCase {
    std::vector<std::string> args;
    TRequest request;
    std::vector<std::string> files;
    std::string ini;
  };
  // Some rows pin less obvious rules. "--ini" takes the next argument as it stands, even "--help".
  // A second "--ini" is a usage error that keeps the first value. "--jobs" makes a batch even of
  // one file, and its count must be a number above 0. Parsing goes on after an error: with "-j 0"
  // both a.bob and b.bob are still collected.
  const TCase cases[] = {
      {{"ship.bob"}, TRequest::Dump, {"ship.bob"}, ""},
      {{"-h"}, TRequest::Help, {}, ""},
      {{"--help"}, TRequest::Help, {}, ""},
      {{"/?"}, TRequest::Help, {}, ""},
      {{"--help", "-h"}, TRequest::Help, {}, ""},
      {{"--version"}, TRequest::Dump, {"--version"}, ""},  // a file of that name stands here
      {{"--", "--help"}, TRequest::Dump, {"--help"}, ""},
      {{"--", "-h", "x"}, TRequest::Batch, {"-h", "x"}, ""},
      {{"--ini", "my.ini", "ship.bob"}, TRequest::Dump, {"ship.bob"}, "my.ini"},
      {{"ship.bob", "--ini", "--help"}, TRequest::Dump, {"ship.bob"}, "--help"},
      {{"ship.bob", "--ini"}, TRequest::Usage, {"ship.bob"}, ""},
      {{"--ini", "a.ini", "--ini", "b.ini", "ship.bob"}, TRequest::Usage, {"ship.bob"}, "a.ini"},
      {{}, TRequest::Usage, {}, ""},
      {{"a.bob", "b.bob"}, TRequest::Batch, {"a.bob", "b.bob"}, ""},
      {{"a.bob", "--ini", "x.ini", "b.bob"}, TRequest::Batch, {"a.bob", "b.bob"}, "x.ini"},
      {{"a.bob", "--jobs", "3", "b.bob"}, TRequest::Batch, {"a.bob", "b.bob"}, ""},
      {{"a.bob", "-j", "0", "b.bob"}, TRequest::Usage, {"a.bob", "b.bob"}, ""},
      {{"a.bob", "--jobs", "x", "b.bob"}, TRequest::Usage, {"a.bob", "b.bob"}, ""},
      {{"a.bob", "--jobs"}, TRequest::Usage, {"a.bob"}, ""},
      {{"--jobs", "1", "a.bob"}, TRequest::Batch, {"a.bob"}, ""},
      {{"--"}, TRequest::Usage, {}, ""},
  };
  for (const TCase& c : cases) {
    const TCommandLine line = ParseArguments(c.args);
    EXPECT_EQ(line.Request, c.request) << testing::PrintToString(c.args);
    EXPECT_EQ(line.Files, c.files) << testing::PrintToString(c.args);
    EXPECT_EQ(line.Ini, c.ini) << testing::PrintToString(c.args);
  }
  // The backend is a local object, so the earlier one has to be put back before this test returns.
  SetFileApi(previous);
}

// --ini wins over TESSEL_INI, which wins over the file found for the
// executable; a chosen configuration that is missing is named.
TEST(ChosenConfig, OptionThenEnvironmentThenBesideTheExecutable) {
  TMemoryFiles files;
  files.Put("/x/tessel.ini", "");
  TFileApi* previous = SetFileApi(&files);
  TCommandLine line;
  EXPECT_EQ(ChosenConfig(line, "", "/x/tessel"), "/x/tessel.ini");
  // /env.ini is not in the backend and is returned all the same: ChosenConfig does not fall back
  // to the next candidate when a chosen file is absent. TesselRun is what reports it, as the end
  // of this test shows.
  EXPECT_EQ(ChosenConfig(line, "/env.ini", "/x/tessel"), "/env.ini");
  line.Ini = "/option.ini";
  EXPECT_EQ(ChosenConfig(line, "/env.ini", "/x/tessel"), "/option.ini");
  // The model file exists, so the missing configuration is the only thing the run below can
  // complain about.
  files.Put("ship.bob", "");
  std::string out;
  std::string err;
  CaptureConsole(&out, &err);
  EXPECT_EQ(TesselRun({"--ini", "/missing.ini", "ship.bob"}, "/x/tessel"), 1);
  CaptureConsole(nullptr, nullptr);
  SetFileApi(previous);
  EXPECT_EQ(err, "\r\nError : config file not found: '/missing.ini'.\r\n");
}

// Many files one after another in one run: each good file is dumped as a
// run of its own dumps it, the damaged one too; the missing one and the
// one that is its own dump are told on standard error in the files' order;
// a file given twice is dumped twice alike; the summary counts them.
TEST(DumpBatch, EachFileAsARunOfItsOwn) {
  // The 3000 points make up nearly all of the model's bytes, so cut.bob, its first half, breaks
  // off inside the point list.
  const std::string model = BuildFixture(R"(
    'BOB1' 'MAT5' l:1 repeat 24 { w:7 } '/MAT' 'BODY' w:1 l:1000 l:3
      'POIN' l:3000 repeat 3000 { w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 } '/POI' '/BOD' '/BOB')");
  // Expected outcome: a.bob, b.bob, cut.bob and the second a.bob are dumped, which makes 4 of 6.
  // missing.bob and old.dmp fail, the latter because changing its extension to .dmp gives its own
  // name back.
  const std::vector<std::string> files{"a.bob", "b.bob", "missing.bob", "cut.bob", "a.bob", "old.dmp"};
  const auto put_inputs = [&model](TMemoryFiles& fs) {
    for (const char* name : {"a.bob", "b.bob"}) fs.Put(name, model);
    fs.Put("cut.bob", model.substr(0, model.size() / 2));
    fs.Put("old.dmp", "an earlier dump");
  };
  // Two backends start with the same inputs, one for the single runs and one for the batch, so
  // that their results can be compared byte for byte and name for name.
  TMemoryFiles singles;
  put_inputs(singles);
  TMemoryFiles batch;
  put_inputs(batch);
  TFileApi* previous = SetFileApi(&singles);
  TConfig config;
  ASSERT_FALSE(LoadConfigText("[System]\r\nVerbose=On\r\nConvert=On\r\n", config));
  TTableWriter tables(nullptr, TTableWriter::kPieceRows);
  // An empty string from DumpOneFile means success. A model cut short still counts as dumped,
  // which is why the batch does not list it among the failures.
  for (const char* name : {"a.bob", "b.bob", "cut.bob"}) EXPECT_EQ(DumpOneFile(name, config, tables, TOutputs{}), "") << name;
  SetFileApi(&batch);
  std::string out;
  std::string err;
  CaptureConsole(&out, &err);
  const int code = DumpBatch(files, config, tables, TOutputs{}, "/x/tessel.ini", "/x/tessel", 1);
  CaptureConsole(nullptr, nullptr);
  SetFileApi(previous);
  // One failed file is enough for exit code 1, even though the files after it were still dumped.
  EXPECT_EQ(code, 1);
  EXPECT_EQ(err, "tessel: 'missing.bob': file not found: 'missing.bob'.\r\n"
                 "tessel: 'old.dmp': cannot create 'old.dmp': it is the input file, which is open for reading only\r\n");
  EXPECT_EQ(out, "Dumped 4 of 6 files, 2 failed.\r\n");
  for (const char* dump : {"a.dmp", "b.dmp", "cut.dmp"}) {
    ASSERT_NE(batch.Get(dump), nullptr) << dump;
    EXPECT_EQ(*batch.Get(dump), *singles.Get(dump)) << dump;
  }
  EXPECT_EQ(*batch.Get("old.dmp"), "an earlier dump");
  // Equal name lists show that the batch left no extra file behind, neither a temporary one nor a
  // dump for missing.bob.
  EXPECT_EQ(batch.Names(), singles.Names());
}

// The console's Russian texts follow the locale: the first of LC_ALL,
// LC_CTYPE and LANG that is set decides.
TEST(ConsoleText, FollowsTheLocale) {
  const char* const variables[] = {"LC_ALL", "LC_CTYPE", "LANG"};
  // An optional keeps "not set" apart from "set to nothing", which the restoring loop needs to
  // choose between setenv and unsetenv. The value is copied because the pointer from getenv may
  // not survive a later setenv.
  std::vector<std::optional<std::string>> saved;
  for (const char* variable : variables) {
    const char* value = std::getenv(variable);
    saved.push_back(value != nullptr ? std::optional<std::string>(value) : std::nullopt);
  }
  struct TCase {
    const char* all;
    const char* ctype;
    const char* lang;
    bool utf8;
  };
  // An empty variable is passed over as if it were not set, so in the first row LANG decides. "C"
  // in LC_ALL does decide, and hides the UTF-8 in LANG. The language plays no part, "utf8" counts
  // like "UTF-8", and with nothing set the text is CP1251.
  const TCase cases[] = {
      {"", "", "ru_RU.UTF-8", true},     {"", "", "ru_RU.CP1251", false}, {"C", "", "ru_RU.UTF-8", false},
      {"", "en_US.utf8", "C", true},     {"", "", "", false},             {"C.UTF-8", "", "", true},
  };
  for (const TCase& c : cases) {
    const char* values[] = {c.all, c.ctype, c.lang};
    for (int i = 0; i < 3; ++i) setenv(variables[i], values[i], 1);
    // The locale has to be looked up at each evaluation: a choice remembered from the first row
    // would fail the second.
    const std::string_view text = CONSOLE_TEXT("неверная");
    EXPECT_EQ(text, c.utf8 ? std::string_view("неверная") : CP1251("неверная")) << c.all << "|" << c.ctype << "|" << c.lang;
  }
  for (int i = 0; i < 3; ++i) {
    if (saved[i]) setenv(variables[i], saved[i]->c_str(), 1);
    else unsetenv(variables[i]);
  }
}

// Fractions are cut, not rounded, and whole days are dropped: 86461 seconds are one day and 61
// seconds, shown as 0:01:01. Hours have no leading zero, minutes and seconds have two digits.
TEST(ElapsedText, IsATimeOfDayWithoutDaysOrFractions) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  EXPECT_EQ(ElapsedText(milliseconds(3400)), "0:00:03");
  EXPECT_EQ(ElapsedText(seconds(0)), "0:00:00");
  EXPECT_EQ(ElapsedText(seconds(3600 * 13 + 60 * 5 + 9)), "13:05:09");
  EXPECT_EQ(ElapsedText(seconds(86400 + 61)), "0:01:01");
}

// Whole runs in memory: the console, the files and the exit code.
class RunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    previous_ = SetFileApi(&files_);
    CaptureConsole(&out_, &err_);
  }
  // The console and the file backend refer to members of this fixture, so both are detached before
  // it is destroyed.
  void TearDown() override {
    CaptureConsole(nullptr, nullptr);
    SetFileApi(previous_);
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::string out_, err_;
};

TEST_F(RunTest, AFailingWriteEndsTheRunWithExitCodeOneAndAMessage) {
  files_.Put("/x/tessel.ini", "[System]\n");
  // The text of 100000 characters is there to make the dump outgrow the write budget set on the
  // next line.
  files_.Put("big.bob", std::string("BOB1INFO") + std::string(100000, 'a') + std::string(1, '\0') + "/INF/BOB");
  files_.SetWriteBudget(1000);
  EXPECT_EQ(TesselRun({"big.bob"}, "/x/tessel"), 1);
  EXPECT_NE(err_.find("cannot write 'big.dmp'"), std::string::npos) << err_;
  // A dump that succeeds prints the elapsed time, so its absence shows that the failed run did not
  // end as a finished one.
  EXPECT_EQ(out_.find("Elapsed time"), std::string::npos);
}

TEST_F(RunTest, TheInputIsNeverTheDump) {
  // With this extension the dump's name comes out as ship.bob, the input itself. The run must
  // refuse before a byte of it is changed.
  files_.Put("/x/tessel.ini", "[System]\nOutputExt=.bob\n");
  files_.Put("ship.bob", "BOB1");
  EXPECT_EQ(TesselRun({"ship.bob"}, "/x/tessel"), 1);
  EXPECT_EQ(*files_.Get("ship.bob"), "BOB1");
  EXPECT_NE(err_.find("cannot create 'ship.bob'"), std::string::npos) << err_;
}

// An export writes its files beside the input and no dump (an earlier
// dump stays as it was) unless --dump asks for it too; it says nothing
// when all went well, and one line for the part entries it left out.
TEST_F(RunTest, AnExportWritesItsFilesAndNoDumpUnlessAsked) {
  files_.Put("/x/tessel.ini", "[System]\n");
  // The body has three points, and the 9 near the end of the part names none of them. That is the
  // one entry the message below counts.
  const std::string model = BuildFixture(R"(
'BOB1' 'MAT5' l:1 repeat 24 { w:0 } '/MAT'
  'BODY' w:1 l:0 l:0
    'POIN' l:3 repeat 3 { w:25 l:1 l:2 l:3 l:4 l:5 l:6 l:7 } '/POI'
    'PART' l:1 l:0 w:1 l:0 l:2 l:0 l:1 l:2 l:0 l:0 l:1 l:9 l:0 '/PAR'
  '/BOD'
'/BOB')");
  files_.Put("ship.bob", model);
  files_.Put("ship.dmp", "an earlier dump");
  EXPECT_EQ(TesselRun({"--export", "obj", "--export", "gltf", "ship.bob"}, "/x/tessel"), 0);
  EXPECT_EQ(*files_.Get("ship.dmp"), "an earlier dump");
  for (const char* name : {"ship.obj", "ship.mtl", "ship.glb"}) EXPECT_NE(files_.Get(name), nullptr) << name;
  // The six are the configuration, the model, the earlier dump and the three exported files. A
  // temporary file left over would make seven.
  EXPECT_EQ(files_.Names().size(), 6u);  // nothing left aside
  EXPECT_EQ(out_, "");
  // Left-out entries are only a notice: the run above still returned 0.
  EXPECT_EQ(err_, "tessel: in 'ship.bob' 1 part entries were left out of the export: they name no point of their "
                  "body, or a point of unknown kind.\r\n");

  err_.clear();
  // ship.obj and ship.mtl are still there from the first run, so this also shows that an export
  // may replace its own earlier files.
  EXPECT_EQ(TesselRun({"--export", "obj", "--dump", "ship.bob"}, "/x/tessel"), 0);
  EXPECT_NE(*files_.Get("ship.dmp"), "an earlier dump");
  EXPECT_NE(out_.find("Elapsed time"), std::string::npos);

  // An unknown export format is an error in the command line and gives 2, while a run that fails
  // on its files gives 1.
  EXPECT_EQ(TesselRun({"--export", "stl", "ship.bob"}, "/x/tessel"), 2);
  // Now the input bears the very name the obj export would write. As with a dump, the input must
  // keep its bytes.
  files_.Put("ship.obj", "BOB1");
  EXPECT_EQ(TesselRun({"--export", "obj", "ship.obj"}, "/x/tessel"), 1);
  EXPECT_EQ(*files_.Get("ship.obj"), "BOB1");
}

}  // namespace
}  // namespace tessel
