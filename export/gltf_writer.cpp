// tessel: dumps X2 BOB model files as commented text.
#include "export/gltf_writer.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <stdexcept>
#include <unordered_map>
#include <utility>

#include "io/text_writer.h"

namespace tessel {
namespace {

// Windows-1251 bytes 0x80-0xBF as code points; 0xC0-0xFF are А-я in order.
constexpr char32_t kCp1251High[64] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0xFFFD, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
};

char32_t CodePointOf(unsigned char byte) {
  if (byte < 0x80) return byte;
  if (byte < 0xC0) return kCp1251High[byte - 0x80];
  return 0x0410 + (byte - 0xC0);
}

// Code points of Windows-1251 are all below U+10000.
void AppendUtf8(std::string& text, char32_t c) {
  if (c < 0x80) {
    text += static_cast<char>(c);
  } else if (c < 0x800) {
    text += static_cast<char>(0xC0 | (c >> 6));
    text += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | (c >> 12));
    text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    text += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// glTF's numbers for component types, buffer targets and primitive modes.
constexpr int kUnsignedByte = 5121;
constexpr int kUnsignedShort = 5123;
constexpr int kUnsignedInt = 5125;
constexpr int kFloat = 5126;
constexpr int kArrayBuffer = 34962;
constexpr int kElementArrayBuffer = 34963;
constexpr int kModePoints = 0;
constexpr int kModeTriangles = 4;

// The GLB container's magic and chunk types, as little-endian words.
constexpr std::uint32_t kGlbMagic = 0x46546C67;  // "glTF"
constexpr std::uint32_t kGlbVersion = 2;
constexpr std::uint32_t kChunkJson = 0x4E4F534A;  // "JSON"
constexpr std::uint32_t kChunkBin = 0x004E4942;   // "BIN\0"

template <typename Bytes>
void PutU32(Bytes& bytes, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8)
    bytes.push_back(static_cast<typename Bytes::value_type>(v >> shift));
}

// Little-endian words stored at p; each returns where the next one goes.
char* StoreU16(char* p, std::uint16_t v) {
  p[0] = static_cast<char>(v);
  p[1] = static_cast<char>(v >> 8);
  return p + 2;
}
char* StoreU32(char* p, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) *p++ = static_cast<char>(v >> shift);
  return p;
}
char* StoreF32(char* p, float v) { return StoreU32(p, std::bit_cast<std::uint32_t>(v)); }

std::size_t Padded4(std::size_t size) { return (size + 3) & ~static_cast<std::size_t>(3); }

// A scaled value as the float glTF stores; a value no float holds (a
// scale gone wild in the configuration) becomes 0, for JSON has no
// infinities and readers choke on them.
float ToFloat(double value) {
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 0.0f;
  return static_cast<float>(value);
}

// The elements of one top-level array of the JSON, each a finished text.
class TJsonArray {
 public:
  std::size_t Add(std::string element) {
    elements_.push_back(std::move(element));
    return elements_.size() - 1;
  }
  std::size_t Size() const { return elements_.size(); }
  // `,"name":[...]`, or nothing for an empty array (glTF wants none empty).
  void AppendTo(std::string& json, std::string_view name) const {
    if (elements_.empty()) return;
    json += ",\"";
    json += name;
    json += "\":[";
    for (std::size_t i = 0; i < elements_.size(); ++i) {
      if (i > 0) json += ',';
      json += elements_[i];
    }
    json += ']';
  }

 private:
  std::vector<std::string> elements_;
};

std::string IndexList(std::size_t first, std::size_t count) {
  std::string list = "[";
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) list += ',';
    AppendJsonNumber(list, static_cast<std::int64_t>(first + i));
  }
  return list + "]";
}

std::string IndexList(const std::vector<std::size_t>& indices) {
  std::string list = "[";
  for (std::size_t i = 0; i < indices.size(); ++i) {
    if (i > 0) list += ',';
    AppendJsonNumber(list, static_cast<std::int64_t>(indices[i]));
  }
  return list + "]";
}

// The triangles of one material of a body: its entries of the material
// not left out, in file order, all of them from entry First to Last.
struct TPrimitiveGroup {
  std::int32_t Material = 0;
  std::size_t Triangles = 0;
  std::size_t First = 0;
  std::size_t Last = 0;
};

