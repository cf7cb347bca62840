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
#include "decoders/exact_lines.h"
#include "decoders/tag_params.h"
#include "io/in_stream.h"
#include "io/out_stream.h"
#include "io/text_format.h"
#include "io/table_writer.h"
#include "io/text_writer.h"

namespace tessel {

namespace {

// "} // " and the frame's number end each frame.
void WriteFrameEnd(TTextRoom& room, const TDecimalCounter& frame) {
  room.Text("} // ");
  room.Count(frame, "\r\n");
}

// A path holds tens of thousands of frames: they are handed on in
// batches (TRowBatches, io/table_writer.h) that the workers write while
// the next batch is walked. A batch is a stretch of the input, its frames
// as the input has them, tag and values, which the worker formatting it
// reads itself; only its last frame may be cut short by the end of the
// input. The frames the input's window holds whole are found by their
// tags alone and passed at once.

// A batch ends after this many bytes, or this many frames (or PieceRows,
// where that is fewer): a path's batches must be enough to keep every
// worker busy, for its frames are all written before the path goes on.
constexpr std::size_t kBatchBytes = 64 * 1024;
constexpr std::int64_t kBatchFrames = 512;
// A record of more values is written straight from the input (so a
// batched record is passed with one Read).
constexpr std::int64_t kMostBatchedValues = 0xFFFF / 4 - 1;

bool Batched(const TRecordFormat& format) { return format.index >= 0 && format.values <= kMostBatchedValues; }

// The bytes of a frame whose tag has format: the tag and its values.
std::int64_t FrameBytes(const TRecordFormat& format) { return 4 + 4 * format.values; }

// Writes frame k of a batch of frames that stood in the input from offset
// start on; the last one has last_values bytes of values, or all of them
// when that is negative. Returns where the next frame begins.
class TFrameRow {
 public:
  TFrameRow(const TConfig& config, const TBufferedFile& file, std::int64_t start, std::size_t frames,
            std::int64_t last_values)
      : config_(&config), file_(&file), formats_(config), start_(start), frames_(frames), last_values_(last_values) {}

  std::size_t operator()(TDumpWriter& text, std::span<const std::uint8_t> batch, std::size_t k, std::size_t at,
                         const TDecimalCounter& number) const {
    if (at + 4 > batch.size()) InputChanged(*file_);
    const std::uint8_t* p = batch.data() + at;
    const std::int32_t tag = BigEndianLong(p);
    const TRecordFormat& record = formats_.Find(tag);
    const bool cut = k + 1 == frames_ && last_values_ >= 0;
    const auto size = static_cast<std::size_t>(cut ? last_values_ : 4 * record.values);
    if (!Batched(record) || at + 4 + size > batch.size()) InputChanged(*file_);
    const TIFmt& format = config_->FormatTable[static_cast<std::size_t>(record.index)];
    if (format.Warn) WriteFormatWarning(text, *config_, tag, start_ + static_cast<std::int64_t>(at));
    TTextRoom room = text.Row();
    WriteRecord(room, format, tag, {p + 4, 0, static_cast<std::int64_t>(size / 4), true, !cut});
    WriteFrameEnd(room, number);
    text.Filled(room);
    return at + 4 + size;
  }

 private:
  const TConfig* config_;
  const TBufferedFile* file_;
  mutable TFormatLookup formats_;  // each batch's own, remembered frame by frame
  std::int64_t start_;
  std::size_t frames_;
  std::int64_t last_values_;
};

// The frames of a STAT block in batches.
class TFrameBatches {
 public:
  explicit TFrameBatches(TDecoder& d)
      : config_(d.Config),
        file_(d.In.File()),
        batches_(d.Out, d.Tables),
        most_frames_(std::min(static_cast<std::int64_t>(d.Tables.PieceRows()), kBatchFrames)) {}

  // Passes the frames from number frame on, up to number last, that the
  // input's window holds whole and that have batched formats; returns how
  // many.
  std::int64_t PassWholeFrames(TInStream& in, TFormatLookup& formats, std::int64_t frame, std::int64_t last) {
    Begin(frame, in.Position());
    const std::span<const std::uint8_t> window = in.Window();
    const std::uint8_t* begin = window.data();
    const std::uint8_t* end = begin + window.size();
    const std::uint8_t* p = begin;
    const std::int64_t most = std::min(last - frame + 1, most_frames_ - frames_);
    const std::size_t room = kBatchBytes - std::min(kBatchBytes, bytes_);
    std::int64_t passed = 0;
    while (passed < most && end - p >= 4 && static_cast<std::size_t>(p - begin) < room) {
      const TRecordFormat& format = formats.Find(BigEndianLong(p));
      if (!Batched(format) || end - p < FrameBytes(format)) break;
      p += FrameBytes(format);
      ++passed;
    }
    Take(in, static_cast<std::size_t>(p - begin));
    frames_ += passed;
    if (frames_ == most_frames_ || bytes_ >= kBatchBytes) Hand();
    return passed;
  }

