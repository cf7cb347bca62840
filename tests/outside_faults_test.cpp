// tessel: dumps X2 BOB model files as commented text.
// Faults of the outside world, in memory: a dump write that fails at any
// place, a dump written aside and moved into place, an input that changes
// while it is read.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tools/bob_fixture.h"
#include "io/out_stream.h"
#include "io/memory_files.h"
#include "io/text_pieces.h"
#include "io/text_writer.h"
#include "robust_run.h"

namespace tessel {
namespace {

// Large enough that their dumps cross the 48 KiB window many times and
// the runs written behind (256 KiB) several times, in tables, frame runs
// and long lines alike.
const char* const kModel = R"(
  'BOB1' 'MAT5' l:1 repeat 24 { w:0 } '/MAT'
  'INFO' z"a model whose dump passes many windows" '/INF'
  'BODY' w:1 l:1000 l:3
    'POIN' l:18000 repeat 6000 {
      w:25 l:10 l:20 l:30 l:2 l:4 l:0 l:7
      w:27 l:40 l:50 l:60 l:1 l:1 l:0 l:8 l:9 l:10
      w:31 l:1 l:2 l:3 l:4 l:5 l:6 l:7 l:8 l:9 l:10 l:11 }
    '/POI'
    'PART' l:1 l:0 w:1 l:0 l:12000 repeat 12000 { l:0 l:1 l:2 l:5 } '/PAR'
  '/BOD'
  '/BOB')";

const char* const kScene = R"(
  'CUT1' l:1 l:1
  'PATH' l:1 l:2 l:0 l:0 l:0
    'CONS' l:2 l:1 l:3 l:2 l:-1 '/CON'
    l:40000 'STAT' repeat 40000 { l:0x0102 l:7 l:3 l:-4 } '/STA'
  '/PAT'
  '/CUT')";

const std::string kFormats = "[Const]\r\nK=0.5,float\r\n[Dump]\r\n$0102=1I2F\r\n";
const std::string kOldDump = "the dump of an earlier run\r\n";
const std::string kDumpPath = "/run/input.dmp";

struct TCase {
  const char* name;
  const char* input;
  const char* convert;
  bool threads;
};

void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

std::string IniOf(const TCase& c) {
  return robust::WithSwitch(robust::WithSwitch(kFormats, "Verbose", "On"), "Convert", c.convert);
}

// A run of the case on files that hold an earlier dump; the write-th
// write fails (0: none).
robust::TRunResult RunFailingWrite(const TCase& c, TMemoryFiles& files, std::int64_t write) {
  TPieceWorkers workers(2);
  TTableWriter tables(c.threads ? &workers : nullptr, c.threads ? 64 : TTableWriter::kPieceRows);
  files.Put(kDumpPath, kOldDump);
  files.FailWrite(write);
  robust::TRunResult result = robust::RunInMemory(files, IniOf(c), BuildFixture(c.input), &tables);
  return result;
}

class WriteFails : public ::testing::TestWithParam<TCase> {};

// Whichever write fails, the run ends with exit 1 and one message that
// names the dump, the earlier dump is left as it was and nothing else is
// left behind; once no write fails, the dump replaces the earlier one.
TEST_P(WriteFails, AtEveryWriteTheOldDumpSurvives) {
  const TCase& c = GetParam();
  TMemoryFiles clean;
  const robust::TRunResult whole = RunFailingWrite(c, clean, 0);
  ASSERT_EQ(whole.ExitCode, 0) << whole.Out << whole.Err;
  ASSERT_NE(whole.Dump, nullptr);
  const std::int64_t writes = clean.WriteCount();
  ASSERT_GE(writes, 4) << "the fixture must cross several runs written behind";
  const std::vector<std::string> names = clean.Names();
  for (std::int64_t n = 1; n <= writes; ++n) {
    TMemoryFiles files;
    const robust::TRunResult r = RunFailingWrite(c, files, n);
    EXPECT_EQ(r.ExitCode, 1) << "write " << n;
    EXPECT_EQ(r.Err, "tessel: error: cannot write '" + kDumpPath + "': No space left on device\n") << "write " << n;
    EXPECT_EQ(r.Out, "") << "write " << n;
    ASSERT_NE(files.Get(kDumpPath), nullptr) << "write " << n;
    EXPECT_EQ(*files.Get(kDumpPath), kOldDump) << "write " << n;
    EXPECT_EQ(files.Names(), names) << "write " << n;
  }
  TMemoryFiles last;
  const robust::TRunResult r = RunFailingWrite(c, last, writes + 1);
  EXPECT_EQ(r.ExitCode, 0);
  ASSERT_NE(r.Dump, nullptr);
  EXPECT_EQ(*r.Dump, *whole.Dump);
}