// What a buffer view holds, for the BIN chunk to be written from the scene
// once the JSON is known.
enum class TViewKind { BindMatrices, Positions, Texcoords, Joints, Weights, Indices };

struct TViewSource {
  TViewKind Kind = TViewKind::Positions;
  const TExportBody* Body = nullptr;
  std::size_t Offset = 0;  // in the BIN chunk, a multiple of 4
  std::size_t Length = 0;
  bool Narrow = false;     // joints as bytes, indices as 16-bit words
  TPrimitiveGroup Group;   // the triangles of indices
};

TViewSource SourceOf(TViewKind kind, const TExportBody& body) {
  TViewSource source;
  source.Kind = kind;
  source.Body = &body;
  return source;
}

// The JSON of a .glb file and where each view of its BIN chunk comes from.
struct TGlbPlan {
  std::string Json;
  std::size_t BinLength = 0;  // before the chunk's padding; 0: no BIN chunk
  std::vector<TViewSource> Views;
  std::size_t LeftOut = 0;
};

// A joint's inverse bind matrix: 16 floats.
constexpr std::size_t kMatrixBytes = 64;

// The accessors a body's primitives share.
struct TBodyAttributes {
  std::size_t Position = 0;
  std::size_t Texcoord = 0;
  bool Skinned = false;
  std::size_t Joints = 0;
  std::size_t Weights = 0;
};

class TGltfBuilder {
 public:
  explicit TGltfBuilder(const TExportScene& scene) : scene_(scene) {}

  TGlbPlan Build() {
    for (const TExportModel& model : scene_.Models) AddModel(model);
    TGlbPlan plan;
    plan.Json = Json();
    plan.BinLength = bin_length_;
    plan.Views = std::move(sources_);
    plan.LeftOut = left_out_;
    return plan;
  }

 private:
  void AddModel(const TExportModel& model) {
    model_materials_.clear();
    for (const TExportMaterial& material : model.Materials) {
      const std::size_t n = AddMaterial(model, material.Index, &material);
      model_materials_.try_emplace(material.Index, n);
    }
    for (const TExportBody& body : model.Bodies) AddBody(model, body);
  }

  // "<model name> material <index>", with the raw words when the table
  // has the material.
  std::size_t AddMaterial(const TExportModel& model, std::int32_t index, const TExportMaterial* words) {
    std::string element = "{\"name\":";
    AppendJsonName(element, model.Name + " material " + std::to_string(index));
    element += ",\"pbrMetallicRoughness\":{\"baseColorFactor\":[";
    for (double channel : MaterialColour(materials_.Size())) {
      AppendJsonNumber(element, channel);
      element += ',';
    }
    element += "1],\"metallicFactor\":0}";
    if (words != nullptr) {
      element += ",\"extras\":{\"mat5\":[";
      for (std::size_t i = 0; i < words->Words.size(); ++i) {
        if (i > 0) element += ',';
        AppendJsonNumber(element, static_cast<std::int64_t>(words->Words[i]));
      }
      element += "]}";
    }
    return materials_.Add(element + "}");
  }

  // The glTF material of a material index of the model; an index the table
  // names none of gets a material of its own, so that the file stays valid.
  std::size_t MaterialOf(const TExportModel& model, std::int32_t index) {
    if (auto found = model_materials_.find(index); found != model_materials_.end()) return found->second;
    const std::size_t n = AddMaterial(model, index, nullptr);
    model_materials_.emplace(index, n);
    return n;
  }

  void AddBody(const TExportModel& model, const TExportBody& body) {
    if (body.VertexCount() == 0) {
      // Nothing to draw: the node stands for the body alone.
      left_out_ += body.EntryCount();
      std::string node = "{\"name\":";
      AppendJsonName(node, body.Name);
      scene_nodes_.push_back(nodes_.Add(node + "}"));
      return;
    }
    const TBodyAttributes attributes = AddAttributes(body);
    std::string primitives;
    for (const TPrimitiveGroup& group : GroupTriangles(body)) {
      if (!primitives.empty()) primitives += ',';
      primitives += Primitive(attributes, AddIndices(body, group), MaterialOf(model, group.Material));
    }
    // A body whose triangles are all left out still shows its points.
    if (primitives.empty()) primitives = Primitive(attributes);
    std::string mesh = "{\"name\":";
    AppendJsonName(mesh, body.Name);
    const std::size_t mesh_index = meshes_.Add(mesh + ",\"primitives\":[" + primitives + "]}");
    AddBodyNode(body, mesh_index, attributes.Skinned);
  }