  // Passes one frame whose tag was read: as many bytes of its values as
  // the input still holds.
  void PassFrame(TInStream& in, const TRecordFormat& format, std::int64_t frame) {
    const std::int64_t tag_at = OffsetOfLast(in, 4);
    Begin(frame, tag_at);
    batches_.Read(file_, tag_at, 4);
    bytes_ += 4;
    const auto wanted = static_cast<std::size_t>(4 * format.values);
    const std::size_t there = Take(in, wanted);
    ++frames_;
    if (there < wanted) {  // the input ended: this is the last frame
      in.MarkPastEnd();
      last_values_ = static_cast<std::int64_t>(there);
      Hand();
      return;
    }
    if (frames_ == most_frames_ || bytes_ >= kBatchBytes) Hand();
  }

  // Hands the batch on and writes all of them.
  void Finish() {
    Hand();
    batches_.Finish();
  }

 private:
  // The next n bytes of the input, as many as it holds, added to the
  // batch for its worker to read, and passed: at once in the window when
  // it holds them all, else read through the file (then n is below
  // 64 KiB). Returns how many.
  std::size_t Take(TInStream& in, std::size_t n) {
    const std::int64_t at = in.Position();
    std::size_t there = n;
    if (in.Window().size() >= n) {
      in.Skip(static_cast<std::int32_t>(n));
    } else {
      passed_.resize(n);
      there = in.ReadSome(passed_.data(), static_cast<std::uint16_t>(n));
    }
    if (there > 0) batches_.Read(file_, at, there);
    bytes_ += there;
    return there;
  }
  void Begin(std::int64_t frame, std::int64_t offset) {
    if (batches_.Filling()) return;
    batches_.Input();
    first_ = frame;
    start_ = offset;
    frames_ = 0;
    bytes_ = 0;
    last_values_ = -1;
  }
  void Hand() {
    if (!batches_.Filling()) return;
    const auto frames = static_cast<std::size_t>(frames_);
    if (frames == 0) {
      batches_.Drop();
      return;
    }
    batches_.Add(frames, static_cast<std::uint64_t>(first_), TFrameRow(config_, file_, start_, frames, last_values_));
  }

  const TConfig& config_;
  const TBufferedFile& file_;
  TRowBatches batches_;
  const std::int64_t most_frames_;
  std::vector<std::uint8_t> passed_;  // a frame's values across the window's edge, read to pass them
  std::int64_t first_ = 0;            // the number of the batch's first frame
  std::int64_t start_ = 0;            // where its first frame stood in the input
  std::int64_t frames_ = 0;
  std::size_t bytes_ = 0;          // the batch's bytes in the input
  std::int64_t last_values_ = -1;  // bytes of values of a last frame cut short
};

// Writes the frames, each ended by "} // " and its number, up to the first
// whose tag has no format.
void DumpFrames(TDecoder& d, std::int32_t frame_count) {
  TFrameBatches batches(d);
  TFormatLookup formats(d.Config);
  for (std::int64_t i = 1; i <= frame_count; ++i) {
    i += batches.PassWholeFrames(d.In, formats, i, frame_count);
    if (i > frame_count) break;
    // A frame across the window's edge, cut short, long, or of no format.
    const std::int32_t tag = ReadLong(d.In);
    if (d.In.PastEnd()) {  // no frame left to read
      batches.Finish();
      InputEnded(d);
      return;
    }
    const TRecordFormat& format = formats.Find(tag);
    if (Batched(format)) {
      batches.PassFrame(d.In, format, i);
      continue;
    }
    batches.Finish();
    TDumpWriter text(d.Out);
    if (!WriteTagParams(d, text, tag, format)) return;
    TTextRoom room = text.Row();
    WriteFrameEnd(room, TDecimalCounter(static_cast<std::uint64_t>(i)));
    text.Filled(room);
  }
  batches.Finish();
}

}  // namespace

void DumpSTAT(TDecoder& d) {
  const std::int32_t frame_count = ReadCountBeforeTag(d.In);
  if (d.Config.Verbose) {
    std::string line("//STAT ");
    AppendInt(line, frame_count);
    line += "\r\n";
    WriteText(d.Out, line);
  }
  if (ExactOn(d)) WriteExactLine(d, "//@STAT", {});
  DumpFrames(d, frame_count);
  CheckClosingTag(d, "/STA");
  WriteText(d.Out, "\r\n");
  if (d.Config.Verbose) WriteText(d.Out, "//End STAT \r\n");
}

}  // namespace tessel
