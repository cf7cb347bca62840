// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Random well-formed BOB inputs from a seed, each with the configuration
// text it is dumped with. Well-formed: every block is closed by its closing
// tag, every count matches what follows it, material indices lie below the
// material count in effect, point indices inside the body, every STAT
// frame's tag has a format in the [Dump] section, and texts hold no zero
// byte. The dump of such an input holds no error, warning or note line
// other than the split-table note between two parts. The same seed gives
// the same bytes on every platform (TRandomSequence).
//
//   WellFormedModel(seed, options)  one BOB1 block: INFO texts, a MAT5
//       table and a BODY block (in either order; bodies with BONE, POIN of
//       the point tags 25, 27 and 31, WEIG, PART of several parts and
//       groups, in any order the decoder accepts)
//   WellFormedScene(seed, options)  one CUT1 block: an INFO text, the
//       version and paths with NAME, CONS, NOTE, STAT, an embedded BOB1 and
//       values the path passes over
//
// DefaultsOnly makes inputs of which the plain dump without the Exact lines
// misses nothing: one part per PART block with part value 0, blocks in the
// order BONE, POIN, WEIG, PART, at least one body, no empty material group
// and no two neighbouring groups of one material, path C and F of 0 or
// more, an extra-tag value only where a CONS, NOTE, STAT or BOB1 block
// writes its text (and never below 0), NAME and CONS first, STAT blocks of
// at least one frame, no passed-over values but the counts, texts without
// CR, LF, '%' and "; ". TextBreaks (ignored with DefaultsOnly) lets texts
// hold CR, LF, '%', ";" and "; ", which only the Exact escapes keep apart.
// Size scales every count (bodies, points, entries, paths, frames, ...).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "io/cp1251.h"
#include "tools/random_sequence.h"

namespace tessel::wellformed {

struct TOptions {
  bool DefaultsOnly = false;
  bool TextBreaks = true;
  int Size = 2;
};

struct TInput {
  std::string Bob;  // the input's bytes
  std::string Ini;  // the configuration it is dumped with: [Const] and [Dump], no [System]
};

// A STAT frame kind of the configuration: its tag, its value count and its
// format text.
struct TFrameKind {
  std::int32_t Tag;
  int Values;
  std::string_view Key;
  std::string_view Format;
};
inline constexpr TFrameKind kFrameKinds[] = {
    {0x0002, 4, "$0002", "1I3p"},      {0x0003, 7, "$0003", "1I3p3r"},       {0x0010, 2, "$0010", "-1I1t"},
    {0x0004, 0, "$0004", "0I"},        {0x10005, 4, "$00010005", "2I2p"},
};

// Extra-tag values with a text of the configuration, and without one.
inline constexpr std::int32_t kConfiguredExtras[] = {1, 2, 10};
inline constexpr std::string_view kExtraTexts[] = {"// camera", "// ship ; follows the camera", "track ten"};
inline constexpr std::int32_t kUnconfiguredExtras[] = {5, 0x1FF};

// The K constants: each scales every 32-bit raw value to a text of its own.
inline constexpr std::string_view kConsFactors[] = {"1", "0.001", "2"};

// Big-endian bytes of a BOB input.
class TBobBytes {
 public:
  void Tag(std::string_view tag) { bytes_.append(tag.substr(0, 4)); }
  void Long(std::int32_t value) {
    const auto v = static_cast<std::uint32_t>(value);
    for (const int shift : {24, 16, 8, 0}) bytes_.push_back(static_cast<char>(v >> shift));
  }
  void Word(std::uint16_t value) {
    bytes_.push_back(static_cast<char>(value >> 8));
    bytes_.push_back(static_cast<char>(value));
  }
  void ZString(std::string_view text) {
    bytes_.append(text);
    bytes_.push_back('\0');
  }
  std::string& Bytes() { return bytes_; }