  // One node per body, at the scene's root; its bones are joint nodes
  // directly under it. The skinned mesh's node must be a root (its
  // parents' transforms would not move it), and bones under the body's
  // node give an armature of the body with one vertex group per bone and
  // no extra root bone that holds no vertex.
  void AddBodyNode(const TExportBody& body, std::size_t mesh_index, bool skinned) {
    const std::size_t node_index = nodes_.Size();
    std::string node = "{\"name\":";
    AppendJsonName(node, body.Name);
    node += ",\"mesh\":";
    AppendJsonNumber(node, static_cast<std::int64_t>(mesh_index));
    if (skinned) {
      node += ",\"skin\":";
      AppendJsonNumber(node, static_cast<std::int64_t>(AddSkin(body, node_index + 1)));
      node += ",\"children\":" + IndexList(node_index + 1, body.Bones.size());
    }
    nodes_.Add(node + "}");
    if (skinned) AddJointNodes(body);
    scene_nodes_.push_back(node_index);
  }

  void AddJointNodes(const TExportBody& body) {
    for (const std::string& bone : body.Bones) {
      std::string joint = "{\"name\":";
      AppendJsonName(joint, bone);
      nodes_.Add(joint + "}");
    }
  }

  // The skin of a body whose joints are the nodes from first_joint on, one
  // per bone. Every joint stands at the origin, so the inverse bind
  // matrices are identities; they are written all the same, for some
  // importers fail on a skin without them.
  std::size_t AddSkin(const TExportBody& body, std::size_t first_joint) {
    const std::size_t view = AddView(SourceOf(TViewKind::BindMatrices, body), body.Bones.size() * kMatrixBytes, 0, 0);
    const std::size_t matrices = AddAccessor(view, kFloat, body.Bones.size(), "MAT4", "");
    std::string skin = "{\"name\":";
    AppendJsonName(skin, body.Name);
    skin += ",\"inverseBindMatrices\":";
    AppendJsonNumber(skin, static_cast<std::int64_t>(matrices));
    return skins_.Add(skin + ",\"joints\":" + IndexList(first_joint, body.Bones.size()) + "}");
  }

  // The body's triangles by material, the materials in the order they first
  // appear; the entries left out are counted.
  std::vector<TPrimitiveGroup> GroupTriangles(const TExportBody& body) {
    std::vector<TPrimitiveGroup> groups;
    std::unordered_map<std::int32_t, std::size_t> group_of;  // material index -> place in groups
    for (std::size_t t = 0; t < body.EntryCount(); ++t) {
      if (body.LeftOut(t)) {
        ++left_out_;
        continue;
      }
      const std::int32_t material = body.Material(t);
      const auto [found, added] = group_of.try_emplace(material, groups.size());
      if (added) groups.push_back({material, 0, t, t});
      TPrimitiveGroup& group = groups[found->second];
      ++group.Triangles;
      group.Last = t;
    }
    return groups;
  }

  TBodyAttributes AddAttributes(const TExportBody& body) {
    TBodyAttributes attributes;
    attributes.Position = AddPositions(body);
    attributes.Texcoord = AddTexcoords(body);
    if (!body.Bones.empty()) {
      attributes.Skinned = true;
      AddSkinAttributes(body, attributes);
    }
    return attributes;
  }

