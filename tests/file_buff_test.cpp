// tessel: dumps X2 BOB model files as commented text.
#include "io/file_buff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "io/memory_files.h"

namespace tessel {
namespace {

// Every test runs on its own in-memory file system.
class BufferedFileTest : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = SetFileApi(&files_); }
  void TearDown() override { SetFileApi(previous_); }

  static std::string Bytes(int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i % 251));
    return s;
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
};

TEST_F(BufferedFileTest, OpenOfEmptyFileIsAtEnd) {
  files_.Put("empty", "");
  TBufferedFile f("empty", 16);
  f.Open(false);
  EXPECT_EQ(f.BufferCount(), 0);
  EXPECT_TRUE(f.Eof());
  char c;
  std::uint16_t done = 7;
  f.Read(&c, 1, done);
  EXPECT_EQ(done, 0);
  f.Read(&c, 0, done);
  EXPECT_EQ(done, 0);
}

TEST_F(BufferedFileTest, ReadAcrossWindowsDeliversAllBytes) {
  const std::string data = Bytes(100);
  files_.Put("f", data);
  TBufferedFile f("f", 16);
  f.Open(false);
  std::string got(40, '\0');
  std::uint16_t done = 0;
  f.Read(got.data(), 10, done);
  ASSERT_EQ(done, 10);
  f.Read(got.data() + 10, 30, done);  // rest of window 1, all of 2, part of 3
  ASSERT_EQ(done, 30);
  EXPECT_EQ(got, data.substr(0, 40));
  EXPECT_EQ(f.Position(), 40);
  EXPECT_EQ(f.BufferOffset(), 32);
}

TEST_F(BufferedFileTest, ShortReadAtEndThenNothing) {
  files_.Put("f", Bytes(6));
  TBufferedFile f("f", 4);
  f.Open(false);
  char b[4];
  std::uint16_t done = 0;
  f.Read(b, 4, done);
  ASSERT_EQ(done, 4);
  f.Read(b, 4, done);  // two bytes left
  EXPECT_EQ(done, 2);
  EXPECT_EQ(f.Position(), f.Size());
  EXPECT_EQ(f.BufferCount(), 0);
  f.Read(b, 4, done);
  EXPECT_EQ(done, 0);
}

TEST_F(BufferedFileTest, WriteUpToCapacityStaysInMemory) {
  TBufferedFile f("out", 8);
  f.Rewrite();
  std::uint16_t done = 0;
  f.Write("12345678", 8, done);
  EXPECT_EQ(done, 8);
  EXPECT_TRUE(files_.Get("out")->empty());
  EXPECT_EQ(f.Size(), 8);  // counts the buffer
  f.Write("9", 1, done);   // crosses the edge: the full window is written
  EXPECT_EQ(*files_.Get("out"), "12345678");
  f.Close();
  EXPECT_EQ(*files_.Get("out"), "123456789");
}

TEST_F(BufferedFileTest, LargeWriteMovesByWholeWindows) {
  TBufferedFile f("out", 8);
  f.Rewrite();
  std::uint16_t done = 0;
  f.Write("ab", 2, done);
  const std::string big = Bytes(21);
  f.Write(big.data(), 21, done);
  EXPECT_EQ(done, 21);
  EXPECT_EQ(f.BufferOffset(), 16);
  EXPECT_EQ(f.Position(), 23);
  f.Close();
  EXPECT_EQ(*files_.Get("out"), "ab" + big);
}

TEST_F(BufferedFileTest, WriteIntoMiddleKeepsOtherBytes) {
  files_.Put("f", "abcdefghijkl");
  TBufferedFile f("f", 4);
  f.Open(true);
  f.Seek(6);
  std::uint16_t done = 0;
  f.Write("XYZ", 3, done);
  f.Close();
  EXPECT_EQ(*files_.Get("f"), "abcdefXYZjkl");
}

TEST_F(BufferedFileTest, SeekInsideWindowKeepsChangesSeekAtEndWritesThem) {
  TBufferedFile f("out", 16);
  f.Rewrite();
  std::uint16_t done = 0;
  f.Write("hello", 5, done);
  f.Seek(1);
  EXPECT_TRUE(f.Dirty());
  EXPECT_TRUE(files_.Get("out")->empty());
  f.Seek(5);  // exactly the end of the valid bytes: write back and reload
  EXPECT_FALSE(f.Dirty());
  EXPECT_EQ(*files_.Get("out"), "hello");
}

