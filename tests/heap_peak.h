// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Counts the bytes that operator new hands out, so that a test can tell how
// much heap a run held at its peak. The counting allocation functions are
// installed by heap_peak_operators.h, in one source file of the binary;
// without them every count stays 0.

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <new>

namespace tessel {

namespace heap_peak_detail {

inline constexpr std::size_t kHeader = alignof(std::max_align_t);
inline std::atomic<std::size_t> in_use{0};
inline std::atomic<std::size_t> peak{0};

inline void* Allocate(std::size_t size) noexcept {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
  if (block == nullptr) return nullptr;
  *reinterpret_cast<std::size_t*>(block) = size;
  const std::size_t now = in_use.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t seen = peak.load(std::memory_order_relaxed);
  while (now > seen && !peak.compare_exchange_weak(seen, now, std::memory_order_relaxed)) {
  }
  return block + kHeader;
}

inline void* AllocateOrThrow(std::size_t size) {
  void* pointer = Allocate(size);
  if (pointer == nullptr) throw std::bad_alloc();
  return pointer;
}

inline void Free(void* pointer) noexcept {
  if (pointer == nullptr) return;
  unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
  in_use.fetch_sub(*reinterpret_cast<std::size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace heap_peak_detail

// Bytes allocated through operator new and not yet freed.
inline std::size_t HeapInUse() { return heap_peak_detail::in_use.load(std::memory_order_relaxed); }

// Starts a measurement: from here on HeapPeak is the most held since.
inline void ResetHeapPeak() { heap_peak_detail::peak.store(HeapInUse(), std::memory_order_relaxed); }

inline std::size_t HeapPeak() { return heap_peak_detail::peak.load(std::memory_order_relaxed); }

}  // namespace tessel
