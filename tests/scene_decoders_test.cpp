// tessel: dumps X2 BOB model files as commented text.
// Scene decoders run on bytes in memory: what the golden cases cannot show
// directly (how much a record reads, counts before a tag at the very start
// of the input, records longer than one write, extra-tag values at the
// edges of their range).

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "test_decoder.h"
#include "config/config_values.h"
#include "config/ts_config.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/decoder.h"
#include "io/cp1251.h"
#include "io/in_stream.h"
#include "io/io_error.h"
#include "io/memory_files.h"
#include "io/out_stream.h"
#include "io/table_writer.h"
#include "io/text_pieces.h"
#include "tools/random_sequence.h"

namespace tessel {
namespace {

// Big-endian bytes of a 32-bit value, as the file holds it.
std::string Long(std::uint32_t v) {
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}

class SceneDecodersTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileApi(&files_); }
  void TearDown() override {
    dec_.reset();
    SetFileApi(previous_);
  }

  // A decoder over bytes, through 64-byte windows, with the test's
  // configuration, dumping to a new "out"; the table writer has workers
  // (nullptr: none) and cuts pieces of piece_rows.
  TDecoder& Decoder(const std::string& bytes, TPieceWorkers* workers = nullptr,
                    std::size_t piece_rows = TTableWriter::kPieceRows) {
    dec_.reset();
    files_.Put("in", bytes);
    dec_ = std::make_unique<TTestDecoder>("in", "out", 64, workers, piece_rows);
    dec_->Config = config_;
    return dec_->d;
  }
  std::string Dump() {
    dec_->Out.Flush();
    return *files_.Get("out");
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  TConfig config_;  // what LoadConfigText made of the test's text, or the defaults
  std::unique_ptr<TTestDecoder> dec_;
};

// ---- frame runs -------------------------------------------------------------

// The frames of a STAT block are copied out of the input in batches and
// written by workers; whatever the batches and the input's 64-byte window,
// the dump must be what writing the records one by one gives. Frames of
// short, long, warned and too-long-to-batch formats, runs cut short at
// every kind of place, and a tag without a format.
TEST_F(SceneDecodersTest, FramesInBatchesGiveWhatRecordByRecordGives) {
  LoadConfigText(
      "[System]\nConvert=On\nWarning=On\n[Dump]\n$0102=2I\n$10000=1I\n$0104=-3I\n$0105=10I20I\n"
      "$0106=17000I\n",
      config_);
  const std::uint32_t tags[] = {0x0102, 0x0102, 0x0102, 0x10000, 0x0104, 0x0105, 0x0106};
  const int values[] = {2, 2, 2, 1, 3, 30, 17000};
  TRandomSequence random(11);
  std::string frames;
  std::vector<std::size_t> frame_starts;
  for (int i = 0; i < 3000; ++i) {
    const std::size_t kind = random.Next() % (i % 500 == 7 ? 7 : 6);
    frame_starts.push_back(frames.size());
    frames += Long(tags[kind]);
    for (int v = 0; v < values[kind]; ++v) frames += Long(static_cast<std::uint32_t>(random.Next()));
  }
  const std::string no_format = Long(0x0999) + Long(1);
  // The records one by one, as the reference.
  const auto record_by_record = [&](const std::string& bytes, std::int32_t count) {
    files_.Put("ref", bytes);
    TTestDecoder ref("ref", "refout", 64);
    ref.Config = config_;
    for (std::int32_t i = 1; i <= count; ++i) {
      const std::int32_t tag = ReadLong(ref.In);
      if (ref.In.PastEnd()) {
        InputEnded(ref.d);
        break;
      }
      if (!DumpTagParams(ref.d, tag)) break;
      WriteText(ref.Out, "} // " + std::to_string(i) + "\r\n");
    }
    ref.Out.Flush();
    return *files_.Get("refout");
  };
  TPieceWorkers workers(3);
  const std::size_t cuts[] = {frames.size(), frame_starts[2000], frame_starts[2000] + 2, frame_starts[2000] + 9,
                              frame_starts[1234] + 4};
  for (const std::size_t cut : cuts) {
    for (const std::string& tail : {std::string(), no_format}) {
      const std::string run = frames.substr(0, cut) + (cut == frames.size() ? tail : "");
      const std::int32_t count = 2999 + (tail.empty() ? 0 : 2);
      const std::string expected = record_by_record(run, count);
      for (const std::size_t rows : {std::size_t{1} << 30, std::size_t{1}, std::size_t{2}, std::size_t{1000}}) {
        TDecoder& d = Decoder(Long(static_cast<std::uint32_t>(count)) + "STAT" + run,
                              rows == std::size_t{1} << 30 ? nullptr : &workers, rows);
        d.In.Seek(8);
        DumpSTAT(d);
        EXPECT_EQ(Dump().substr(0, expected.size()), expected) << "cut at " << cut << ", pieces of " << rows;
      }
    }
  }
}

// A format of thousands of groups writes thousands of bytes for a frame of
// a few: its batches are cut by their text, not by their frames, and the
// dump is the same in pieces as in line. Doubtful frames of many groups,
// frames of a short format between them, and the frames' numbers across
// the batches' edges.
TEST_F(SceneDecodersTest, FramesOfManyGroupsInPiecesGiveWhatInLineGives) {
  std::string groups = "1I";
  for (int g = 0; g < 3000; ++g) groups += g % 500 == 0 ? "1I" : "0I";
  LoadConfigText("[System]\nConvert=On\nWarning=On\n[Dump]\n$0101=" + groups + "\n$0102=-" + groups +
                     "\n$0103=2I\n",
                 config_);
  TRandomSequence random(5);
  std::string frames;
  constexpr std::int32_t kFrames = 2500;
  for (std::int32_t i = 0; i < kFrames; ++i) {
    const std::uint32_t tag = 0x0101 + random.Next() % 3;
    frames += Long(tag);
    for (int v = 0; v < (tag == 0x0103 ? 2 : 7); ++v) frames += Long(static_cast<std::uint32_t>(random.Next()));
  }
  const std::string input = Long(kFrames) + "STAT" + frames + "/STA";
  const auto dump = [&](TPieceWorkers* workers) {
    TDecoder& d = Decoder(input, workers);
    d.In.Seek(8);
    DumpSTAT(d);
    return Dump();
  };
  const std::string in_line = dump(nullptr);
  TPieceWorkers workers(3);
  EXPECT_EQ(dump(&workers), in_line);
  // Each frame has its line, and the last one its number.
  EXPECT_NE(in_line.find("} // 2500\r\n"), std::string::npos);
}

// The input's files, changed in place by another program at the moment the
// frames of the second batch are read for their rows: after the walk
// passed them, before a worker (or the main thread, in line) formats them.
class TChangingInput : public TMemoryFiles {
 public:
  TChangingInput(std::int64_t trigger, std::function<void(TMemoryFiles&)> change)
      : trigger_(trigger), change_(std::move(change)) {}
  std::int32_t ReadBytesAt(TFileHandle handle, std::int64_t pos, void* buf, std::int32_t count) override {
    if (pos == trigger_ && change_) std::exchange(change_, nullptr)(*this);
    return TMemoryFiles::ReadBytesAt(handle, pos, buf, count);
  }