 private:
  std::string bytes_;
};

class TWellFormedGenerator {
 public:
  TWellFormedGenerator(std::uint64_t seed, const TOptions& options)
      : random_(seed ^ 0x5EEDB0B1ULL), options_(options), size_(options.Size < 1 ? 1 : options.Size) {
    if (options_.DefaultsOnly) options_.TextBreaks = false;
    cons_factor_ = kConsFactors[Between(0, static_cast<std::int32_t>(std::size(kConsFactors)) - 1)];
  }

  TInput Model() {
    TBobBytes out;
    WriteModel(out, size_);
    return {std::move(out.Bytes()), Ini()};
  }
  TInput Scene() {
    TBobBytes out;
    WriteScene(out);
    return {std::move(out.Bytes()), Ini()};
  }

 private:
  // ---- choices --------------------------------------------------------------

  // Uniform in [low, high].
  std::int32_t Between(std::int32_t low, std::int32_t high) {
    const auto span = static_cast<std::uint64_t>(static_cast<std::int64_t>(high) - low + 1);
    return static_cast<std::int32_t>(low + static_cast<std::int64_t>(random_.Next() % span));
  }
  bool Chance(int percent) { return static_cast<int>(random_.Next() % 100) < percent; }
  bool Full() const { return !options_.DefaultsOnly; }
  // A 32-bit value: mostly small, sometimes anywhere, sometimes a corner.
  std::int32_t AnyLong() {
    const int roll = Between(0, 9);
    if (roll < 5) return Between(-1000, 1000);
    if (roll < 8) return static_cast<std::int32_t>(static_cast<std::uint32_t>(random_.Next()));
    constexpr std::int32_t kCorners[] = {0, -1, 1, 2147483647, -2147483647 - 1};
    return kCorners[Between(0, 4)];
  }
  template <typename T, std::size_t N>
  T Pick(const T (&items)[N]) {
    return items[Between(0, static_cast<std::int32_t>(N) - 1)];
  }

  // A text of the input: letters, digits, blanks, Russian, ';' never
  // before a blank; with TextBreaks also CR, LF, '%', ";" and "; ".
  std::string Text(int most) {
    static constexpr std::string_view kPlain = "abcxyzKNPT0189 _-.,:!()";
    const std::string_view russian = CP1251("абвжщыэюяАБЖЯё");
    static constexpr std::string_view kBreaks[] = {"\r\n", "\r", "\n", "%", ";", "; ", "%0D", "%25"};
    std::string text;
    const std::int32_t length = Between(0, most);
    for (std::int32_t i = 0; i < length; ++i) {
      if (options_.TextBreaks && Chance(12)) {
        text += Pick(kBreaks);
      } else if (Chance(25)) {
        text += russian[static_cast<std::size_t>(Between(0, static_cast<std::int32_t>(russian.size()) - 1))];
      } else if (!options_.TextBreaks && Chance(5)) {
        text += ';';
      } else {
        text += kPlain[static_cast<std::size_t>(Between(0, static_cast<std::int32_t>(kPlain.size()) - 1))];
      }
    }
    if (!options_.TextBreaks) {
      for (std::size_t at = text.find("; "); at != std::string::npos; at = text.find("; ")) text[at + 1] = '_';
    }
    return text;
  }

  // ---- models ---------------------------------------------------------------

  void WriteInfo(TBobBytes& out) {
    out.Tag("INFO");
    out.ZString(Text(12));
    out.Tag("/INF");
  }

  void WriteInfos(TBobBytes& out) {
    const std::int32_t count = Between(0, Full() ? 2 : 1);
    for (std::int32_t i = 0; i < count; ++i) WriteInfo(out);
  }

  std::int32_t WriteMaterials(TBobBytes& out) {
    const std::int32_t count = Full() && Chance(10) ? 0 : Between(1, 1 + size_);
    out.Tag("MAT5");
    out.Long(count);
    for (std::int32_t m = 0; m < count * 24; ++m) out.Word(static_cast<std::uint16_t>(Chance(50) ? Between(0, 300) : Between(0, 65535)));
    out.Tag("/MAT");
    return count;
  }

