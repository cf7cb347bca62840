// tessel: dumps X2 BOB model files as commented text.
// A plain dump leaves a body's tables in the input where its blocks allow,
// and writes their rows from the input's bytes; any other body has them read
// into the body's tables. Whichever way a body goes, and wherever it goes
// over from one to the other, its dump is the one its tables give: every
// body here is dumped both ways (a geometry sink needs the tables, so its
// bodies never leave them in the input), in both forms, cut short after
// every byte, through windows of several sizes and in pieces of a few rows.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "decoders/block_decoders.h"
#include "decoders/body_model.h"
#include "decoders/body_writer.h"
#include "decoders/point_merge.h"
#include "decoders/geometry_sink.h"
#include "io/io_error.h"
#include "io/memory_files.h"
#include "io/text_pieces.h"
#include "test_decoder.h"

namespace tessel {
namespace {

std::string Long(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8), static_cast<char>(v)};
}
std::string Word(std::uint16_t v) { return {static_cast<char>(v >> 8), static_cast<char>(v)}; }

// n points of the three known kinds in turn, values from seed on.
std::string Points(int n, int seed) {
  const int kinds[3][2] = {{25, 7}, {27, 9}, {31, 11}};
  std::string bytes;
  for (int i = 0; i < n; ++i) {
    const auto& kind = kinds[(i + seed) % 3];
    bytes += Word(static_cast<std::uint16_t>(kind[0]));
    for (int j = 0; j < kind[1]; ++j) bytes += Long(seed * 1000 + i * 20 - j);
  }
  return bytes;
}
std::string POIN(int count, const std::string& points) { return "POIN" + Long(count) + points + "/POI"; }

// Weights of n points, 0 to 3 entries each.
std::string WEIG(int n, int seed) {
  std::string bytes = "WEIG" + Long(n);
  for (int i = 0; i < n; ++i) {
    bytes += Word(static_cast<std::uint16_t>((i + seed) % 4));
    for (int w = 0; w < (i + seed) % 4; ++w) bytes += Word(static_cast<std::uint16_t>(w + i)) + Long(seed - 100 * i - w);
  }
  return bytes + "/WEI";
}

// A group: material and count, then count entries (or fewer, written).
std::string Group(std::int32_t material, std::int32_t count, int written) {
  std::string bytes = Long(material) + Long(count);
  for (int e = 0; e < written; ++e) bytes += Long(e) + Long(e + material) + Long(2 * e) + Long(-e);
  return bytes;
}
// A PART block of parts, each a list of groups.
std::string PART(const std::vector<std::vector<std::string>>& parts) {
  std::string bytes = "PART" + Long(static_cast<std::int32_t>(parts.size())) + Long(0);
  for (std::size_t k = 0; k < parts.size(); ++k) {
    if (k > 0) bytes += Long(77);  // the value between two parts
    bytes += Word(static_cast<std::uint16_t>(parts[k].size()));
    for (const std::string& group : parts[k]) bytes += group;
  }
  return bytes + "/PAR";
}
std::string BONE() { return "BONE" + Long(2) + "root" + std::string(1, '\0') + "arm" + std::string(1, '\0') + "/BON"; }

// One body: its header, then its blocks.
std::string Body(const std::string& blocks) { return Long(3) + Long(7) + blocks; }

struct TInputCase {
  const char* name;
  std::string bodies;  // after the BODY block's body count
  int body_count = 1;
};
void PrintTo(const TInputCase& c, std::ostream* os) { *os << c.name; }

// A sink that takes nothing: with it the bodies keep their tables.
class TIgnoredGeometry : public TGeometrySink {
 public:
  void BeginPath(std::int32_t) override {}
  void PathName(std::string_view) override {}
  void BeginModel() override {}
  void Material(std::span<const std::int32_t>) override {}
  void Body(TBodyModel&) override {}
};

