// tessel: dumps X2 BOB model files as commented text.
// Merging a body's points by position must give exactly what the plain
// scan over the merged points so far gives: the first-occurrence order, the
// record of the first point at each position, the merged index of every
// point.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <ostream>
#include <random>
#include <vector>

#include "test_body.h"
#include "decoders/body_model.h"
#include "decoders/point_merge.h"
#include "io/table_writer.h"
#include "io/text_pieces.h"

namespace tessel {
namespace {

using namespace test_body;

struct TCase {
  const char* name;
  int points;
  std::int32_t low;   // positions are drawn from [low, low + spread)
  std::int32_t spread;
};

// Test listings show a case by its name.
void PrintTo(const TCase& c, std::ostream* os) { *os << c.name; }

void AddPoint(std::int32_t tag, const std::vector<std::int32_t>& values) {
  TIPoint p;
  p.PointTag = tag;
  p.ValueStart = static_cast<std::uint32_t>(BodyPoints.Values.size());
  p.ValueCount = static_cast<std::uint16_t>(values.size());
  BodyPoints.Values.insert(BodyPoints.Values.end(), values.begin(), values.end());
  BodyPoints.Points.push_back(p);
}

// Random points of the three kinds; every tenth one holds no values at all
// (a point whose tag was not recognised), which puts it at 0, 0, 0.
void FillBody(const TCase& c, unsigned seed) {
  ResetBodyModel();
  std::mt19937 random(seed);
  std::uniform_int_distribution<std::int64_t> coordinate(c.low, std::int64_t{c.low} + c.spread - 1);
  const int kinds[3][2] = {{25, 7}, {27, 9}, {31, 11}};
  for (int i = 0; i < c.points; ++i) {
    if (i % 10 == 9) {
      AddPoint(26, {});
      continue;
    }
    const auto& kind = kinds[random() % 3];
    std::vector<std::int32_t> values(kind[1], static_cast<std::int32_t>(i));
    for (int j = 0; j < 3; ++j) values[j] = static_cast<std::int32_t>(coordinate(random));
    AddPoint(kind[0], values);
  }
}

bool SamePosition(std::size_t a, std::size_t b) {
  for (std::uint32_t j = 0; j < 3; ++j) {
    if (BodyPoints.Value(BodyPoints.Points[a], j) != BodyPoints.Value(BodyPoints.Points[b], j)) return false;
  }
  return true;
}

// The plain scan: compare with each merged point from index 0 upwards.
void MergeByScan(TIndex& merged, TIndex& map) {
  merged.clear();
  map.assign(BodyPoints.Points.size(), -1);
  for (std::size_t i = 0; i < BodyPoints.Points.size(); ++i) {
    for (std::size_t m = 0; m < merged.size(); ++m) {
      if (SamePosition(static_cast<std::size_t>(merged[m]), i)) {
        map[i] = static_cast<std::int32_t>(m);
        break;
      }
    }
    if (map[i] >= 0) continue;
    map[i] = static_cast<std::int32_t>(merged.size());
    merged.push_back(static_cast<std::int32_t>(i));
  }
}

class PointMergeTest : public ::testing::TestWithParam<TCase> {
 protected:
  void TearDown() override { ResetBodyModel(); }
};

// Point by point (a body of no more points than a piece holds), and in
// shards, in line and on workers.
TEST_P(PointMergeTest, EqualsThePlainScan) {
  TPieceWorkers workers(3);
  struct TWay {
    const char* name;
    TPieceWorkers* workers;
    std::size_t piece_rows;
  };
  const TWay ways[] = {{"point by point", nullptr, std::size_t{1} << 20},
                       {"in shards, in line", nullptr, 7},
                       {"in shards, on workers", &workers, 7}};
  for (unsigned seed = 1; seed <= 3; ++seed) {
    FillBody(GetParam(), seed);
    TIndex merged;
    TIndex map;
    MergeByScan(merged, map);
    for (const TWay& way : ways) {
      TTableWriter tables(way.workers, way.piece_rows);
      MergePoints(tables);
      EXPECT_EQ(MergedPoints.Points, merged) << "seed " << seed << ", " << way.name;
      EXPECT_EQ(PointMap, map) << "seed " << seed << ", " << way.name;
    }
  }
}

constexpr std::int32_t kMin = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kMax = std::numeric_limits<std::int32_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Bodies, PointMergeTest,
    ::testing::Values(TCase{"one_point", 1, 0, 1},
                      TCase{"all_at_one_position", 300, 5, 1},
                      TCase{"few_positions_many_points", 2000, -2, 4},
                      TCase{"mostly_distinct", 1500, -100000, 200000},
                      TCase{"near_the_lowest_values", 1000, kMin, 3},
                      TCase{"near_the_highest_values", 1000, kMax - 2, 3}),
    [](const ::testing::TestParamInfo<TCase>& info) { return info.param.name; });

TEST(PointMerge, EmptyBodyLeavesEmptyTables) {
  ResetBodyModel();
  PointMap = {7, 8};
  TTableWriter tables(nullptr, TTableWriter::kPieceRows);
  MergePoints(tables);
  EXPECT_TRUE(MergedPoints.Points.empty());
  EXPECT_TRUE(PointMap.empty());
}

TEST(PointMerge, PositionsDifferingInOneValueStayApart) {
  ResetBodyModel();
  AddPoint(25, {1, 2, 3, 0, 0, 0, 0});
  AddPoint(25, {1, 2, 4, 0, 0, 0, 0});
  AddPoint(25, {1, 3, 3, 0, 0, 0, 0});
  AddPoint(25, {2, 2, 3, 0, 0, 0, 0});
  AddPoint(31, {1, 2, 3, 9, 9, 9, 9, 9, 9, 9, 9});  // other tag and values: merges with point 0
  TTableWriter tables(nullptr, TTableWriter::kPieceRows);
  MergePoints(tables);
  EXPECT_EQ(MergedPoints.Points, (TIndex{0, 1, 2, 3}));
  EXPECT_EQ(PointMap, (TIndex{0, 1, 2, 3, 0}));
  ResetBodyModel();
}

}  // namespace
}  // namespace tessel
