// tessel: dumps X2 BOB model files as commented text.
// The BODY readers never size a table by a count beyond what the input can
// still hold: a count is cut to the items that the bytes left could carry
// at their smallest, and a negative count is no items.

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/body_model.h"
#include "io/memory_files.h"

namespace tessel {
namespace {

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
  std::function<void(TIOStream&, TIOStream&)> read;  // the reader, after its tag
  std::string bytes;                                 // what follows the tag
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
    in_.reset();
    out_.reset();
    SetFileApi(previous_);
    ResetBodyModel();
    Config = TConfig{};
  }
  void Run(const TCase& c) {
    files_.Put("in", c.bytes);
    in_ = std::make_unique<TIOStream>("in", 64);
    in_->Open(false);
    out_ = std::make_unique<TIOStream>("out", 64);
    out_->Rewrite();
    c.read(*in_, *out_);
  }

  TMemoryFiles files_;
  TFileApi* previous_ = nullptr;
  std::unique_ptr<TIOStream> in_;
  std::unique_ptr<TIOStream> out_;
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
void PoinThenWeig(TIOStream& in, TIOStream& out) {
  ReadPOIN(in, out);
  in.Seek(in.Position() + 4);  // the WEIG tag
  ReadWEIG(in, out);
}

INSTANTIATE_TEST_SUITE_P(
    Counts, BodyReadersTest,
    ::testing::Values(
        // 3 points and "/POI" are 94 bytes: room for 3 points of 30. Reading
        // goes on up to the count, so "/P" is taken as a fourth point's tag,
        // which stops the table as an unknown point tag does.
        TCase{"points_beyond_the_input", ReadPOIN, Long(kHuge) + Point25(1) + Point25(2) + Point25(3) + "/POI",
              PointCount, 4},
        TCase{"negative_point_count", ReadPOIN, Long(-5) + Point25(1) + "/POI", PointCount, 0},
        // 2 entries and "/PAR" are 36 bytes: room for 2 entries of 16.
        TCase{"entries_beyond_the_input", ReadPART,
              Long(1) + Long(0) + Word(1) + Long(0) + Long(kHuge) + Entry(1) + Entry(2) + "/PAR", EntryCount, 2},
        // A negative entry count: the group has no entries, the next group is read.
        TCase{"negative_entry_count", ReadPART,
              Long(1) + Long(0) + Word(2) + Long(0) + Long(-1) + Long(0) + Long(1) + Entry(4) + "/PAR", EntryCount,
              1},
        // One weight entry and "/WEI" are 10 bytes: room for 1 entry of 6.
        TCase{"weights_beyond_the_input", PoinThenWeig,
              Long(1) + Point25(1) + "/POI" + "WEIG" + Long(1) + Word(65535) + Word(0) + Long(5) + "/WEI",
              FirstPointWeights, 1}),
    [](const ::testing::TestParamInfo<TCase>& info) { return info.param.name; });

}  // namespace
}  // namespace tessel
