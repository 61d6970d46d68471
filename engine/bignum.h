// The BigNum record: one heap block holding a packed 11-byte header
// (Magic, Bytes, Sg, Sz) followed directly by the digits, one per byte,
// least significant first, each below the current base.
//
// Digits are indexed from 1: Ar(p)[1] is the units digit, Ar(p)[p->Sz] the
// most significant one. A record is reached through a handle (BigNum*) that
// has exactly one owner; see engine/engine.h for the routines that make,
// copy, check and release records.
#pragma once

#include <cstdint>

namespace quelbrim {

#pragma pack(push, 1)
struct BigNum {
  uint16_t Magic;  // Mrkr while live (kPackedMagic while packed), kReleasedMagic just before release
  int32_t Bytes;   // size of the whole block, header included
  int8_t Sg;       // -1, 0 or +1
  int32_t Sz;      // digit count, 0 to imax
};
#pragma pack(pop)

inline constexpr int32_t Sfix = 11;           // header size in bytes
inline constexpr int32_t imax = 99'999'999;   // the largest digit count
inline constexpr uint16_t Mrkr = 18274;       // 0x4762, marks a live record
inline constexpr uint16_t kReleasedMagic = 47261;  // 0xB89D, ~Mrkr
// A live record whose digits are held packed in limbs for a while
// (engine/internal/packed_records.h); never seen outside the loop commands.
inline constexpr uint16_t kPackedMagic = 18275;
// Whether a Magic marks a live record, plain or packed.
inline bool LiveMagic(uint16_t magic) { return magic == Mrkr || magic == kPackedMagic; }

static_assert(sizeof(BigNum) == Sfix, "the header must be packed to 11 bytes");

// The digits with 1-based indexing: Ar(p)[1] .. Ar(p)[p->Sz].
inline uint8_t* Ar(BigNum* p) {
  return reinterpret_cast<uint8_t*>(p) + (Sfix - 1);
}
inline const uint8_t* Ar(const BigNum* p) {
  return reinterpret_cast<const uint8_t*>(p) + (Sfix - 1);
}
// The digits with 0-based indexing, for loops over the whole array.
inline uint8_t* Digits(BigNum* p) { return reinterpret_cast<uint8_t*>(p) + Sfix; }
inline const uint8_t* Digits(const BigNum* p) {
  return reinterpret_cast<const uint8_t*>(p) + Sfix;
}

// The shared constants Zero and One: static 12-byte records, never released,
// used only as operands and as sources of Carr.
const BigNum* Zero();
const BigNum* One();

}  // namespace quelbrim