// The dump of the BODY block bytes, read through windows of window bytes,
// in pieces of three rows on two workers; with tables: the bodies keep
// their tables (a sink is given).
std::string Dump(TMemoryFiles& files, TPieceWorkers& workers, const std::string& bytes, std::int32_t window,
                 bool with_tables, bool convert) {
  files.Put("in", bytes);
  TTestDecoder dec("in", "out", window, &workers, 3);
  dec.Config.Convert = convert;
  dec.Config.ConstTable['F'] = {'F', 0.25};
  dec.Config.ConstTable['W'] = {'F', 0.001};
  dec.Config.ConstTable['C'] = {'F', 0.5};
  dec.Config.Verbose = true;
  dec.Config.Offsets = true;
  dec.Config.Exact = true;
  dec.UnreadPoints = UnreadPointBudget(static_cast<std::int64_t>(bytes.size()));
  TIgnoredGeometry geometry;
  if (with_tables) dec.d.Geometry = &geometry;
  DumpBODY(dec.d, 2);
  dec.Out.Close();
  const std::string* text = files.Get("out");
  return text != nullptr ? *text : std::string();
}

class InputTablesTest : public ::testing::TestWithParam<TInputCase> {};

TEST_P(InputTablesTest, DumpIsTheTablesDumpCutAnywhereThroughAnyWindow) {
  const TInputCase& c = GetParam();
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  TPieceWorkers workers(2);
  const std::string whole = Word(static_cast<std::uint16_t>(c.body_count)) + c.bodies + "/BOD";
  for (const bool convert : {false, true}) {
    for (std::size_t length = 0; length <= whole.size(); ++length) {
      const std::string bytes = whole.substr(0, length);
      const std::string expected = Dump(files, workers, bytes, 1 << 16, true, convert);
      for (const std::int32_t window : {1 << 16, 7, 64}) {
        ASSERT_EQ(Dump(files, workers, bytes, window, false, convert), expected)
            << "window " << window << ", first " << length << " bytes, Convert " << convert;
      }
    }
  }
  SetFileApi(previous);
}

const std::vector<std::string> kTwoGroups = {Group(0, 4, 4), Group(1, 3, 3)};

INSTANTIATE_TEST_SUITE_P(
    Bodies, InputTablesTest,
    ::testing::Values(
        // Every table stays in the input.
        TInputCase{"whole", Body(BONE() + POIN(6, Points(6, 1)) + WEIG(6, 0) + PART({kTwoGroups}))},
        TInputCase{"weights_for_fewer_points", Body(POIN(6, Points(6, 2)) + WEIG(4, 1) + PART({kTwoGroups}))},
        TInputCase{"weights_for_more_points", Body(POIN(3, Points(3, 3)) + WEIG(6, 2) + PART({kTwoGroups}))},
        TInputCase{"no_weights_and_empty_groups",
                   Body(POIN(2, Points(2, 4)) + PART({{Group(0, 0, 0), Group(5, 2, 2), Group(1, -4, 0)}}))},
        // In the converted form, rows for the merged points only.
        TInputCase{"repeated_positions",
                   Body(POIN(7, Points(2, 1) + Points(2, 2) + Points(2, 1) + Points(1, 3)) + WEIG(7, 1) + PART({kTwoGroups}))},
        TInputCase{"repeated_positions_fewer_weights",
                   Body(POIN(7, Points(2, 1) + Points(1, 2) + Points(2, 1) + Points(2, 3)) + WEIG(6, 2) + PART({kTwoGroups}))},
        TInputCase{"parts_with_a_value_between", Body(POIN(4, Points(4, 5)) + PART({kTwoGroups, {Group(1, 2, 2), Group(0, 1, 1)}}))},
        TInputCase{"parts_first", Body(PART({kTwoGroups}) + WEIG(2, 1) + POIN(3, Points(3, 6)))},
        TInputCase{"weights_before_the_points", Body(WEIG(3, 3) + POIN(3, Points(3, 7)) + PART({kTwoGroups}))},
        // A later block changes a table that stayed in the input.
        TInputCase{"two_weight_blocks", Body(POIN(5, Points(5, 8)) + WEIG(5, 1) + WEIG(3, 2) + PART({kTwoGroups}))},
        TInputCase{"two_point_blocks", Body(POIN(5, Points(5, 9)) + WEIG(5, 3) + POIN(3, Points(3, 4)))},
        TInputCase{"two_part_blocks", Body(PART({kTwoGroups}) + PART({{Group(1, 2, 2)}}))},
        // The tables cannot stay in the input.
        TInputCase{"unknown_point_kind", Body(POIN(5, Points(2, 1) + Word(26) + Points(2, 3)) + WEIG(5, 1) + PART({kTwoGroups}))},
        TInputCase{"more_entries_declared_than_follow", Body(POIN(2, Points(2, 1)) + PART({{Group(0, 2, 2), Group(1, 9, 3)}}))},
        TInputCase{"two_bodies", Body(POIN(3, Points(3, 1)) + WEIG(3, 1) + PART({kTwoGroups})) +
                                     Body(POIN(2, Points(2, 2)) + PART({{Group(1, 2, 2)}})),
                   2}),
    [](const ::testing::TestParamInfo<TInputCase>& info) { return std::string(info.param.name); });