// WriteLong leaves the file and the window as the same bytes written by
// Writes of at most 65535 bytes would: from the window's start, middle and
// end, over a new file and over one that already holds more bytes, for
// lengths around whole windows.
TEST_F(BufferedFileTest, LongWriteEqualsARunOfWrites) {
  constexpr int kWindow = 16;
  const std::string old = std::string(200, '#');
  for (const bool over_old : {false, true}) {
    for (const int start : {0, 5, 15, 16, 17}) {
      for (const int length : {1, 11, 15, 16, 17, 32, 33, 70, 100000}) {
        std::string text;
        for (int i = 0; i < length; ++i) text.push_back(static_cast<char>('a' + i % 26));
        const auto write = [&](const std::string& name, bool in_one) {
          files_.Put(name, over_old ? old : "");
          TBufferedFile f(name, kWindow);
          f.Open(true);
          f.Seek(0);
          std::uint16_t done = 0;
          f.Write(old.data(), static_cast<std::uint16_t>(start), done);
          if (in_one) {
            f.WriteLong(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
          } else {
            for (std::size_t at = 0; at < text.size(); at += 65535) {
              const auto n = static_cast<std::uint16_t>(std::min<std::size_t>(65535, text.size() - at));
              f.Write(text.data() + at, n, done);
            }
          }
          const std::string state = std::to_string(f.BufferOffset()) + "/" + std::to_string(f.BufferPos()) + "/" +
                                    std::to_string(f.BufferCount()) + "/" + std::to_string(f.Dirty()) + "/" +
                                    std::to_string(f.Size());
          f.Close();
          return state + " " + *files_.Get(name);
        };
        EXPECT_EQ(write("long", true), write("writes", false))
            << "start " << start << ", length " << length << (over_old ? ", over an older file" : "");
      }
    }
  }
}

TEST_F(BufferedFileTest, DestroyWithoutCloseWritesNothing) {
  {
    TBufferedFile f("out", 16);
    f.Rewrite();
    std::uint16_t done = 0;
    f.Write("lost", 4, done);
  }
  EXPECT_TRUE(files_.Get("out")->empty());
}

TEST_F(BufferedFileTest, FailingWriteRaisesAndKeepsDirty) {
  files_.SetWriteBudget(4);
  TBufferedFile f("out", 8);
  f.Rewrite();
  std::uint16_t done = 0;
  f.Write("12345678", 8, done);
  EXPECT_THROW(f.Write("9", 1, done), IoError);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(f.Dirty());
  EXPECT_THROW(f.Close(), IoError);
}

// The same transfers give the same file and the same reads, written in
// line or behind: appends of every size, long texts, writes over bytes
// written before (in the window and far behind it), reads back and
// positions past the end. The file opened as it stands is the reference:
// its windows are always read from the file.
TEST_F(BufferedFileTest, WritingBehindGivesTheSameFileAndReads) {
  enum TWay { kOpened, kCreated, kBehind };
  const auto run = [&](const std::string& name, TWay way) {
    TBufferedFile f(name, 4096);
    if (way == kOpened) {
      files_.Put(name, "");
      f.Open(true);
    } else {
      f.Rewrite();
    }
    if (way == kBehind) f.WriteBehind();
    std::string reads;
    std::uint32_t state = 12345;
    const auto next = [&state](std::uint32_t below) {
      state = state * 1103515245 + 12345;
      return (state >> 8) % below;
    };
    for (int step = 0; step < 3000; ++step) {
      std::uint16_t done = 0;
      switch (next(8)) {
        case 0: {
          const std::string text = Bytes(static_cast<int>(next(300000)));
          f.WriteLong(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
          break;
        }
        case 1:
          f.Seek(static_cast<std::int64_t>(next(static_cast<std::uint32_t>(f.Size()) + 5000)));
          break;
        case 2: {
          std::string got(next(9000), '\0');
          f.Read(got.data(), static_cast<std::uint16_t>(got.size()), done);
          reads += std::to_string(done) + ":" + got.substr(0, done) + ";";
          break;
        }
        default: {
          const std::string text = Bytes(static_cast<int>(next(6000)));
          f.Write(text.data(), static_cast<std::uint16_t>(text.size()), done);
        }
      }
      reads += std::to_string(f.Position()) + "/" + std::to_string(f.Size()) + " ";
    }
    f.Close();
    return reads + "|" + *files_.Get(name);
  };
  const std::string opened = run("opened", kOpened);
  EXPECT_GT(files_.Get("opened")->size(), 2 * TWriteBehind::kRunBytes);
  EXPECT_TRUE(opened == run("created", kCreated));
  EXPECT_TRUE(opened == run("behind", kBehind));
}

// A write behind that fails is raised by a later transfer or by Close, the
// file stays failed, and nothing after the failed write reaches the file.
TEST_F(BufferedFileTest, AFailedWriteBehindIsRaisedLaterAndStays) {
  files_.FailWrite(1);
  TBufferedFile f("out", 4096);
  f.Rewrite();
  f.WriteBehind();
  const std::string text = Bytes(4000);
  std::uint16_t done = 0;
  bool raised = false;
  for (std::size_t written = 0; written < 8 * TWriteBehind::kRunBytes && !raised; written += text.size()) {
    try {
      f.Write(text.data(), static_cast<std::uint16_t>(text.size()), done);
    } catch (const IoError&) {
      raised = true;
    }
  }
  EXPECT_TRUE(raised) << "the failure comes back while the file is written, not only at its end";
  EXPECT_TRUE(f.Failed());
  f.Write("x", 1, done);  // into the window: no transfer
  EXPECT_THROW(f.Flush(), IoError);
  EXPECT_THROW(f.Close(), IoError);
  EXPECT_TRUE(files_.Get("out")->empty());
}

TEST_F(BufferedFileTest, OpenMissingFileRaises) {
  TBufferedFile f("missing", 8);
  EXPECT_THROW(f.Open(false), IoError);
  EXPECT_FALSE(f.IsOpen());
}

TEST_F(BufferedFileTest, InputOpenForReadingCannotBeRecreated) {
  files_.Put("ship.bob", "BOB1");
  TBufferedFile in("ship.bob", 8);
  in.Open(false);
  TBufferedFile out("ship.bob", 8);
  EXPECT_THROW(out.Rewrite(), IoError);
  EXPECT_FALSE(out.IsOpen());
  EXPECT_EQ(*files_.Get("ship.bob"), "BOB1");
}

}  // namespace
}  // namespace tessel