  std::size_t AddPositions(const TExportBody& body) {
    float min[3], max[3];
    std::fill(std::begin(min), std::end(min), std::numeric_limits<float>::max());
    std::fill(std::begin(max), std::end(max), std::numeric_limits<float>::lowest());
    for (std::size_t v = 0; v < body.VertexCount(); ++v) {
      const TExportVertex vertex = body.Vertex(v);
      for (int i = 0; i < 3; ++i) {
        const float v = ToFloat(vertex.Position[i] * scene_.F);
        min[i] = std::min(min[i], v);
        max[i] = std::max(max[i], v);
      }
    }
    std::string bounds = ",\"min\":[";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) bounds += ',';
      AppendJsonNumber(bounds, static_cast<double>(min[i]));
    }
    bounds += "],\"max\":[";
    for (int i = 0; i < 3; ++i) {
      if (i > 0) bounds += ',';
      AppendJsonNumber(bounds, static_cast<double>(max[i]));
    }
    bounds += ']';
    const std::size_t count = body.VertexCount();
    return AddAccessor(AddView(SourceOf(TViewKind::Positions, body), count * 12, kArrayBuffer, 12), kFloat, count, "VEC3",
                       bounds);
  }

  std::size_t AddTexcoords(const TExportBody& body) {
    const std::size_t count = body.VertexCount();
    return AddAccessor(AddView(SourceOf(TViewKind::Texcoords, body), count * 8, kArrayBuffer, 8), kFloat, count, "VEC2", "");
  }

  void AddSkinAttributes(const TExportBody& body, TBodyAttributes& attributes) {
    const bool bytes_suffice = body.Bones.size() <= 256;
    const std::size_t count = body.VertexCount();
    const std::size_t joint_bytes = bytes_suffice ? 4 : 8;
    TViewSource joints = SourceOf(TViewKind::Joints, body);
    joints.Narrow = bytes_suffice;
    attributes.Joints = AddAccessor(AddView(joints, count * joint_bytes, kArrayBuffer, static_cast<int>(joint_bytes)),
                                    bytes_suffice ? kUnsignedByte : kUnsignedShort, count, "VEC4", "");
    attributes.Weights =
        AddAccessor(AddView(SourceOf(TViewKind::Weights, body), count * 16, kArrayBuffer, 16), kFloat, count, "VEC4", "");
  }

  // 16-bit indices while every vertex index fits below 65535, the value
  // that restarts a strip and may not be used.
  std::size_t AddIndices(const TExportBody& body, const TPrimitiveGroup& group) {
    const bool shorts = body.VertexCount() <= 0xFFFF;
    TViewSource indices = SourceOf(TViewKind::Indices, body);
    indices.Narrow = shorts;
    indices.Group = group;
    const std::size_t count = group.Triangles * 3;
    return AddAccessor(AddView(indices, count * (shorts ? 2 : 4), kElementArrayBuffer, 0),
                       shorts ? kUnsignedShort : kUnsignedInt, count, "SCALAR", "");
  }

  // A primitive of the body's attributes: triangles of a material, or with
  // no indices the body's points alone.
  std::string Primitive(const TBodyAttributes& attributes, std::size_t indices = 0,
                        std::size_t material = kNone) {
    std::string primitive = "{\"attributes\":{\"POSITION\":";
    AppendJsonNumber(primitive, static_cast<std::int64_t>(attributes.Position));
    primitive += ",\"TEXCOORD_0\":";
    AppendJsonNumber(primitive, static_cast<std::int64_t>(attributes.Texcoord));
    if (attributes.Skinned) {
      primitive += ",\"JOINTS_0\":";
      AppendJsonNumber(primitive, static_cast<std::int64_t>(attributes.Joints));
      primitive += ",\"WEIGHTS_0\":";
      AppendJsonNumber(primitive, static_cast<std::int64_t>(attributes.Weights));
    }
    primitive += '}';
    if (material != kNone) {
      primitive += ",\"indices\":";
      AppendJsonNumber(primitive, static_cast<std::int64_t>(indices));
      primitive += ",\"material\":";
      AppendJsonNumber(primitive, static_cast<std::int64_t>(material));
    }
    primitive += ",\"mode\":";
    AppendJsonNumber(primitive, static_cast<std::int64_t>(material != kNone ? kModeTriangles : kModePoints));
    return primitive + "}";
  }

  // A buffer view of length bytes from source, placed at the next 4-byte
  // boundary of the BIN chunk (every accessor's component fits that
  // alignment). Vertex attributes give their stride and target; indices
  // their target alone, for a stride is not allowed there; target 0:
  // neither (skin matrices).
  std::size_t AddView(TViewSource source, std::size_t length, int target, int stride) {
    source.Offset = Padded4(bin_length_);
    source.Length = length;
    bin_length_ = source.Offset + length;
    sources_.push_back(source);
    std::string view = "{\"buffer\":0,\"byteOffset\":";
    AppendJsonNumber(view, static_cast<std::int64_t>(source.Offset));
    view += ",\"byteLength\":";
    AppendJsonNumber(view, static_cast<std::int64_t>(length));
    if (stride != 0) {
      view += ",\"byteStride\":";
      AppendJsonNumber(view, static_cast<std::int64_t>(stride));
    }
    if (target != 0) {
      view += ",\"target\":";
      AppendJsonNumber(view, static_cast<std::int64_t>(target));
    }
    return views_.Add(view + "}");
  }

  std::size_t AddAccessor(std::size_t view, int component, std::size_t count, std::string_view type,
                          std::string_view extra) {
    std::string accessor = "{\"bufferView\":";
    AppendJsonNumber(accessor, static_cast<std::int64_t>(view));
    accessor += ",\"componentType\":";
    AppendJsonNumber(accessor, static_cast<std::int64_t>(component));
    accessor += ",\"count\":";
    AppendJsonNumber(accessor, static_cast<std::int64_t>(count));
    accessor += ",\"type\":\"";
    accessor += type;
    accessor += '"';
    accessor += extra;
    return accessors_.Add(accessor + "}");
  }

  std::string Json() const {
    std::string json = "{\"asset\":{\"generator\":\"tessel\",\"version\":\"2.0\"},\"scene\":0,\"scenes\":[{\"name\":";
    AppendJsonName(json, scene_.Name);
    if (!scene_nodes_.empty()) json += ",\"nodes\":" + IndexList(scene_nodes_);
    json += '}';
    json += ']';
    nodes_.AppendTo(json, "nodes");
    meshes_.AppendTo(json, "meshes");
    skins_.AppendTo(json, "skins");
    materials_.AppendTo(json, "materials");
    accessors_.AppendTo(json, "accessors");
    views_.AppendTo(json, "bufferViews");
    if (bin_length_ != 0) {
      json += ",\"buffers\":[{\"byteLength\":";
      AppendJsonNumber(json, static_cast<std::int64_t>(bin_length_));
      json += "}]";
    }
    return json + "}";
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  const TExportScene& scene_;
  std::size_t bin_length_ = 0;        // the BIN chunk's bytes before its padding
  std::vector<TViewSource> sources_;  // what each view holds
  TJsonArray nodes_, meshes_, skins_, materials_, accessors_, views_;
  std::vector<std::size_t> scene_nodes_;
  std::map<std::int32_t, std::size_t> model_materials_;  // material index -> glTF material
  std::size_t left_out_ = 0;
};

