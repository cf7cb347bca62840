// tessel: dumps X2 BOB model files as commented text.
// The BODY readers never size a table by a count beyond what the input can
// still hold: a count is cut to the items that the bytes left could carry
// at their smallest, and a negative count is no items.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "test_body.h"
#include "test_decoder.h"
#include "decoders/block_decoders.h"
#include "decoders/body_model.h"
#include "decoders/decoder.h"
#include "io/cp1251.h"
#include "io/memory_files.h"
#include "io/out_stream.h"

namespace tessel {
namespace {

using namespace test_body;

std::string Long(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Word(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }
std::string Point25(std::int32_t x) { return Word(25) + Long(x) + Long(x) + Long(x) + std::string(16, '\0'); }
std::string Entry(std::int32_t i) { return Long(i) + Long(i) + Long(i) + Long(0); }

constexpr std::int32_t kHuge = 2000000000;

struct TCase {
  const char* name;
  std::function<void(TDecoder&)> read;  // the reader, after its tag
  std::string bytes;                    // what follows the tag
  std::function<std::size_t()> table_size;
  std::size_t expected;
};

// Test listings show a case by its name, not by its bytes.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

class BodyReadersTest : public ::testing::TestWithParam<TCase> {
 protected:
  void SetUp() override {
    previous_ = SetFileApi(&files_);
    ResetBodyModel();
    BodyParts.MaterialCount = 1;
  }
  void TearDown() override {
    dec_.reset();
    SetFileApi(previous_);
    ResetBodyModel();
  }
  void Run(const TCase& c) {
    files_.Put("in", c.bytes);
    dec_ = std::make_unique<TTestDecoder>("in", "out", 64);
    c.read(dec_->d);
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::unique_ptr<TTestDecoder> dec_;
};

TEST_P(BodyReadersTest, TableHoldsNoMoreThanTheInputCanCarry) {
  const TCase& c = GetParam();
  Run(c);
  EXPECT_EQ(c.table_size(), c.expected);
  EXPECT_LE(BodyPoints.Values.capacity(), 3u * 11u);
  EXPECT_LE(BodyParts.Entries.capacity(), 8u);
}

std::size_t PointCount() { return BodyPoints.Points.size(); }
std::size_t EntryCount() { return BodyParts.Entries.size(); }
std::size_t FirstPointWeights() {
  return BodyPoints.Points.empty() ? 0 : BodyPoints.WeightsOf(BodyPoints.Points[0]).size();
}
void PoinThenWeig(TDecoder& d) {
  ReadPOIN(d);
  d.In.Seek(d.In.Position() + 4);  // the WEIG tag
  ReadWEIG(d);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, BodyReadersTest,
    ::testing::Values(
        // 3 points and "/POI" are 94 bytes: room for 3 points of 30. Reading
        // goes on up to the count, so "/P" is taken as a fourth point's tag,
        // which stops the table as an unknown point tag does.
        TCase{"points_beyond_the_input", test_body::ReadPOIN, Long(kHuge) + Point25(1) + Point25(2) + Point25(3) + "/POI",
              PointCount, 4},
        TCase{"negative_point_count", test_body::ReadPOIN, Long(-5) + Point25(1) + "/POI", PointCount, 0},
        // 2 entries and "/PAR" are 36 bytes: room for 2 entries of 16.
        TCase{"entries_beyond_the_input", test_body::ReadPART,
              Long(1) + Long(0) + Word(1) + Long(0) + Long(kHuge) + Entry(1) + Entry(2) + "/PAR", EntryCount, 2},
        // A negative entry count: the group has no entries, the next group is read.
        TCase{"negative_entry_count", test_body::ReadPART,
              Long(1) + Long(0) + Word(2) + Long(0) + Long(-1) + Long(0) + Long(1) + Entry(4) + "/PAR", EntryCount,
              1},
        // One weight entry and "/WEI" are 10 bytes: room for 1 entry of 6.
        TCase{"weights_beyond_the_input", PoinThenWeig,
              Long(1) + Point25(1) + "/POI" + "WEIG" + Long(1) + Word(65535) + Word(0) + Long(5) + "/WEI",
              FirstPointWeights, 1}),
    [](const ::testing::TestParamInfo<TCase>& info) { return info.param.name; });

// ---- what a count costs before its items are read ---------------------------

// A block whose count claims far more than it holds, followed by a
// megabyte of other data: its table takes room for what is read, not for
// all that the bytes left could hold.
struct TClaimCase {
  const char* name;
  std::function<void(TDecoder&)> read;
  std::string block;
  std::function<std::size_t()> capacity;
};
void PrintTo(const TClaimCase& c, std::ostream* os) { *os << c.name; }

class ClaimsTest : public ::testing::TestWithParam<TClaimCase> {};

std::string Output(TMemoryFiles& files, TOutStream& out) {
  out.Close();
  const std::string* text = files.Get("out");
  return text != nullptr ? *text : std::string();
}

TEST_P(ClaimsTest, TableTakesRoomForWhatIsRead) {
  const TClaimCase& c = GetParam();
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  ResetBodyModel();
  files.Put("in", c.block + std::string(1 << 20, '\0'));
  {
    TTestDecoder dec("in", "out", 49152);
    c.read(dec.d);
  }
  EXPECT_LE(c.capacity(), kFirstTableRoom);
  ResetBodyModel();
  SetFileApi(previous);
}

INSTANTIATE_TEST_SUITE_P(
    HugeCounts, ClaimsTest,
    ::testing::Values(
        // Stops at its first point, of tag 26; no budget for unread points.
        TClaimCase{"points", test_body::ReadPOIN, Long(kHuge) + Word(26) + "/POI",
                   [] { return BodyPoints.Points.capacity() + BodyPoints.Values.capacity(); }},
        TClaimCase{"weights", PoinThenWeig, Long(1) + Point25(1) + "/POI" + "WEIG" + Long(1) + Word(1) + Word(0) + Long(5) + "/WEI",
                   [] { return BodyPoints.Weights.capacity(); }},
        TClaimCase{"entries", test_body::ReadPART, Long(1) + Long(0) + Word(1) + Long(0) + Long(1) + Entry(1) + "/PAR",
                   [] { return BodyParts.Entries.capacity(); }}),
    [](const ::testing::TestParamInfo<TClaimCase>& info) { return info.param.name; });

// Room for points that POIN blocks declared and did not read comes out of
// one budget for the run: the first block takes what is left of it, the
// next one none, and each says how many points it left out.
TEST(UnreadPoints, ComeOutOfOneBudget) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  // 3006 bytes after the count: room for 100 points, of which 1 is read.
  files.Put("in", Long(kHuge) + Word(26) + "/POI" + std::string(3000, '\0'));
  TUnreadPointBudget budget;
  const auto read = [&files, &budget] {
    ResetBodyModel();
    TTestDecoder dec("in", "out", 49152);
    dec.UnreadPoints = budget;
    ReadPOIN(dec.d);
    budget = dec.UnreadPoints;
    return Output(files, dec.Out);
  };
  budget = UnreadPointBudget(300);  // 10 points
  const std::string first = read();
  EXPECT_EQ(BodyPoints.Points.size(), 11u);
  EXPECT_NE(first.find(CP1251("пропущено строк: 89.\r\n")), std::string::npos) << first;
  const std::string second = read();
  EXPECT_EQ(BodyPoints.Points.size(), 1u);
  EXPECT_NE(second.find(CP1251("пропущено строк: 99.\r\n")), std::string::npos) << second;
  budget = UnreadPointBudget(3006);  // a new run: 100 points
  EXPECT_EQ(read().find("//Warn"), std::string::npos);
  EXPECT_EQ(BodyPoints.Points.size(), 100u);
  ResetBodyModel();
  SetFileApi(previous);
}

// ---- reading from the window and across its edges -----------------------------

// The tables of a body, as text, for comparing.
std::string Tables() {
  std::string text;
  for (const TIPoint& p : BodyPoints.Points) {
    text.append(std::to_string(p.PointTag)).append(":");
    for (std::uint32_t j = 0; j < p.ValueCount; ++j) text.append(std::to_string(BodyPoints.Value(p, j))).append(",");
    for (const TWeight& w : BodyPoints.WeightsOf(p)) {
      text.append(" w").append(std::to_string(w.Bone)).append("=").append(std::to_string(w.Weight));
    }
    text.append("\n");
  }
  for (const TPartEntry& e : BodyParts.Entries) {
    for (const std::int32_t v : {e.Material, e.Point1, e.Point2, e.Point3, e.Extra}) {
      text.append(std::to_string(v)).append("/");
    }
    text.append("\n");
  }
  return text;
}

// Points of all three kinds, weights of 0 to 4 entries and two part groups,
// read whole from one window and across the edges of windows of every
// phase: the tables are the same, and so are they for each input cut short.
TEST(BodyReadersAcrossWindows, TablesDoNotDependOnTheWindow) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  const int kinds[3][2] = {{25, 7}, {27, 9}, {31, 11}};
  std::string points = Long(300);
  std::string weights = "WEIG" + Long(300);
  for (int i = 0; i < 300; ++i) {
    const auto& kind = kinds[i * 7 % 3];
    points += Word(static_cast<std::uint16_t>(kind[0]));
    for (int j = 0; j < kind[1]; ++j) points += Long(i * 100 + j - 5000);
    weights += Word(static_cast<std::uint16_t>(i % 5));
    for (int w = 0; w < i % 5; ++w) weights += Word(static_cast<std::uint16_t>(w * 4099 + i)) + Long(i * 3 + w);
  }
  std::string parts = "PART" + Long(1) + Long(0) + Word(2);
  for (const std::int32_t group : {0, 1}) {
    parts += Long(group) + Long(150);
    for (int e = 0; e < 150; ++e) parts += Entry(e * 2 + group);
  }
  const std::string body = points + "/POI" + weights + "/WEI" + parts + "/PAR";
  const auto read = [&](const std::string& bytes, std::int32_t window) {
    ResetBodyModel();
    BodyParts.MaterialCount = 2;
    files.Put("in", bytes);
    TTestDecoder dec("in", "out", window);
    ReadPOIN(dec.d);
    for (const auto reader : {test_body::ReadWEIG, test_body::ReadPART}) {
      dec.In.Seek(dec.In.Position() + 4);  // the block's tag
      reader(dec.d);
    }
    return Tables();
  };
  for (const std::size_t length : {body.size(), body.size() - 30, std::size_t{3000}, std::size_t{7003}}) {
    const std::string bytes = body.substr(0, length);
    const std::string whole = read(bytes, 1 << 16);
    for (const std::int32_t window : {7, 16, 64, 1000}) {
      EXPECT_EQ(read(bytes, window), whole) << "window " << window << ", first " << length << " bytes";
    }
  }
  ResetBodyModel();
  SetFileApi(previous);
}

// An input offset as message lines show it.
std::string Hex8(std::size_t offset) {
  char text[16];
  std::snprintf(text, sizeof text, "%08zX", offset);
  return text;
}

// A body whose tables stop early in every way the readers know: a second
// POIN block over the records of the first that stops at a point of
// unknown kind (the record keeps that tag and the first block's values,
// the points it declared beyond are room for unread points, as far as the
// run's budget of one point allows), weights for
// more points than the table holds (dropped, with a warning) and two part
// groups. Read through windows of every phase and cut short after every
// byte, tables and dump lines, offsets and all, are those of reading it
// through one window.
TEST(BodyReadersAcrossWindows, EarlyStopsDoNotDependOnTheWindow) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  const int kinds[3][2] = {{25, 7}, {27, 9}, {31, 11}};
  std::string first = "POIN" + Long(5);
  for (int i = 0; i < 5; ++i) {
    const auto& kind = kinds[i % 3];
    first += Word(static_cast<std::uint16_t>(kind[0]));
    for (int j = 0; j < kind[1]; ++j) first += Long(i * 20 + j + 1);
  }
  std::string weights = "WEIG" + Long(10);
  std::size_t dropped = 0;  // the offset of the first weights without their point
  for (int i = 0; i < 10; ++i) {
    if (i == 5) dropped = first.size() + 4 + weights.size();
    weights += Word(static_cast<std::uint16_t>(i % 3));
    for (int w = 0; w < i % 3; ++w) weights += Word(static_cast<std::uint16_t>(w + i)) + Long(-i - w);
  }
  std::string second = "POIN" + Long(10);
  for (int i = 0; i < 3; ++i) second += Point25(i - 7);
  second += Word(26);
  std::string parts = "PART" + Long(1) + Long(0) + Word(2);
  for (const std::int32_t group : {0, 1}) {
    parts += Long(group) + Long(3);
    for (int e = 0; e < 3; ++e) parts += Entry(e * 2 + group);
  }
  const std::string body = first + "/POI" + weights + "/WEI" + second + "/POI" + parts + "/PAR";
  const std::size_t unknown = first.size() + 4 + weights.size() + 4 + second.size() - 2;
  const auto read = [&](const std::string& bytes, std::int32_t window) {
    ResetBodyModel();
    BodyParts.MaterialCount = 2;
    files.Put("in", bytes);
    TTestDecoder dec("in", "out", window);
    dec.UnreadPoints = UnreadPointBudget(kMinPointBytes);  // one point
    dec.Config.Offsets = true;
    for (const auto reader : {test_body::ReadPOIN, test_body::ReadWEIG, test_body::ReadPOIN, test_body::ReadPART}) {
      dec.In.Seek(dec.In.Position() + 4);  // the block's tag
      reader(dec.d);
    }
    return Tables() + Output(files, dec.Out);
  };
  const std::string whole = read(body, 1 << 16);
  EXPECT_NE(whole.find("\n26:61,62,63,64,65,66,67,\n"), std::string::npos) << whole;  // the first block's fourth point
  EXPECT_NE(whole.find("//Err: @" + Hex8(unknown) + std::string(CP1251(" Неизвестный тег 0000001A"))), std::string::npos) << whole;
  EXPECT_NE(whole.find("\n27:81,82,83,84,85,86,87,88,89, w4=-4\n0:\n0/"), std::string::npos) << whole;
  EXPECT_NE(whole.find("//Warn: @" + Hex8(dropped) + " WEIG: "), std::string::npos) << whole;
  EXPECT_NE(whole.find(CP1251("пропущено строк: 1.\r\n")), std::string::npos) << whole;
  for (std::size_t length = 0; length <= body.size(); ++length) {
    const std::string bytes = body.substr(0, length);
    const std::string expected = read(bytes, 1 << 16);
    for (const std::int32_t window : {7, 16, 45}) {
      ASSERT_EQ(read(bytes, window), expected) << "window " << window << ", first " << length << " bytes";
    }
  }
  ResetBodyModel();
  SetFileApi(previous);
}

}  // namespace
}  // namespace tessel
