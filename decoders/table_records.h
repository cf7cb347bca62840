// tessel: dumps X2 BOB model files as commented text.
#pragma once

// The records of a body's point and weight tables as the input holds
// them: a word (a point's tag, a point's weight count), then as many bytes
// as the word says. The readers walk past them to see that a table stands
// whole in the input, and note where the batches of its rows begin: the
// workers read each batch's records themselves.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "decoders/block_frame.h"
#include "decoders/body_model.h"
#include "io/in_stream.h"

namespace tessel {

// A batch of a table's rows ends after the record that reaches this many
// bytes, or after the table writer's PieceRows rows: enough batches to
// keep every worker busy, each small enough to stay in the caches.
inline constexpr std::size_t kRecordBatchBytes = 64 * 1024;

// The bytes of a point's record; a tag of no known kind has its word only.
inline std::size_t PointRecordBytes(std::int32_t tag) { return 2 + 4 * static_cast<std::size_t>(KnownValueCount(tag)); }
// The same, but 0 (no record) for a tag of no known kind.
inline std::size_t KnownPointRecordBytes(std::int32_t tag) {
  return KnownValueCount(tag) != 0 ? PointRecordBytes(tag) : 0;
}
inline std::size_t WeightRecordBytes(std::int32_t weight_count) {
  return 2 + 6 * static_cast<std::size_t>(weight_count);
}

// Moves past up to most records from the input's position, record_bytes
// of a record's word being its bytes in all (0: no record), and no further
// once most_bytes bytes are passed; returns how many. It stops short
// before a record of no bytes and before one the rest of the input does
// not hold whole. record_bytes is best a lambda, which the walk inlines,
// rather than a function, which it calls for every record.
template <typename TBytes>
std::size_t PassRecords(TInStream& in, std::size_t most, std::size_t most_bytes, const TBytes& record_bytes) {
  std::size_t n = 0;
  std::size_t passed = 0;
  while (n < most && passed < most_bytes) {
    const std::span<const std::uint8_t> window = in.Window();
    const std::uint8_t* const begin = window.data();
    const std::uint8_t* const end = begin + window.size();
    const std::uint8_t* p = begin;
    while (n < most && end - p >= 2 && passed + static_cast<std::size_t>(p - begin) < most_bytes) {
      const std::size_t bytes = record_bytes(BigEndianWord(p));
      if (bytes == 0 || static_cast<std::size_t>(end - p) < bytes) break;
      p += bytes;
      ++n;
    }
    passed += static_cast<std::size_t>(p - begin);
    in.Skip(static_cast<std::int32_t>(p - begin));
    if (n == most || passed >= most_bytes) break;
    // A record across the window's edge.
    if (BytesLeft(in) < 2) break;
    std::uint8_t word[2] = {0, 0};
    in.ReadExactly(word, 2);
    const std::size_t bytes = record_bytes(BigEndianWord(word));
    if (bytes == 0 || BytesLeft(in) < static_cast<std::int64_t>(bytes - 2)) {
      in.Seek(in.Position() - 2);
      break;
    }
    in.Seek(in.Position() + static_cast<std::int64_t>(bytes - 2));
    passed += bytes;
    ++n;
  }
  return n;
}

// Moves past count records as PassRecords does, noting in marks where each
// batch of at most batch_rows records begins (a batch ends early after
// the record that reaches batch_bytes bytes), and a last mark where the
// records end. Returns whether all count were there; marks is empty when
// they were not.
template <typename TBytes>
bool MarkRecords(TInStream& in, std::size_t count, std::size_t batch_rows, std::size_t batch_bytes,
                 const TBytes& record_bytes, std::vector<TRecordMark>& marks) {
  marks.clear();
  std::size_t n = 0;
  while (n < count) {
    marks.push_back({in.Position(), n});
    const std::size_t passed = PassRecords(in, std::min(count - n, batch_rows), batch_bytes, record_bytes);
    if (passed == 0) {
      marks = {};
      return false;
    }
    n += passed;
  }
  marks.push_back({in.Position(), n});
  return true;
}

}  // namespace tessel
