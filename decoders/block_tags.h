// tessel: dumps X2 BOB model files as commented text.
#pragma once

// Block tags as the big-endian 32-bit values that ReadLong gives for their
// four characters.

#include <cstdint>

namespace tessel {

constexpr std::int32_t MakeTag(const char (&s)[5]) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<unsigned char>(s[0])) << 24 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(s[1])) << 16 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(s[2])) << 8 |
                                   static_cast<std::uint32_t>(static_cast<unsigned char>(s[3])));
}

constexpr std::int32_t kTagBOB1 = MakeTag("BOB1");
constexpr std::int32_t kTagCUT1 = MakeTag("CUT1");
constexpr std::int32_t kTagBODY = MakeTag("BODY");
constexpr std::int32_t kTagPOIN = MakeTag("POIN");
constexpr std::int32_t kTagPART = MakeTag("PART");
constexpr std::int32_t kTagBONE = MakeTag("BONE");
constexpr std::int32_t kTagWEIG = MakeTag("WEIG");
constexpr std::int32_t kTagMAT5 = MakeTag("MAT5");
constexpr std::int32_t kTagINFO = MakeTag("INFO");
constexpr std::int32_t kTagPATH = MakeTag("PATH");
constexpr std::int32_t kTagNAME = MakeTag("NAME");
constexpr std::int32_t kTagCONS = MakeTag("CONS");
constexpr std::int32_t kTagNOTE = MakeTag("NOTE");
constexpr std::int32_t kTagSTAT = MakeTag("STAT");

}  // namespace tessel