  // A model: INFO texts before and between its two counted blocks, the
  // MAT5 table and the BODY block. A BODY block before the materials sees a
  // material count of 0, so its parts hold no groups.
  void WriteModel(TBobBytes& out, int size) {
    out.Tag("BOB1");
    WriteInfos(out);
    if (Full() && Chance(20)) {
      WriteBodies(out, 0, size);
      WriteInfos(out);
      WriteMaterials(out);
    } else {
      const std::int32_t materials = WriteMaterials(out);
      WriteInfos(out);
      WriteBodies(out, materials, size);
    }
    out.Tag("/BOB");
  }

  void WriteBodies(TBobBytes& out, std::int32_t materials, int size) {
    const std::int32_t count = Full() && Chance(10) ? 0 : Between(1, size);
    out.Tag("BODY");
    out.Word(static_cast<std::uint16_t>(count));
    for (std::int32_t b = 0; b < count; ++b) WriteBody(out, materials, size);
    out.Tag("/BOD");
  }

  enum class TBlock { Bone, Points, Weights, Parts };

  // The sub-blocks of a body in the order they stand: the two counted ones
  // (POIN, PART) in either order, BONE anywhere before the second, WEIG
  // after POIN and before the second counted block.
  std::vector<TBlock> BodyOrder(bool bones, bool weights) {
    if (!Full()) {
      std::vector<TBlock> order;
      if (bones) order.push_back(TBlock::Bone);
      order.push_back(TBlock::Points);
      if (weights) order.push_back(TBlock::Weights);
      order.push_back(TBlock::Parts);
      return order;
    }
    const bool points_first = Chance(75);
    std::vector<TBlock> order{points_first ? TBlock::Points : TBlock::Parts};
    if (weights && points_first) order.push_back(TBlock::Weights);
    if (bones) order.insert(order.begin() + Between(0, static_cast<std::int32_t>(order.size())), TBlock::Bone);
    order.push_back(points_first ? TBlock::Parts : TBlock::Points);
    return order;
  }

  void WriteBody(TBobBytes& out, std::int32_t materials, int size) {
    out.Long(AnyLong());
    out.Long(AnyLong());
    const std::int32_t points = Between(1, 2 + 2 * size);
    const bool has_bones = Chance(50);
    const std::int32_t bones = has_bones ? Between(0, 3) : 0;
    for (const TBlock block : BodyOrder(has_bones, Chance(60))) {
      switch (block) {
        case TBlock::Bone: WriteBones(out, bones); break;
        case TBlock::Points: WritePoints(out, points); break;
        case TBlock::Weights: WriteWeights(out, points, bones); break;
        case TBlock::Parts: WriteParts(out, materials, points, size); break;
      }
    }
  }

  void WriteBones(TBobBytes& out, std::int32_t count) {
    out.Tag("BONE");
    out.Long(count);
    for (std::int32_t k = 0; k < count; ++k) out.ZString(Text(8));
    out.Tag("/BON");
  }

  void WritePoints(TBobBytes& out, std::int32_t count) {
    static constexpr int kTags[] = {25, 27, 31};
    out.Tag("POIN");
    out.Long(count);
    for (std::int32_t i = 0; i < count; ++i) {
      const int tag = Pick(kTags);
      out.Word(static_cast<std::uint16_t>(tag));
      const int values = tag == 25 ? 7 : tag == 27 ? 9 : 11;
      for (int v = 0; v < values; ++v) out.Long(AnyLong());
    }
    out.Tag("/POI");
  }

  void WriteWeights(TBobBytes& out, std::int32_t points, std::int32_t bones) {
    out.Tag("WEIG");
    out.Long(points);
    for (std::int32_t i = 0; i < points; ++i) {
      const std::int32_t count = Between(0, 3);
      out.Word(static_cast<std::uint16_t>(count));
      for (std::int32_t k = 0; k < count; ++k) {
        out.Word(static_cast<std::uint16_t>(Between(0, bones > 0 ? bones - 1 : 5)));
        out.Long(AnyLong());
      }
    }
    out.Tag("/WEI");
  }