// Points with weight rows longer than a batch's bytes, so that batches end
// before their rows do; in the converted form some points share positions,
// so that the rows are of some of the points only.
TEST(InputTablesLongRows, WeightRowsLongerThanABatch) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  TPieceWorkers workers(2);
  std::string weights = "WEIG" + Long(8);
  for (int i = 0; i < 8; ++i) {
    const int entries = i % 3 == 0 ? 0 : 5000 + 1000 * i;
    weights += Word(static_cast<std::uint16_t>(entries));
    for (int w = 0; w < entries; ++w) weights += Word(static_cast<std::uint16_t>(w % 7)) + Long(i * 10000 + w);
  }
  const std::string points = Points(2, 1) + Points(2, 2) + Points(2, 1) + Points(2, 3);
  const std::string bytes = Word(1) + Body(POIN(8, points) + weights + "/WEI" + PART({kTwoGroups})) + "/BOD";
  for (const bool convert : {false, true}) {
    for (const std::size_t length : {bytes.size(), bytes.size() / 2}) {
      const std::string cut = bytes.substr(0, length);
      const std::string expected = Dump(files, workers, cut, 1 << 16, true, convert);
      for (const std::int32_t window : {1 << 16, 1000}) {
        EXPECT_EQ(Dump(files, workers, cut, window, false, convert), expected)
            << "window " << window << ", first " << length << " bytes, Convert " << convert;
      }
    }
  }
  SetFileApi(previous);
}

// A table left in the input is read again for its rows: a file cut short
// since it was walked, or whose records were written over with longer ones
// (every word 31: points of 11 values, 31 weights), fails that read with
// the input's error, in both forms, with pieces on workers in flight, and
// nothing is read past the bytes a batch holds.
TEST(InputTablesCutShort, ReadingTheRowsOfAChangedFileFails) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  TPieceWorkers workers(2);
  const std::string blocks = POIN(400, Points(400, 1)) + WEIG(400, 1) + PART({kTwoGroups});
  std::string longer_records;
  while (longer_records.size() < blocks.size()) longer_records += Word(31);
  for (const auto& [cut, convert] : {std::pair{true, false}, {true, true}, {false, false}, {false, true}}) {
    files.Put("in", blocks + "/BOD" + std::string(300, '\0'));  // what follows the body
    TTestDecoder dec("in", "out", 64, &workers, 3);
    dec.Config.Convert = convert;
    TBodyModel body;
    body.BodyParts.MaterialCount = 2;
    body.Input.Allowed = body.Input.PartsInInput = true;
    for (const auto reader : {ReadPOIN, ReadWEIG, ReadPART}) {
      dec.In.Seek(dec.In.Position() + 4);  // the block's tag
      reader(dec.d, body);
    }
    if (convert) MergePoints(body, dec.Tables);
    if (cut) {
      files.Resize("in", 100);
    } else {
      files.Overwrite("in", 8, longer_records);  // after the point count
    }
    try {
      WriteBody(dec.d, body);
      ADD_FAILURE() << "rows were read from a changed file, " << (cut ? "cut" : "written over") << ", Convert "
                    << convert;
    } catch (const IoError& error) {
      EXPECT_STREQ(error.what(), "cannot read 'in': input changed while being read");
    }
  }
  SetFileApi(previous);
}

