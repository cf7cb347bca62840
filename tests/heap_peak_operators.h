// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Replaces the global allocation functions with the counting ones of
// heap_peak.h. Include it in exactly one source file of a binary: the
// replacements are ordinary, not inline, definitions.
//
// All the plain forms (single and array, throwing and nothrow, sized and
// unsized) are replaced together, so that no block passes between these and
// a sanitizer's own; the aligned forms are left to the library, which
// allocates and frees them among themselves.

#include <cstddef>
#include <new>

#include "heap_peak.h"

void* operator new(std::size_t size) { return tessel::heap_peak_detail::AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return tessel::heap_peak_detail::AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return tessel::heap_peak_detail::Allocate(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept {
  return tessel::heap_peak_detail::Allocate(size);
}
void operator delete(void* pointer) noexcept { tessel::heap_peak_detail::Free(pointer); }
void operator delete[](void* pointer) noexcept { tessel::heap_peak_detail::Free(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { tessel::heap_peak_detail::Free(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { tessel::heap_peak_detail::Free(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { tessel::heap_peak_detail::Free(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { tessel::heap_peak_detail::Free(pointer); }