  void WriteEntries(TBobBytes& out, std::int32_t count, std::int32_t points) {
    for (std::int32_t e = 0; e < count; ++e) {
      for (int p = 0; p < 3; ++p) out.Long(Between(0, points - 1));
      out.Long(AnyLong());
    }
  }

  // The groups of one part: a material below the count each (none where
  // the count is 0); DefaultsOnly: no empty group, and each group's
  // material differs from the one before it.
  void WriteGroups(TBobBytes& out, std::int32_t materials, std::int32_t points, int size) {
    const std::int32_t most = materials == 0 ? 0 : !Full() && materials == 1 ? 1 : 3;
    const std::int32_t count = Between(0, most);
    out.Word(static_cast<std::uint16_t>(count));
    std::int32_t previous = -1;
    for (std::int32_t g = 0; g < count; ++g) {
      std::int32_t material = Between(0, materials - 1);
      if (!Full() && material == previous) material = (material + 1) % materials;
      previous = material;
      const std::int32_t entries = Between(Full() ? 0 : 1, 1 + 2 * size);
      out.Long(material);
      out.Long(entries);
      WriteEntries(out, entries, points);
    }
  }

  void WriteParts(TBobBytes& out, std::int32_t materials, std::int32_t points, int size) {
    const std::int32_t parts = Full() ? Between(1, 3) : 1;
    out.Tag("PART");
    out.Long(parts);
    out.Long(Full() ? AnyLong() : 0);
    for (std::int32_t k = 0; k < parts; ++k) {
      if (k > 0) out.Long(AnyLong());
      WriteGroups(out, materials, points, size);
    }
    out.Tag("/PAR");
  }

  // ---- scenes ---------------------------------------------------------------

  enum class TPathBlock { Name, Cons, Note, Stat, Model, Skip };

  // The sub-blocks of a path. DefaultsOnly: NAME and CONS (each at most
  // once) first, then NOTE, STAT and BOB1 blocks.
  std::vector<TPathBlock> PathOrder() {
    std::vector<TPathBlock> order;
    if (!Full()) {
      if (Chance(70)) order.push_back(TPathBlock::Name);
      if (Chance(50)) order.push_back(TPathBlock::Cons);
      static constexpr TPathBlock kLineBlocks[] = {TPathBlock::Note, TPathBlock::Stat, TPathBlock::Stat,
                                                   TPathBlock::Model};
      for (std::int32_t n = Between(0, 2); n > 0; --n) order.push_back(Pick(kLineBlocks));
      return order;
    }
    static constexpr TPathBlock kAny[] = {TPathBlock::Name, TPathBlock::Cons,  TPathBlock::Note,
                                          TPathBlock::Stat, TPathBlock::Model, TPathBlock::Skip};
    for (std::int32_t n = Between(0, 4); n > 0; --n) order.push_back(Pick(kAny));
    return order;
  }

  // Whether the path's extra-tag text is written: by its first CONS, NOTE,
  // STAT or BOB1 block.
  static bool WritesExtraText(const std::vector<TPathBlock>& order) {
    for (const TPathBlock block : order) {
      if (block != TPathBlock::Name && block != TPathBlock::Skip) return true;
    }
    return false;
  }

  std::int32_t ExtraValue(const std::vector<TPathBlock>& order) {
    if (!Full() && !WritesExtraText(order)) return 0;
    const int roll = Between(0, 9);
    if (roll < 3) return 0;
    if (roll < 7) return Pick(kConfiguredExtras);
    if (roll < 9 || !Full()) return Pick(kUnconfiguredExtras);
    return Between(-3, -1);
  }

  void WriteName(TBobBytes& out) {
    out.Tag("NAME");
    out.ZString(Text(10));
    out.Tag("/NAM");
  }