// The BIN chunk, written view after view straight from the scene through
// the table writer, whose workers format the views in pieces: one row a
// vertex, a joint or a triangle.
class TBinWriter {
 public:
  TBinWriter(const TExportScene& scene, TOutStream& out, TTableWriter& tables)
      : scene_(scene), out_(out), tables_(tables) {}

  void Write(const std::vector<TViewSource>& views, std::size_t bin_length) {
    for (const TViewSource& view : views) {
      PadTo(view.Offset);
      WriteView(view);
      written_ = view.Offset + view.Length;
    }
    PadTo(Padded4(bin_length));
  }

 private:
  void PadTo(std::size_t offset) {
    if (offset > written_) WriteText(out_, std::string(offset - written_, '\0'));
    written_ = offset;
  }

  void WriteView(const TViewSource& view) {
    const TExportBody& body = *view.Body;
    switch (view.Kind) {
      case TViewKind::BindMatrices: return WriteBindMatrices(body.Bones.size());
      case TViewKind::Positions: return WritePositions(body);
      case TViewKind::Texcoords: return WriteTexcoords(body);
      case TViewKind::Joints: return WriteJoints(body, view.Narrow);
      case TViewKind::Weights: return WriteWeights(body);
      case TViewKind::Indices: return WriteIndices(body, view.Group, view.Narrow);
    }
  }

  template <typename TRow>
  void Rows(std::size_t count, const TRow& row) {
    tables_.WriteRows(out_, count, row);
  }

  static void Put(TDumpWriter& text, const char* bytes, const char* end) {
    text.Text(std::string_view(bytes, static_cast<std::size_t>(end - bytes)));
  }

  // Identities: every joint stands at the origin.
  void WriteBindMatrices(std::size_t bones) {
    char identity[kMatrixBytes];
    char* p = identity;
    for (int i = 0; i < 16; ++i) p = StoreF32(p, i % 5 == 0 ? 1.0f : 0.0f);
    Rows(bones, [&identity](TDumpWriter& text, std::size_t, const TDecimalCounter&) {
      Put(text, identity, identity + kMatrixBytes);
    });
  }

  void WritePositions(const TExportBody& body) {
    const double f = scene_.F;
    Rows(body.VertexCount(), [&body, f](TDumpWriter& text, std::size_t v, const TDecimalCounter&) {
      char bytes[12];
      char* p = bytes;
      for (const std::int32_t value : body.Vertex(v).Position) p = StoreF32(p, ToFloat(value * f));
      Put(text, bytes, p);
    });
  }

