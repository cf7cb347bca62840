// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The records of a body's point and weight tables as the input holds
// them: a word (a point's tag, a point's weight count), then as many bytes
// as the word says. The readers walk past them to see that a table stands
// whole in the input; the writer copies them out again for the rows.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "io/in_stream.h"

namespace tessel {

// The bytes of a point's record; a tag of no known kind has its word only.
inline std::size_t PointRecordBytes(std::int32_t tag) { return 2 + 4 * static_cast<std::size_t>(KnownValueCount(tag)); }
// The same, but 0 (no record) for a tag of no known kind.
inline std::size_t KnownPointRecordBytes(std::int32_t tag) {
  return KnownValueCount(tag) != 0 ? PointRecordBytes(tag) : 0;
}
inline std::size_t WeightRecordBytes(std::int32_t weight_count) {
  return 2 + 6 * static_cast<std::size_t>(weight_count);
}

// The next count bytes of the input onto the end of the batch, through the
// file: a record across the window's edge.
inline void AppendInputBytes(TInStream& in, std::vector<std::uint8_t>& batch, std::size_t count) {
  std::size_t at = batch.size();
  batch.resize(at + count);
  while (count > 0) {
    const auto part = static_cast<std::uint16_t>(std::min<std::size_t>(count, 0xFFFF));
    in.ReadExactly(batch.data() + at, part);
    at += part;
    count -= part;
  }
}

// Moves past up to most records from the input's position, record_bytes
// of a record's word being its bytes in all (0: no record), and copies
// them onto the end of batch where there is one, until it holds
// batch_bytes; returns how many. The records the window holds whole go in
// one copy. Passing over without a batch, it stops short at a record of no
// bytes and at one the rest of the input does not hold whole (the position
// is anywhere then). Copying, the records are those of a table walked
// before, so the input holds them, and a file cut short since then fails
// the read (the input changed).
template <typename TBytes>
std::size_t PassRecords(TInStream& in, std::vector<std::uint8_t>* batch, std::size_t batch_bytes, std::size_t most,
                        const TBytes& record_bytes) {
  const auto full = [batch, batch_bytes] { return batch != nullptr && batch->size() >= batch_bytes; };
  std::size_t n = 0;
  while (n < most && !full()) {
    const std::span<const std::uint8_t> window = in.Window();
    const std::uint8_t* const begin = window.data();
    const std::uint8_t* const end = begin + window.size();
    const std::uint8_t* p = begin;
    const std::size_t room = batch != nullptr ? batch_bytes - batch->size() : window.size();
    while (n < most && end - p >= 2 && static_cast<std::size_t>(p - begin) < room) {
      const std::size_t bytes = record_bytes(BigEndianWord(p));
      if (bytes == 0 || static_cast<std::size_t>(end - p) < bytes) break;
      p += bytes;
      ++n;
    }
    if (batch != nullptr) batch->insert(batch->end(), begin, p);
    in.Skip(static_cast<std::int32_t>(p - begin));
    if (n == most || full()) break;
    // A record across the window's edge.
    if (batch == nullptr && BytesLeft(in) < 2) break;
    std::uint8_t word[2] = {0, 0};
    in.ReadExactly(word, 2);
    const std::size_t bytes = record_bytes(BigEndianWord(word));
    if (batch != nullptr) {
      batch->insert(batch->end(), word, word + 2);
      AppendInputBytes(in, *batch, bytes - 2);
    } else {
      if (bytes == 0 || BytesLeft(in) < static_cast<std::int64_t>(bytes - 2)) break;
      in.Seek(in.Position() + static_cast<std::int64_t>(bytes - 2));
    }
    ++n;
  }
  return n;
}

}  // namespace tessel