  // A raw value whose text times K is its own: any with K = 1 or 2 or
  // 0.001 (each prints within ten significant digits).
  void WriteConstants(TBobBytes& out) {
    const std::int32_t count = Between(0, 3);
    out.Tag("CONS");
    out.Long(count);
    for (std::int32_t i = 0; i < count; ++i) {
      out.Long(AnyLong());
      out.Long(AnyLong());
    }
    out.Tag("/CON");
  }

  void WriteNotes(TBobBytes& out) {
    const std::int32_t count = Between(0, size_ + 1);
    out.Long(count);
    out.Tag("NOTE");
    for (std::int32_t i = 0; i < count; ++i) {
      out.Long(AnyLong());
      out.ZString(Text(10));
    }
    out.Tag("/NOT");
  }

  void WriteFrames(TBobBytes& out) {
    const std::int32_t count = Between(Full() ? 0 : 1, size_ + 2);
    out.Long(count);
    out.Tag("STAT");
    for (std::int32_t f = 0; f < count; ++f) {
      const TFrameKind& kind = Pick(kFrameKinds);
      out.Long(kind.Tag);
      for (int v = 0; v < kind.Values; ++v) out.Long(AnyLong());
    }
    out.Tag("/STA");
  }

  void WritePath(TBobBytes& out, bool models) {
    std::vector<TPathBlock> order = PathOrder();
    if (!models) std::erase(order, TPathBlock::Model);
    out.Tag("PATH");
    out.Long(AnyLong());
    out.Long(AnyLong());
    out.Long(Between(Full() ? -3 : 0, 5));
    out.Long(Between(Full() ? -3 : 0, 5));
    out.Long(ExtraValue(order));
    for (const TPathBlock block : order) {
      switch (block) {
        case TPathBlock::Name: WriteName(out); break;
        case TPathBlock::Cons: WriteConstants(out); break;
        case TPathBlock::Note: WriteNotes(out); break;
        case TPathBlock::Stat: WriteFrames(out); break;
        case TPathBlock::Model: WriteModel(out, 1); break;
        case TPathBlock::Skip: out.Long(Between(-5, 100)); break;
      }
    }
    out.Tag("/PAT");
  }

  // A scene; only its first path may embed models, so that a scene stays
  // small.
  void WriteScene(TBobBytes& out) {
    out.Tag("CUT1");
    if (Chance(50)) WriteInfo(out);
    out.Long(Between(0, 9));
    const std::int32_t paths = Between(1, 1 + size_);
    out.Long(paths);
    for (std::int32_t p = 0; p < paths; ++p) WritePath(out, p == 0);
    out.Tag("/CUT");
  }

  // ---- the configuration ----------------------------------------------------

  std::string Ini() const {
    std::string ini = "[Const]\r\nF=1,float\r\nW=1,float\r\nC=1,float\r\nK=";
    ini.append(cons_factor_).append(",float\r\np=0.001,float\r\nr=0.0001,float\r\nt=1,integer\r\n[Dump]\r\n");
    for (const TFrameKind& kind : kFrameKinds) ini.append(kind.Key).append("=").append(kind.Format).append("\r\n");
    for (std::size_t i = 0; i < std::size(kConfiguredExtras); ++i) {
      ini += "N";
      constexpr std::string_view kHex = "0123456789ABCDEF";
      ini += kHex[static_cast<std::size_t>(kConfiguredExtras[i]) >> 4];
      ini += kHex[static_cast<std::size_t>(kConfiguredExtras[i]) & 15];
      ini.append("=").append(kExtraTexts[i]).append("\r\n");
    }
    return ini;
  }

  TRandomSequence random_;
  TOptions options_;
  int size_;
  std::string_view cons_factor_;
};

inline TInput WellFormedModel(std::uint64_t seed, const TOptions& options = {}) {
  return TWellFormedGenerator(seed, options).Model();
}

inline TInput WellFormedScene(std::uint64_t seed, const TOptions& options = {}) {
  return TWellFormedGenerator(seed, options).Scene();
}

}  // namespace tessel::wellformed
