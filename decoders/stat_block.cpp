// tessel: dumps X2 BOB model files as commented text.
// A path's frame data: one line per frame, each a tagged parameter record,
// up to the first frame whose tag has no format.

#include <algorithm>
#include <span>
#include <string>
#include <vector>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/count_before_tag.h"
#include "decoders/tag_params.h"
#include "io/input_cursor.h"
#include "io/stream_readers.h"
#include "io/text_format.h"
#include "io/text_pieces.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// "} // " and the frame's number end each frame.
constexpr std::size_t kFrameEndRoom = 5 + TTextRoom::kCountRoom;

void WriteFrameEnd(TDumpWriter& text, const TDecimalCounter& frame) {
  TTextRoom room = text.Reserve(kFrameEndRoom);
  room.Text("} // ");
  room.Count(frame, "\r\n");
  text.Filled(room);
}

// A path holds tens of thousands of frames: each is read whole, its tag
// and values, into a batch of frames as the input has them, and each batch
// is a piece of the dump (io/text_pieces.h) that a worker writes while the
// next batch is read. Only a batch's last frame may be cut short by the
// end of the input.

// A batch ends after this many bytes, or this many frames (or PieceRows,
// where that is fewer): a path's batches must be enough to keep every
// worker busy, for its frames are all written before the path goes on.
// It ends too before its text could pass kBatchText: a format of thousands
// of groups writes thousands of bytes for a frame of four. A frame whose
// text alone is more than the ring takes is written in line (TTextPieces).
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::int64_t kBatchFrames = 1024;
constexpr std::size_t kBatchText = 256 * 1024;

// The most text a frame of that format takes, its end included.
std::size_t FrameText(const TRecordFormat& format) { return format.text_room + kFrameEndRoom; }

// Writes the frames of a batch, numbered from first; the last one has
// last_values bytes of values, or all of them when that is negative.
void WriteBatch(TDumpWriter& text, std::span<const std::uint8_t> batch, std::int64_t first, std::int64_t frames,
                std::int64_t last_values) {
  TFormatLookup formats;
  TDecimalCounter number(static_cast<std::uint64_t>(first));
  const std::uint8_t* p = batch.data();
  for (std::int64_t k = 0; k < frames; ++k, number.Next()) {
    const std::int32_t tag = BigEndianLong(p);
    p += 4;
    const TRecordFormat& record = formats.Find(tag);
    const bool cut = k + 1 == frames && last_values >= 0;
    const auto size = static_cast<std::size_t>(cut ? last_values : 4 * record.values);
    WriteRecord(text, tag, record, {p, size});
    WriteFrameEnd(text, number);
    p += size;
  }
}

// The frames of a STAT block in batches.
class TFrameBatches {
 public:
  explicit TFrameBatches(TIOStream& out)
      : pieces_(out), most_frames_(std::min(static_cast<std::int64_t>(PieceRows()), kBatchFrames)) {}

  // Adds frame number frame, of tag and format, with the bytes of its
  // values that the input held: all of them but for the last frame.
  void Add(std::int32_t tag, const TRecordFormat& format, std::span<const std::uint8_t> values, std::int64_t frame) {
    if (batch_ != nullptr && !Takes(format)) Hand();
    Begin(frame);
    text_ += FrameText(format);
    const auto bits = static_cast<std::uint32_t>(tag);
    const std::uint8_t tag_bytes[4] = {static_cast<std::uint8_t>(bits >> 24), static_cast<std::uint8_t>(bits >> 16),
                                       static_cast<std::uint8_t>(bits >> 8), static_cast<std::uint8_t>(bits)};
    batch_->insert(batch_->end(), tag_bytes, tag_bytes + 4);
    batch_->insert(batch_->end(), values.begin(), values.end());
    ++frames_;
    if (values.size() < 4 * static_cast<std::size_t>(format.values)) {  // the input ended: the last frame
      last_values_ = static_cast<std::int64_t>(values.size());
      Hand();
    } else if (frames_ == most_frames_ || batch_->size() >= kBatchBytes) {
      Hand();
    }
  }

  // Hands the batch on and writes all of them.
  void Finish() {
    Hand();
    pieces_.Finish();
  }

 private:
  void Begin(std::int64_t frame) {
    if (batch_ != nullptr) return;
    batch_ = &pieces_.Input();
    first_ = frame;
    frames_ = 0;
    last_values_ = -1;
    text_ = 0;
  }
  // Whether the batch being filled takes a frame of format without its
  // text passing kBatchText; an empty batch takes any.
  bool Takes(const TRecordFormat& format) const { return frames_ == 0 || text_ + FrameText(format) <= kBatchText; }
  void Hand() {
    if (batch_ == nullptr) return;
    batch_ = nullptr;
    if (frames_ == 0) return;
    pieces_.Add(
        [first = first_, frames = frames_, last = last_values_](TDumpWriter& text,
                                                                std::span<const std::uint8_t> batch) {
          WriteBatch(text, batch, first, frames, last);
        },
        text_);
  }

  TTextPieces pieces_;
  const std::int64_t most_frames_;
  std::vector<std::uint8_t>* batch_ = nullptr;  // the batch being filled
  std::int64_t first_ = 0;                      // the number of its first frame
  std::int64_t frames_ = 0;
  std::int64_t last_values_ = -1;  // bytes of values of a last frame cut short
  std::size_t text_ = 0;           // the most text its frames take
};

// Writes the frames, each ended by "} // " and its number, up to the first
// whose tag has no format.
void DumpFrames(TInputCursor& in, TIOStream& out, std::int32_t frame_count) {
  TFrameBatches batches(out);
  TFormatLookup formats;
  for (std::int64_t i = 1; i <= frame_count; ++i) {
    const std::int32_t tag = in.ReadLong();
    if (in.Ended()) break;  // no frame left to read
    const TRecordFormat& format = formats.Find(tag);
    if (format.index < 0) {
      batches.Finish();
      TDumpWriter text(out);
      WriteUnknownFormat(text, tag);
      return;
    }
    batches.Add(tag, format, in.Bytes(4 * static_cast<std::size_t>(format.values)), i);
  }
  batches.Finish();
  InputEnded(in, out);
}

}  // namespace

void DumpSTAT(TInputCursor& in, TIOStream& out) {
  const std::int32_t frame_count = ReadCountBeforeTag(in);
  if (Config.Verbose) {
    std::string line("//STAT ");
    AppendInt(line, frame_count);
    line += "\r\n";
    WriteText(out, line);
  }
  DumpFrames(in, out, frame_count);
  CheckClosingTag(in, out, "/STA");
  WriteText(out, "\r\n");
  if (Config.Verbose) WriteText(out, "//End STAT \r\n");
}

}  // namespace tessel
