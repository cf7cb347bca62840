// tessel: dumps X2 BOB model files as commented text.

// gen_large model|scene <size-MB> <seed> <out.bob>: writes a large BOB input
// for the benchmark, the same bytes for the same arguments on every machine.
//
//   model  one BOB1 model: an INFO text, eight materials and a BODY block of
//          one large body (bones, a few million points of the tags 25, 27
//          and 31, many of them sharing a position, weights for every point,
//          a part table of about a million entries in two parts) and three
//          small bodies.
//   scene  one CUT1 scene: paths with names, constants, note tracks and long
//          runs of STAT frames whose formats (bench/scene.ini) write their
//          values raw, rounded by an integer constant or in fixed-point text
//          by a float constant; the first path embeds a small model.
//
// The size is met to within a few per cent. Exit codes: 0 written, 1 the
// file could not be written, 2 a usage error.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/cp1251.h"
#include "tools/random_sequence.h"

namespace tessel {
namespace {

// The generator's choices, from the platform-independent sequence.
class TRandom {
 public:
  explicit TRandom(std::uint64_t seed) : sequence_(seed) {}
  std::uint64_t Next() { return sequence_.Next(); }
  // Uniform in [low, high].
  std::int32_t Between(std::int32_t low, std::int32_t high) {
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(Next() % span));
  }
  // True with the given chance in percent.
  bool Percent(int chance) { return static_cast<int>(Next() % 100) < chance; }

 private:
  TRandomSequence sequence_;
};

// Big-endian output through a large buffer.
class TBobWriter {
 public:
  explicit TBobWriter(std::FILE* file) : file_(file) { buffer_.reserve(kBufferSize); }
  ~TBobWriter() { Flush(); }
  TBobWriter(const TBobWriter&) = delete;
  TBobWriter& operator=(const TBobWriter&) = delete;

  void Tag(const char (&tag)[5]) { Bytes(std::string_view(tag, 4)); }
  void Word(std::uint32_t v) {
    Byte(v >> 8);
    Byte(v);
  }
  void Long(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    Byte(v >> 24);
    Byte(v >> 16);
    Byte(v >> 8);
    Byte(v);
  }
  void ZString(std::string_view text) {
    Bytes(text);
    Byte(0);
  }
  std::uint64_t Written() const { return written_ + buffer_.size(); }
  bool Flush() {
    const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
    written_ += buffer_.size();
    buffer_.clear();
    return ok && std::fflush(file_) == 0;
  }

 private:
  static constexpr std::size_t kBufferSize = 1 << 20;
  void Byte(std::uint32_t b) {
    buffer_.push_back(static_cast<char>(b & 0xFF));
    if (buffer_.size() == kBufferSize) Flush();
  }
  void Bytes(std::string_view bytes) {
    for (const char c : bytes) Byte(static_cast<unsigned char>(c));
  }