// The converted part rows read a record of each point, made in the memory
// of the points' values where it fits there and apart where it does not
// (many points without values: the room a point of unknown kind leaves for
// the points after it). Where the records are does not change the rows.
TEST(InputTablesConverted, PartRowsDoNotDependOnWhereThePointRecordsAre) {
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  TPieceWorkers workers(2);
  const std::string parts = PART({kTwoGroups, {Group(1, 3, 3)}});
  const auto part_rows = [&](const std::string& points) {
    const std::string dump = Dump(files, workers, Word(1) + Body(points + parts) + "/BOD", 1 << 16, false, true);
    return dump.substr(std::min(dump.size(), dump.find("//parts")));
  };
  const std::string fitting = part_rows(POIN(6, Points(6, 1)));
  const std::string apart = part_rows(POIN(60, Points(6, 1) + Word(26)));
  EXPECT_NE(fitting.find("//parts = 10"), std::string::npos) << fitting;
  EXPECT_EQ(apart, fitting);
  SetFileApi(previous);
}

// Which tables stay in the input after the blocks of a body are read: the
// dumps above are the same either way, so this is what shows that the
// tables do stay there.
struct TStayCase {
  const char* name;
  std::string blocks;  // each after its tag
  bool points, weights, parts;
  bool convert = false;
};
void PrintTo(const TStayCase& c, std::ostream* os) { *os << c.name; }

class TablesStayTest : public ::testing::TestWithParam<TStayCase> {};

TEST_P(TablesStayTest, WholeBlocksStayInTheInput) {
  const TStayCase& c = GetParam();
  TMemoryFiles files;
  TFileApi* previous = SetFileApi(&files);
  files.Put("in", c.blocks);
  TTestDecoder dec("in", "out", 16);
  dec.Config.Convert = c.convert;
  TBodyModel body;
  body.BodyParts.MaterialCount = 2;
  body.Input.Allowed = body.Input.PartsInInput = true;
  while (!dec.In.PastEnd() && dec.In.Position() < dec.In.Size()) {
    const std::string tag = c.blocks.substr(static_cast<std::size_t>(dec.In.Position()), 4);
    dec.In.Seek(dec.In.Position() + 4);
    if (tag == "POIN") ReadPOIN(dec.d, body);
    if (tag == "WEIG") ReadWEIG(dec.d, body);
    if (tag == "PART") ReadPART(dec.d, body);
  }
  EXPECT_EQ(body.Input.PointsInInput(), c.points);
  EXPECT_EQ(body.Input.WeightsInInput(), c.weights);
  EXPECT_EQ(body.Input.PartsInInput, c.parts);
  // What is not in the input is in the tables.
  EXPECT_EQ(body.BodyPoints.Points.empty(), c.points);
  EXPECT_EQ(body.BodyParts.Entries.empty(), c.parts);
  SetFileApi(previous);
}

INSTANTIATE_TEST_SUITE_P(
    Bodies, TablesStayTest,
    ::testing::Values(
        TStayCase{"whole", POIN(6, Points(6, 1)) + WEIG(6, 0) + PART({kTwoGroups}), true, true, true},
        TStayCase{"second_weights", POIN(5, Points(5, 8)) + WEIG(5, 1) + WEIG(3, 2), false, false, true},
        TStayCase{"second_points", POIN(5, Points(5, 9)) + POIN(3, Points(3, 4)) + PART({kTwoGroups}), false, false, true},
        TStayCase{"unknown_kind", POIN(3, Points(2, 1) + Word(26)) + WEIG(3, 1), false, true, true},
        TStayCase{"converted", POIN(6, Points(6, 1)) + WEIG(6, 0) + PART({kTwoGroups}), false, true, true, true},
        TStayCase{"points_after_weights", POIN(2, Points(2, 1)) + WEIG(2, 1) + POIN(3, Points(3, 2)), false, false, true},
        TStayCase{"entries_cut_short", POIN(2, Points(2, 1)) + WEIG(2, 1) + PART({{Group(0, 2, 2), Group(1, 9, 3)}}),
                  true, true, false}),
    [](const ::testing::TestParamInfo<TStayCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace tessel