  void WriteTexcoords(const TExportBody& body) {
    const double c = scene_.C;
    Rows(body.VertexCount(), [&body, c](TDumpWriter& text, std::size_t v, const TDecimalCounter&) {
      char bytes[8];
      char* p = bytes;
      for (const std::int32_t corner : body.Vertex(v).Corner) p = StoreF32(p, ToFloat(corner * c));
      Put(text, bytes, p);
    });
  }

  void WriteJoints(const TExportBody& body, bool bytes_suffice) {
    const double w = scene_.W;
    Rows(body.VertexCount(), [&body, w, bytes_suffice](TDumpWriter& text, std::size_t v, const TDecimalCounter&) {
      const TVertexSkin skin = ReduceInfluences(body.InfluencesOf(v), body.Bones.size(), w);
      char bytes[8];
      char* p = bytes;
      for (const std::uint16_t joint : skin.Joints) {
        if (bytes_suffice)
          *p++ = static_cast<char>(joint);
        else
          p = StoreU16(p, joint);
      }
      Put(text, bytes, p);
    });
  }

  void WriteWeights(const TExportBody& body) {
    const double w = scene_.W;
    Rows(body.VertexCount(), [&body, w](TDumpWriter& text, std::size_t v, const TDecimalCounter&) {
      const TVertexSkin skin = ReduceInfluences(body.InfluencesOf(v), body.Bones.size(), w);
      char bytes[16];
      char* p = bytes;
      for (const float weight : skin.Weights) p = StoreF32(p, weight);
      Put(text, bytes, p);
    });
  }

  // The group's triangles, from its first to its last triangle of the body.
  void WriteIndices(const TExportBody& body, const TPrimitiveGroup& group, bool shorts) {
    const std::size_t first = group.First;
    const std::int32_t material = group.Material;
    Rows(group.Last - first + 1,
         [&body, first, material, shorts](TDumpWriter& text, std::size_t i, const TDecimalCounter&) {
           if (body.Material(first + i) != material || body.LeftOut(first + i)) return;
           const TExportTriangle triangle = body.Triangle(first + i);
           char bytes[12];
           char* p = bytes;
           for (const std::uint32_t index : triangle.Vertex)
             p = shorts ? StoreU16(p, static_cast<std::uint16_t>(index)) : StoreU32(p, index);
           Put(text, bytes, p);
         });
  }

  const TExportScene& scene_;
  TOutStream& out_;
  TTableWriter& tables_;
  std::size_t written_ = 0;  // the bytes of the chunk written so far
};

// The header and the JSON chunk, padded, then the BIN chunk's header when
// there is one (no BIN chunk when bin_length is 0).
void WriteGlbStart(std::string_view json, std::size_t bin_length, TOutStream& out) {
  const std::size_t json_length = Padded4(json.size());
  const std::size_t chunk_length = Padded4(bin_length);
  const std::size_t total = 12 + 8 + json_length + (bin_length == 0 ? 0 : 8 + chunk_length);
  if (total > std::numeric_limits<std::uint32_t>::max())
    throw std::length_error("the model is too large for a .glb file (4 GiB at most)");
  std::string header;
  PutU32(header, kGlbMagic);
  PutU32(header, kGlbVersion);
  PutU32(header, static_cast<std::uint32_t>(total));
  PutU32(header, static_cast<std::uint32_t>(json_length));
  PutU32(header, kChunkJson);
  WriteText(out, header);
  WriteText(out, json);
  WriteText(out, std::string(json_length - json.size(), ' '));
  if (bin_length == 0) return;
  std::string bin_header;
  PutU32(bin_header, static_cast<std::uint32_t>(chunk_length));
  PutU32(bin_header, kChunkBin);
  WriteText(out, bin_header);
}

// The influences of a vertex that count: bones the body has, positive
// scaled weights, one entry per bone.
// The vector is the calling thread's, reused vertex after vertex so that
// no vertex allocates.
std::vector<std::pair<std::uint16_t, double>>& MergedInfluences(std::span<const TExportInfluence> influences,
                                                                std::size_t bone_count, double scale) {
  thread_local std::vector<std::pair<std::uint16_t, double>> merged;
  merged.clear();
  for (const TExportInfluence& influence : influences) {
    if (influence.Bone >= bone_count) continue;
    auto same = std::find_if(merged.begin(), merged.end(), [&](const auto& m) { return m.first == influence.Bone; });
    if (same == merged.end()) same = merged.insert(merged.end(), {influence.Bone, 0.0});
    same->second += influence.Weight * scale;
  }
  std::erase_if(merged, [](const auto& m) { return !(m.second > 0.0) || !std::isfinite(m.second); });
  return merged;
}

}  // namespace

