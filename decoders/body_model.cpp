// tessel: dumps X2 BOB model files as commented text.
#include "decoders/body_model.h"

#include "decoders/block_frame.h"

namespace tessel {

namespace {

// Point records index their values with 32 bits; a point has at most 11.
constexpr std::int64_t kMaxTableSize = 0xFFFFFFFF / 11;

}  // namespace

void TBodyModel::Reset() {
  BodyPoints = TPoint{};
  MergedPoints = TMergedPoints{};
  BodyParts.Entries = std::vector<TPartEntry>{};
  PointMap = TIndex{};
  BoneNames = std::string{};
  Input = TInputTables{};
}

std::size_t TInputTables::PartCount() const {
  std::size_t count = 0;
  for (const TPartRun& run : PartRuns) count += run.Count;
  return count;
}


std::size_t TableSize(TInStream& in, std::int32_t count, std::int64_t item_bytes) {
  if (count <= 0) return 0;
  const std::int64_t room = std::min(BytesLeft(in) / item_bytes, kMaxTableSize);
  return static_cast<std::size_t>(std::min<std::int64_t>(count, room));
}

}  // namespace tessel
