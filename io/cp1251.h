// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Dump texts are written in the source as UTF-8 literals and reach the dump
// as Windows-1251 bytes. CP1251("текст") converts at compile time and gives
// a std::string_view of the converted bytes; a character that code page
// cannot hold is a compile error.

#include <cstddef>
#include <string_view>

namespace tessel {

template <std::size_t N>
struct Utf8Literal {
  char chars[N];
  consteval Utf8Literal(const char (&s)[N]) {
    for (std::size_t i = 0; i < N; ++i) chars[i] = s[i];
  }
};

namespace cp1251_detail {

template <std::size_t N>
struct Bytes {
  char data[N] = {};
  std::size_t size = 0;
};

// The Windows-1251 byte of one code point.
consteval unsigned char ByteOf(char32_t c) {
  if (c < 0x80) return static_cast<unsigned char>(c);
  if (c >= 0x0410 && c <= 0x044F) return static_cast<unsigned char>(c - 0x0410 + 0xC0);
  switch (c) {
    case 0x0401: return 0xA8;  // Ё
    case 0x0451: return 0xB8;  // ё
    case 0x2116: return 0xB9;  // №
    case 0x00AB: return 0xAB;  // «
    case 0x00BB: return 0xBB;  // »
    case 0x2014: return 0x97;  // —
    case 0x2013: return 0x96;  // –
    case 0x00A0: return 0xA0;  // no-break space
  }
  throw "character has no Windows-1251 byte";
}

template <std::size_t N>
consteval Bytes<N> Convert(const char (&s)[N]) {
  Bytes<N> out;
  std::size_t i = 0;
  while (i + 1 < N) {  // the last char is the literal's terminating zero
    const auto b = static_cast<unsigned char>(s[i]);
    char32_t c = 0;
    int extra = 0;
    if (b < 0x80) {
      c = b;
    } else if ((b & 0xE0) == 0xC0) {
      c = b & 0x1F;
      extra = 1;
    } else if ((b & 0xF0) == 0xE0) {
      c = b & 0x0F;
      extra = 2;
    } else {
      throw "unsupported UTF-8 sequence";
    }
    for (int k = 1; k <= extra; ++k) c = (c << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += 1 + extra;
    out.data[out.size++] = static_cast<char>(ByteOf(c));
  }
  return out;
}

template <Utf8Literal L>
struct Converted {
  static constexpr auto bytes = Convert(L.chars);
  static constexpr std::string_view view{bytes.data, bytes.size};
};

}  // namespace cp1251_detail
}  // namespace tessel

#define CP1251(literal) (::tessel::cp1251_detail::Converted<::tessel::Utf8Literal(literal)>::view)