  std::FILE* file_;
  std::vector<char> buffer_;
  std::uint64_t written_ = 0;
};

// ---- models -----------------------------------------------------------------

constexpr int kMaterialCount = 8;
constexpr int kBoneCount = 24;

// Input bytes per point of the large body, tags, weights and its share of
// the part table included (measured; the size is met to a few per cent).
constexpr double kBytesPerPoint = 59.2;
// Part entries per point of the large body.
constexpr double kEntriesPerPoint = 0.6;

struct TPosition {
  std::int32_t x, y, z;
};

void WriteInfo(TBobWriter& out, std::string_view text) {
  out.Tag("INFO");
  out.ZString(text);
  out.Tag("/INF");
}

void WriteMaterials(TBobWriter& out, TRandom& random) {
  out.Tag("MAT5");
  out.Long(kMaterialCount);
  for (int m = 0; m < kMaterialCount; ++m) {
    for (int w = 0; w < 24; ++w) out.Word(static_cast<std::uint32_t>(w == 0 ? m : random.Between(0, 65535)));
  }
  out.Tag("/MAT");
}

void WriteBones(TBobWriter& out) {
  out.Tag("BONE");
  out.Long(kBoneCount);
  for (int b = 0; b < kBoneCount; ++b) out.ZString((b % 3 == 0 ? std::string(CP1251("кость_")) : "bone_") + std::to_string(b));
  out.Tag("/BON");
}

// A new position, or (with the given chance) one that an earlier point of
// the body already has, as points along texture seams and hard edges do.
TPosition NextPosition(TRandom& random, std::vector<TPosition>& used, int shared_percent) {
  if (!used.empty() && random.Percent(shared_percent)) {
    return used[static_cast<std::size_t>(random.Next() % used.size())];
  }
  const TPosition p{random.Between(-2000000, 2000000), random.Between(-2000000, 2000000),
                    random.Between(-500000, 500000)};
  used.push_back(p);
  return p;
}

// A point: the tag, the position, the corner pair (texture coordinates in
// 1/65536), further values and the last value, 0 for about one in ten.
void WritePoint(TBobWriter& out, TRandom& random, std::vector<TPosition>& used, int shared_percent) {
  const int roll = random.Between(0, 9);
  const int tag = roll < 5 ? 25 : roll < 8 ? 27 : 31;
  const int value_count = tag == 25 ? 7 : tag == 27 ? 9 : 11;
  const TPosition p = NextPosition(random, used, shared_percent);
  out.Word(static_cast<std::uint32_t>(tag));
  out.Long(p.x);
  out.Long(p.y);
  out.Long(p.z);
  out.Long(random.Between(0, 4 * 65536));
  out.Long(random.Between(-65536, 4 * 65536));
  for (int j = 5; j < value_count - 1; ++j) out.Long(random.Between(-1000000, 1000000));
  out.Long(random.Percent(10) ? 0 : random.Between(1, 255));
}

void WritePoints(TBobWriter& out, TRandom& random, std::int32_t point_count, int shared_percent) {
  std::vector<TPosition> used;
  used.reserve(static_cast<std::size_t>(point_count));
  out.Tag("POIN");
  out.Long(point_count);
  for (std::int32_t i = 0; i < point_count; ++i) WritePoint(out, random, used, shared_percent);
  out.Tag("/POI");
}

// One to three bones per point, weights in 1/10000.
void WriteWeights(TBobWriter& out, TRandom& random, std::int32_t point_count) {
  out.Tag("WEIG");
  out.Long(point_count);
  for (std::int32_t i = 0; i < point_count; ++i) {
    const int count = random.Between(1, 3);
    out.Word(static_cast<std::uint32_t>(count));
    for (int k = 0; k < count; ++k) {
      out.Word(static_cast<std::uint32_t>(random.Between(0, kBoneCount - 1)));
      out.Long(random.Between(0, 10000));
    }
  }
  out.Tag("/WEI");
}

// A triangle of points near each other in the table, as meshes are stored.
void WriteEntry(TBobWriter& out, TRandom& random, std::int32_t point_count) {
  const std::int32_t base = random.Between(0, point_count - 1);
  const auto near = [&](std::int32_t spread) {
    const std::int32_t index = base + random.Between(0, spread);
    return index < point_count ? index : point_count - 1;
  };
  out.Long(base);
  out.Long(near(8));
  out.Long(near(64));
  out.Long(random.Between(0, 3));
}

// Groups of entries, one material each; the materials repeat, so that the
// plain form writes a material line at every change.
void WriteGroups(TBobWriter& out, TRandom& random, std::int32_t entry_count, std::int32_t point_count) {
  const int group_count = 16;
  out.Word(group_count);
  for (int g = 0; g < group_count; ++g) {
    const std::int32_t entries = entry_count / group_count + (g < entry_count % group_count ? 1 : 0);
    out.Long(g % kMaterialCount);
    out.Long(entries);
    for (std::int32_t e = 0; e < entries; ++e) WriteEntry(out, random, point_count);
  }
}

// The part table in part_count parts (more than one writes the split-table
// note between them).
void WriteParts(TBobWriter& out, TRandom& random, std::int32_t entry_count, std::int32_t point_count,
                int part_count) {
  out.Tag("PART");
  out.Long(part_count);
  out.Long(random.Between(0, 100));
  for (int k = 0; k < part_count; ++k) {
    if (k > 0) out.Long(0);
    WriteGroups(out, random, entry_count / part_count + (k < entry_count % part_count ? 1 : 0), point_count);
  }
  out.Tag("/PAR");
}

void WriteBody(TBobWriter& out, TRandom& random, std::int32_t point_count, int part_count) {
  out.Long(random.Between(1000, 100000));
  out.Long(point_count);
  if (point_count > 1000) WriteBones(out);
  WritePoints(out, random, point_count, 35);
  WriteWeights(out, random, point_count);
  WriteParts(out, random, static_cast<std::int32_t>(point_count * kEntriesPerPoint) + 1, point_count, part_count);
}

void WriteModel(TBobWriter& out, TRandom& random, std::int32_t large_points, const char* info) {
  const std::int32_t small_points[] = {120, 37, 500};
  out.Tag("BOB1");
  WriteInfo(out, info);
  WriteMaterials(out, random);
  out.Tag("BODY");
  out.Word(1 + std::size(small_points));
  WriteBody(out, random, large_points, 2);
  for (const std::int32_t points : small_points) WriteBody(out, random, points, 1);
  out.Tag("/BOD");
  out.Tag("/BOB");
}

// ---- scenes -----------------------------------------------------------------

// The frame kinds of bench/scene.ini: tag and value count, with how often
// each occurs (in per cent of the frames).
struct TFrameKind {
  std::int32_t tag;
  int value_count;
  int percent;
};
constexpr TFrameKind kFrameKinds[] = {
    {0x0002, 7, 38},  // time, position, rotation: raw and fixed-point
    {0x0001, 4, 25},  // time, position
    {0x0003, 3, 15},  // time, two values rounded by an integer constant
    {0x0004, 4, 10},  // four raw values
    {0x10005, 8, 10}, // a tag above 16 bits: time, position, rotation, scale
    {0x0010, 2, 2},   // a doubtful format: each frame warned about
};
constexpr int kFramesPerPath = 20000;
constexpr double kBytesPerFrame = 25.4;  // measured over the mix above

const TFrameKind& PickFrameKind(TRandom& random) {
  int roll = random.Between(0, 99);
  for (const TFrameKind& kind : kFrameKinds) {
    if (roll < kind.percent) return kind;
    roll -= kind.percent;
  }
  return kFrameKinds[0];
}

void WriteFrame(TBobWriter& out, TRandom& random, std::int32_t time) {
  const TFrameKind& kind = PickFrameKind(random);
  out.Long(kind.tag);
  out.Long(time);
  for (int v = 1; v < kind.value_count; ++v) out.Long(random.Between(-20000000, 20000000) >> random.Between(0, 16));
}

void WriteFrames(TBobWriter& out, TRandom& random, std::int32_t frame_count) {
  out.Long(frame_count);
  out.Tag("STAT");
  for (std::int32_t f = 0; f < frame_count; ++f) WriteFrame(out, random, f * 33);
  out.Tag("/STA");
}

void WriteNoteTrack(TBobWriter& out, TRandom& random) {
  const std::int32_t count = random.Between(5, 40);
  out.Long(count);
  out.Tag("NOTE");
  for (std::int32_t i = 0; i < count; ++i) {
    out.Long(i * 250);
    out.ZString(i % 2 == 0 ? std::string(CP1251("метка ")) + std::to_string(i) : "cue " + std::to_string(i));
  }
  out.Tag("/NOT");
}

void WriteConstants(TBobWriter& out, TRandom& random) {
  const std::int32_t count = random.Between(1, 12);
  out.Tag("CONS");
  out.Long(count);
  for (std::int32_t i = 0; i < count; ++i) {
    out.Long(i);
    out.Long(random.Between(-5000000, 5000000));
  }
  out.Tag("/CON");
}

void WritePath(TBobWriter& out, TRandom& random, int index, std::int32_t frame_count) {
  out.Tag("PATH");
  out.Long(index);
  out.Long(index - 1);
  out.Long(random.Between(-2, 5));
  out.Long(random.Between(-2, 5));
  out.Long(random.Between(0, 8));  // the extra-tag value: some configured, some not
  out.Tag("NAME");
  out.ZString("path" + std::to_string(index));
  out.Tag("/NAM");
  WriteConstants(out, random);
  WriteNoteTrack(out, random);
  WriteFrames(out, random, frame_count);
  if (index == 0) WriteModel(out, random, 200, "embedded model");
  out.Tag("/PAT");
}

void WriteScene(TBobWriter& out, TRandom& random, std::uint64_t size) {
  const auto frames = static_cast<std::uint64_t>(static_cast<double>(size) / kBytesPerFrame) + 1;
  const auto path_count = static_cast<std::int32_t>((frames + kFramesPerPath - 1) / kFramesPerPath);
  out.Tag("CUT1");
  WriteInfo(out, CP1251("Сцена для замеров скорости"));
  out.Long(1);
  out.Long(path_count);
  for (std::int32_t p = 0; p < path_count; ++p) {
    const std::uint64_t first = frames * static_cast<std::uint64_t>(p) / static_cast<std::uint64_t>(path_count);
    const std::uint64_t next = frames * static_cast<std::uint64_t>(p + 1) / static_cast<std::uint64_t>(path_count);
    WritePath(out, random, p, static_cast<std::int32_t>(next - first));
  }
  out.Tag("/CUT");
}

int Usage() {
  std::fputs("usage: gen_large model|scene <size-MB> <seed> <out.bob>\n", stderr);
  return 2;
}

}  // namespace
}  // namespace tessel

int main(int argc, char** argv) {
  using namespace tessel;
  if (argc != 5) return Usage();
  const std::string kind = argv[1];
  char* end = nullptr;
  const double megabytes = std::strtod(argv[2], &end);
  if (*end != 0 || !(megabytes > 0) || megabytes > 1500) return Usage();
  const std::uint64_t seed = std::strtoull(argv[3], &end, 10);
  if (*end != 0 || (kind != "model" && kind != "scene")) return Usage();
  const auto size = static_cast<std::uint64_t>(megabytes * 1e6);  // MB of 10^6 bytes

  std::FILE* file = std::fopen(argv[4], "wb");
  if (file == nullptr) {
    std::perror(argv[4]);
    return 1;
  }
  TRandom random(seed);
  bool ok = true;
  {
    TBobWriter out(file);
    if (kind == "model") {
      WriteModel(out, random, static_cast<std::int32_t>(static_cast<double>(size) / kBytesPerPoint) + 1,
                 "gen_large benchmark model");
    } else {
      WriteScene(out, random, size);
    }
    ok = out.Flush();
  }
  ok = std::fclose(file) == 0 && ok;
  if (!ok) {
    std::perror(argv[4]);
    return 1;
  }
  return 0;
}