INSTANTIATE_TEST_SUITE_P(ModelsAndScenes, WriteFails,
                         ::testing::Values(TCase{"model_plain", kModel, "Off", false},
                                           TCase{"model_converted", kModel, "On", false},
                                           TCase{"model_plain_threads", kModel, "Off", true},
                                           TCase{"model_converted_threads", kModel, "On", true},
                                           TCase{"scene_plain", kScene, "Off", false},
                                           TCase{"scene_converted", kScene, "On", false},
                                           TCase{"scene_plain_threads", kScene, "Off", true},
                                           TCase{"scene_converted_threads", kScene, "On", true}),
                         [](const ::testing::TestParamInfo<TCase>& info) { return info.param.name; });

// ---- the buffered file on its own -----------------------------------------------

class OutsideFaults : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileApi(&files_); }
  void TearDown() override { SetFileApi(previous_); }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
};

// A failed stream stays failed: later transfers and the closing raise the
// first failure again without calling the system; a writer's destructor
// that meets the failure records it instead of raising it.
TEST_F(OutsideFaults, AFailedStreamStaysFailed) {
  {
    TOutStream out("dump", 64);
    out.Rewrite();
    files_.FailWrite(1);
    {
      TDumpWriter text(out);
      for (int i = 0; i < 40; ++i) text.Text("twenty bytes a piece");
    }  // the text's end crosses the window: its write fails in the destructor
    EXPECT_TRUE(out.Failed());
    const std::int64_t writes = files_.WriteCount();
    std::uint16_t done = 0;
    EXPECT_THROW(out.Write("x", 1, done), IoError);
    EXPECT_THROW(out.Flush(), IoError);
    try {
      out.Close();
      ADD_FAILURE() << "a failed stream closed without an error";
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), "cannot write 'dump': No space left on device");
    }
    EXPECT_EQ(files_.WriteCount(), writes);
    EXPECT_FALSE(out.IsOpen());
  }
}

// Written aside, the new contents replace the file only when committed;
// a stream given up before removes them and leaves the file as it was.
TEST_F(OutsideFaults, WrittenAsideReplacesOnlyWhenCommitted) {
  files_.Put("dump", "old");
  {
    TOutStream out("dump", 16);
    out.RewriteAside();
    WriteText(out, "new contents, longer than a window");
    EXPECT_EQ(*files_.Get("dump"), "old");
    EXPECT_EQ(files_.Names().size(), 2u);
  }
  EXPECT_EQ(*files_.Get("dump"), "old");
  EXPECT_EQ(files_.Names(), std::vector<std::string>{"dump"});

  TOutStream out("dump", 16);
  out.RewriteAside();
  WriteText(out, "new contents, longer than a window");
  out.CommitAside();
  EXPECT_EQ(*files_.Get("dump"), "new contents, longer than a window");
  EXPECT_EQ(files_.Names(), std::vector<std::string>{"dump"});
}

// The input is the file as it was when opened: bytes appended later are
// not read, and a file cut short meanwhile fails the read that misses
// its bytes, naming the file.
TEST_F(OutsideFaults, InputIsTheFileAsOpened) {
  const std::string bytes(200, 'a');
  files_.Put("grows", bytes);
  TBufferedFile grows("grows", 64);
  grows.Open(false);
  files_.Resize("grows", 300);
  EXPECT_EQ(grows.Size(), 200);
  char buf[100];
  std::uint16_t done = 0;
  grows.Seek(150);
  grows.Read(buf, 100, done);
  EXPECT_EQ(done, 50);

  files_.Put("shrinks", bytes);
  TBufferedFile shrinks("shrinks", 64);
  shrinks.Open(false);
  files_.Resize("shrinks", 100);
  try {
    shrinks.Seek(64);
    shrinks.Read(buf, 64, done);
    ADD_FAILURE() << "a file cut short was read without an error";
  } catch (const IoError& error) {
    EXPECT_STREQ(error.what(), "cannot read 'shrinks': input changed while being read");
  }
}

// Start-up names the input it could not use.
TEST(StartupFaults, MissingInputIsNamed) {
  TMemoryFiles files;
  files.Put(robust::kIniPath, "[System]\r\n");
  const std::vector<std::string> args{"/run/none.bob"};
  std::string out;
  std::string err;
  TFileApi* previous = SetFileApi(&files);
  CaptureConsole(&out, &err);
  const int code = TesselRun(args, robust::kExePath);
  CaptureConsole(nullptr, nullptr);
  SetFileApi(previous);
  EXPECT_EQ(code, 1);
  EXPECT_EQ(out, "");
  EXPECT_EQ(err, "\r\nError : file not found: '/run/none.bob'.\r\n");
  EXPECT_EQ(files.Names(), std::vector<std::string>{robust::kIniPath});
}

}  // namespace
}  // namespace tessel