std::string Cp1251ToUtf8(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  for (char byte : bytes) AppendUtf8(text, CodePointOf(static_cast<unsigned char>(byte)));
  return text;
}

void AppendJsonName(std::string& json, std::string_view cp1251) {
  static constexpr char kHex[] = "0123456789abcdef";
  json += '"';
  for (char byte : cp1251) {
    const auto b = static_cast<unsigned char>(byte);
    if (b == '"' || b == '\\') {
      json += '\\';
      json += static_cast<char>(b);
    } else if (b < 0x20) {
      json += "\\u00";
      json += kHex[b >> 4];
      json += kHex[b & 0xF];
    } else {
      AppendUtf8(json, CodePointOf(b));
    }
  }
  json += '"';
}

void AppendJsonNumber(std::string& json, double value) {
  char text[32];
  const auto result = std::to_chars(std::begin(text), std::end(text), value);
  json.append(text, result.ptr);
}

void AppendJsonNumber(std::string& json, std::int64_t value) {
  char text[24];
  const auto result = std::to_chars(std::begin(text), std::end(text), value);
  json.append(text, result.ptr);
}

TVertexSkin ReduceInfluences(std::span<const TExportInfluence> influences, std::size_t bone_count,
                             double scale) {
  auto& merged = MergedInfluences(influences, bone_count, scale);
  // Largest first; of equal weights the lower bone, so the choice is fixed.
  std::sort(merged.begin(), merged.end(), [](const auto& a, const auto& b) {
    return a.second != b.second ? a.second > b.second : a.first < b.first;
  });
  if (merged.size() > 4) merged.resize(4);
  double sum = 0.0;
  for (const auto& m : merged) sum += m.second;
  TVertexSkin skin;
  if (merged.empty() || !(sum > 0.0) || !std::isfinite(sum)) {
    skin.Weights[0] = 1.0f;
    return skin;
  }
  // The smaller weights are rounded to float; the largest takes what they
  // leave of 1, so that the floats sum to 1 within one rounding.
  double rest = 0.0;
  for (std::size_t i = 1; i < merged.size(); ++i) {
    skin.Joints[i] = merged[i].first;
    skin.Weights[i] = static_cast<float>(merged[i].second / sum);
    rest += skin.Weights[i];
  }
  skin.Joints[0] = merged[0].first;
  skin.Weights[0] = static_cast<float>(1.0 - rest);
  return skin;
}

std::array<double, 3> MaterialColour(std::size_t n) {
  // The golden angle as a fraction of the turn: every next hue falls in the
  // widest gap the earlier ones left.
  constexpr double kGoldenTurn = 0.3819660112501051;
  const double hue = std::fmod(static_cast<double>(n) * kGoldenTurn, 1.0) * 6.0;
  constexpr double kValue = 0.9, kSaturation = 0.65;
  const double chroma = kValue * kSaturation;
  const double x = chroma * (1.0 - std::fabs(std::fmod(hue, 2.0) - 1.0));
  const double m = kValue - chroma;
  std::array<double, 3> rgb{};
  switch (static_cast<int>(hue)) {
    case 0: rgb = {chroma, x, 0.0}; break;
    case 1: rgb = {x, chroma, 0.0}; break;
    case 2: rgb = {0.0, chroma, x}; break;
    case 3: rgb = {0.0, x, chroma}; break;
    case 4: rgb = {x, 0.0, chroma}; break;
    default: rgb = {chroma, 0.0, x}; break;
  }
  for (double& channel : rgb) channel += m;
  return rgb;
}

std::size_t WriteGlb(const TExportScene& scene, TOutStream& out, TTableWriter& tables) {
  const TGlbPlan plan = TGltfBuilder(scene).Build();
  WriteGlbStart(plan.Json, plan.BinLength, out);
  TBinWriter(scene, out, tables).Write(plan.Views, plan.BinLength);
  return plan.LeftOut;
}

}  // namespace tessel