 private:
  std::int64_t trigger_;
  std::function<void(TMemoryFiles&)> change_;
};

// A path's frames are read again for their rows: a file cut short since
// they were walked, or whose frames were written over with frames of more
// values or of a tag without a format, fails with the input's error, in
// line and on workers, and nothing is read past the bytes a batch holds.
TEST(FramesOfAChangedFile, FailWithTheInputsError) {
  TConfig config;
  LoadConfigText("[Dump]\n$0102=2I\n$0105=10I20I\n", config);
  std::string frames;
  for (int i = 0; i < 40; ++i) frames += Long(0x0102) + Long(1) + Long(2);
  const std::string input = Long(40) + "STAT" + frames + "/STA";
  constexpr std::int64_t kSecondBatch = 8 + 3 * 12;  // batches of three frames of 12 bytes
  std::string longer;
  while (longer.size() < frames.size()) longer += Long(0x0105);
  std::string unformatted;
  while (unformatted.size() < frames.size()) unformatted += Long(0x0999);
  const std::pair<const char*, std::function<void(TMemoryFiles&)>> changes[] = {
      {"cut short", [](TMemoryFiles& files) { files.Resize("in", kSecondBatch + 5); }},
      {"more values", [&](TMemoryFiles& files) { files.Overwrite("in", kSecondBatch, longer); }},
      {"no format", [&](TMemoryFiles& files) { files.Overwrite("in", kSecondBatch, unformatted); }},
  };
  TPieceWorkers workers(2);
  for (const auto& [name, change] : changes) {
    for (TPieceWorkers* on : {static_cast<TPieceWorkers*>(nullptr), &workers}) {
      TChangingInput files(kSecondBatch, change);
      TFileApi* previous = SetFileApi(&files);
      files.Put("in", input);
      {
        TTestDecoder dec("in", "out", 64, on, 3);
        dec.Config = config;
        dec.In.Seek(8);
        try {
          DumpSTAT(dec.d);
          ADD_FAILURE() << "frames were read from a file " << name << (on ? ", on workers" : ", in line");
        } catch (const IoError& error) {
          EXPECT_STREQ(error.what(), "cannot read 'in': input changed while being read") << name;
        }
      }
      SetFileApi(previous);
    }
  }
}

TEST_F(SceneDecodersTest, RecordWithoutFormatReadsNothing) {
  TDecoder& d = Decoder(Long(5));
  EXPECT_FALSE(DumpTagParams(d, 0x0102));
  EXPECT_EQ(d.In.Position(), 0);
  EXPECT_EQ(Dump(), CP1251("//Err: формат параметров для тега 0x00000102 неизвестен.\r\n"));
}

TEST_F(SceneDecodersTest, RecordReadsExactlyItsFormatsValuesAndStaysOpen) {
  LoadConfigText("[Dump]\n$0102=1I2I\n", config_);
  TDecoder& d = Decoder(Long(1) + Long(2) + Long(0xFFFFFFFF) + Long(9));
  EXPECT_TRUE(DumpTagParams(d, 0x0102));
  EXPECT_EQ(d.In.Position(), 12);
  EXPECT_EQ(Dump(), "{ 0x0102; 1; 2;-1; ");
}

TEST_F(SceneDecodersTest, LongRecordReachesTheDumpWhole) {
  constexpr int kValues = 20000;  // far more text than one piece holds
  LoadConfigText("[Dump]\n$1=" + std::to_string(kValues) + "I\n", config_);
  std::string input;
  std::string expected = "{ 0x0001; ";
  for (int i = 0; i < kValues; ++i) {
    input += Long(static_cast<std::uint32_t>(i));
    expected += std::to_string(i) + ";";
  }
  expected += " ";
  TDecoder& d = Decoder(input);
  EXPECT_TRUE(DumpTagParams(d, 1));
  EXPECT_FALSE(d.In.PastEnd());
  EXPECT_EQ(Dump(), expected);
}

// A record longer than a run (tag_params.h, kRecordRun) is read and printed
// run by run: groups across the runs' edges, groups of no values at them,
// and the input ending anywhere give the record as a reference writes it
// (the values wholly there, each group that began ended by a blank), and
// so does such a record as a STAT frame, in line, then the frames after.
TEST_F(SceneDecodersTest, RecordInRunsIsTheRecordWhole) {
  const std::vector<int> counts = {3, 0, 4093, 0, 0, 4096, 1, 0, 5000, 0};
  std::string format;
  for (const int count : counts) format += std::to_string(count) + "I";
  LoadConfigText("[Dump]\n$1=" + format + "\n$2=1I\n", config_);
  int total = 0;
  for (const int count : counts) total += count;
  std::string input;
  for (int i = 0; i < total; ++i) input += Long(static_cast<std::uint32_t>(i));
  // whole: the values wholly in the input.
  const auto reference = [&](int whole) {
    std::string text = "{ 0x0001; ";
    int start = 0;
    for (const int count : counts) {
      if (start > whole) break;
      for (int v = start; v < std::min(start + count, whole); ++v) text += std::to_string(v) + ";";
      text += " ";
      start += count;
    }
    return text;
  };
  for (const int bytes : {4 * total, 0, 2, 12, 13, 4 * 4096, 4 * 4096 + 3, 4 * 4096 + 4, 4 * 4096 + 5,
                          4 * 8192, 4 * 8192 + 1, 4 * 12288, 4 * (total - 1) + 3}) {
    SCOPED_TRACE(bytes);
    TDecoder& d = Decoder(input.substr(0, static_cast<std::size_t>(bytes)));
    EXPECT_TRUE(DumpTagParams(d, 1));
    EXPECT_EQ(d.In.PastEnd(), bytes < 4 * total);
    EXPECT_EQ(Dump(), reference(bytes / 4));
  }
  // As the first of three frames, then one of a short format.
  TDecoder& d = Decoder(Long(3) + "STAT" + Long(1) + input + Long(2) + Long(7) + Long(1) + input.substr(0, 4 * 5000));
  d.In.Seek(8);
  DumpSTAT(d);
  const std::string dump = Dump();
  const std::string expected = reference(total) + "} // 1\r\n{ 0x0002; 7; } // 2\r\n" + reference(5000) + "} // 3\r\n";
  EXPECT_EQ(dump.substr(0, expected.size()), expected);
  EXPECT_EQ(dump.find(expected.substr(expected.size() - 8)), expected.size() - 8);
}

TEST_F(SceneDecodersTest, RecordStopsAtTheEndOfTheInput) {
  LoadConfigText("[Dump]\n$1=2000000000I3I\n", config_);
  TDecoder& d = Decoder(Long(7) + Long(8));
  EXPECT_TRUE(DumpTagParams(d, 1));
  EXPECT_TRUE(d.In.PastEnd());
  EXPECT_EQ(Dump(), "{ 0x0001; 7;8; ");
}

// A pair cut short by the end of the input is not made up from zeros.
TEST_F(SceneDecodersTest, ConstantsEndWithTheInput) {
  LoadConfigText("[Const]\nK=0.5,float\n", config_);
  TDecoder& d = Decoder("CONS" + Long(3) + Long(1) + Long(3) + Long(2));
  ReadLong(d.In);
  DumpCONS(d);
  const std::string expected = std::string("K 3; 1;1.500000; ") + std::string(kInputEndedLine) +
                               std::string(CP1251("//Err: Отсутствует закрывающий оператор /CON\r\n"));
  EXPECT_EQ(Dump(), expected);
}

// A NOTE tag at the very start of the input: there is nothing before it, so
// the count comes from the first four bytes (the tag itself); the entries
// still end with the input, and none is made up from the missing bytes.
TEST_F(SceneDecodersTest, CountBeforeTagNeverReadsBeforeTheStart) {
  TDecoder& d = Decoder("NOTE");
  ReadLong(d.In);
  DumpNOTE(d);
  const std::string expected = std::string(CP1251("// Note track length 1313821765\r\nT\r\n")) +
                               std::string(kInputEndedLine) +
                               std::string(CP1251("-1;\r\n//Err: Отсутствует закрывающий оператор /NOT\r\n\r\n"));
  EXPECT_EQ(Dump(), expected);
}

TEST_F(SceneDecodersTest, ExtraTagLines) {
  struct Case {
    bool convert;
    std::int32_t value;
    std::string line;
  };
  const Case cases[] = {
      {false, 1, "first"},
      {true, 255, "last"},
      {false, 0, ""},
      {true, std::numeric_limits<std::int32_t>::min(), ""},
      {false, 2, std::string(CP1251("//Доп. тег = 02."))},
      {false, 256, std::string(CP1251("//Доп. тег = 00000100."))},
      {false, std::numeric_limits<std::int32_t>::max(), std::string(CP1251("//Доп. тег = 7FFFFFFF."))},
      {true, 2, std::string(CP1251("//Err: неизвестный доп. тег 00000002. Пропущен."))},
      {true, 256, std::string(CP1251("//Err: неизвестный доп. тег 00000100. Пропущен."))},
  };
  for (const Case& c : cases) {
    LoadConfigText(std::string("[System]\nConvert=") + (c.convert ? "On" : "Off") + "\n[Dump]\nN01=first\nNFF=last\n",
                   config_);
    TDecoder& d = Decoder("");
    WriteExtraTag(d, c.value, 0);
    EXPECT_EQ(Dump(), c.line + "\r\n") << c.convert << " " << c.value;
  }
}

}  // namespace
}  // namespace tessel
