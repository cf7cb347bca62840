// tessel: dumps X2 BOB model files as commented text.
// A path's frame data: one line per frame, each a tagged parameter record,
// up to the first frame whose tag has no format.

#include <algorithm>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "config/config_values.h"
#include "decoders/block_decoders.h"
#include "decoders/block_frame.h"
#include "decoders/count_before_tag.h"
#include "decoders/tag_params.h"
#include "io/stream_readers.h"
#include "io/text_format.h"
#include "io/text_pieces.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// "} // " and the frame's number end each frame.
void WriteFrameEnd(TDumpWriter& text, const TDecimalCounter& frame) {
  TTextRoom room = text.Reserve(5 + TTextRoom::kCountRoom);
  room.Text("} // ");
  room.Count(frame, "\r\n");
  text.Filled(room);
}

// A path holds tens of thousands of frames: they are copied out of the
// input in batches, each a piece of the dump (io/text_pieces.h) that a
// worker writes while the next batch is read. A batch holds, for each
// frame, its head and the bytes of its values as read.
struct TFrameHead {
  std::int32_t tag;
  std::int32_t format;  // its position in FormatTable
  std::uint32_t size;   // the bytes of its values: fewer where the input ended
};

// A batch ends after this many bytes of values, or this many frames (or
// PieceRows, where that is fewer): a path's batches must be enough to keep
// every worker busy, for its frames are all written before the path goes
// on.
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::size_t kBatchFrames = 1024;
// A record of more values is written straight from the input (so a
// batched record is read with one Read).
constexpr std::int64_t kMostBatchedValues = 0xFFFF / 4;

void AppendHead(std::vector<std::uint8_t>& batch, const TFrameHead& frame) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(&frame);
  batch.insert(batch.end(), bytes, bytes + sizeof frame);
}

// Appends a frame to batch: its head, then as many bytes of its values as
// the input still holds; straight from the input's window when it holds
// them all.
void CopyFrame(TIOStream& in, std::vector<std::uint8_t>& batch, std::int32_t tag, const TRecordFormat& format) {
  const auto wanted = static_cast<std::int32_t>(4 * format.values);
  if (const std::uint8_t* values = in.ReadWindow(wanted)) {
    AppendHead(batch, {tag, format.index, static_cast<std::uint32_t>(wanted)});
    batch.insert(batch.end(), values, values + wanted);
    in.Skip(wanted);
    return;
  }
  const std::size_t head = batch.size();
  batch.resize(head + sizeof(TFrameHead) + static_cast<std::size_t>(wanted));
  std::uint8_t* values = batch.data() + head + sizeof(TFrameHead);
  std::uint16_t copied = 0;
  in.Read(values, static_cast<std::uint16_t>(wanted), copied);
  if (copied < wanted) in.MarkPastEnd();
  const TFrameHead frame{tag, format.index, copied};
  std::memcpy(batch.data() + head, &frame, sizeof frame);
  batch.resize(head + sizeof(TFrameHead) + copied);
}

// Writes the frames of a batch, numbered from first.
void WriteBatch(TDumpWriter& text, std::span<const std::uint8_t> batch, std::int64_t first) {
  TDecimalCounter number(static_cast<std::uint64_t>(first));
  for (std::size_t at = 0; at < batch.size(); number.Next()) {
    TFrameHead frame{};
    std::memcpy(&frame, batch.data() + at, sizeof frame);
    at += sizeof frame;
    const TIFmt& format = Config.FormatTable[static_cast<std::size_t>(frame.format)];
    if (format.Warn) WriteFormatWarning(text, frame.tag);
    WriteRecordBytes(text, frame.tag, format, batch.data() + at, frame.size);
    WriteFrameEnd(text, number);
    at += frame.size;
  }
}

// The frames of a STAT block in batches.
class TFrameBatches {
 public:
  explicit TFrameBatches(TIOStream& out) : pieces_(out) {}

  void Add(TIOStream& in, std::int32_t tag, const TRecordFormat& format, std::int64_t frame) {
    if (batch_ == nullptr) {
      batch_ = &pieces_.Input();
      first_ = frame;
      frames_ = 0;
    }
    CopyFrame(in, *batch_, tag, format);
    if (++frames_ >= std::min(PieceRows(), kBatchFrames) || batch_->size() >= kBatchBytes) Hand();
  }
  // Hands the batch to the pieces and writes all of them.
  void Finish() {
    Hand();
    pieces_.Finish();
  }

 private:
  void Hand() {
    if (batch_ == nullptr) return;
    batch_ = nullptr;
    const std::int64_t first = first_;
    pieces_.Add([first](TDumpWriter& text, std::span<const std::uint8_t> batch) { WriteBatch(text, batch, first); });
  }

  TTextPieces pieces_;
  std::vector<std::uint8_t>* batch_ = nullptr;  // the batch being filled
  std::int64_t first_ = 0;                      // the number of its first frame
  std::size_t frames_ = 0;
};

// Writes the frames, each ended by "} // " and its number, up to the first
// whose tag has no format.
void DumpFrames(TIOStream& in, TIOStream& out, std::int32_t frame_count) {
  TFrameBatches batches(out);
  TFormatLookup formats;
  for (std::int64_t i = 1; i <= frame_count; ++i) {
    const std::int32_t tag = ReadLong(in);
    if (in.PastEnd()) {  // no frame left to read
      batches.Finish();
      InputEnded(in, out);
      return;
    }
    const TRecordFormat& format = formats.Find(tag);
    if (format.index >= 0 && format.values <= kMostBatchedValues) {
      batches.Add(in, tag, format, i);
      continue;
    }
    batches.Finish();
    TDumpWriter text(out);
    if (!WriteTagParams(in, text, tag, format)) return;
    WriteFrameEnd(text, TDecimalCounter(static_cast<std::uint64_t>(i)));
  }
  batches.Finish();
}

}  // namespace

void DumpSTAT(TIOStream& in, TIOStream& out) {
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
