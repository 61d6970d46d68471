// Records whose digits are held packed into limbs while a loop works on them.
//
// A long number that a loop adds to, multiplies by a short factor or copies
// again and again spends most of its time in the digit bytes: each pass
// reads and writes one byte a digit and packs and unpacks the digits of the
// factor's product. A packed record keeps the same header, block and size as
// the record it stands for, but its digit area holds the number as limbs of
// the current base's limb radix (engine/limbs/limbs.h), from the area's
// first 8-byte boundary on, while the digit bytes are not written. Its Magic
// is kPackedMagic, so that no routine reading digits takes it for a plain
// record. Unpacking writes the digit bytes back in the same block, and the
// record is a plain one again, Magic and all: nothing a user can see, and
// nothing the heap counts, tells the two apart.
//
// Only the machine's loop commands make packed records, and the machine
// unpacks every record before any other command runs and when a line ends.
#pragma once

#include <cstdint>

#include "engine/bignum.h"
#include "engine/limbs/limbs.h"

namespace quelbrim::internal {

using limbs::Limb;
using limbs::Radix;

inline bool IsPacked(const BigNum* p) { return p != nullptr && p->Magic == kPackedMagic; }

// A packed record's limbs start 5 bytes into the digit area, 16 bytes into
// the block (malloc's blocks are 16-byte aligned).
inline constexpr int32_t kLimbOffset = 16;
inline Limb* PackedLimbs(BigNum* p) {
  return reinterpret_cast<Limb*>(reinterpret_cast<uint8_t*>(p) + kLimbOffset);
}
inline const Limb* PackedLimbs(const BigNum* p) {
  return reinterpret_cast<const Limb*>(reinterpret_cast<const uint8_t*>(p) + kLimbOffset);
}

// The shortest number that is ever packed: its limbs always fit in its digit
// area behind the 5 bytes of alignment, in every base.
inline constexpr int32_t kShortestPacked = 64;

// Whether a block of `bytes` bytes can hold `digits` digits packed: the
// limbs, behind the alignment, within the block.
bool PackedFits(int32_t digits, int32_t bytes, const Radix& rx);

// The limbs of a packed record of p->Sz digits (in base 8 the top one may
// be zero: its top digit's bits may all lie in the limb below).
inline std::size_t PackedLimbCount(const BigNum* p, const Radix& rx) {
  return rx.LimbsFor(static_cast<std::size_t>(p->Sz));
}

// The digit count of the number of n limbs (zero limbs at the top allowed).
int32_t DigitsOfLimbs(const Limb* limbs, std::size_t n, const Radix& rx);

// A plain record of at least kShortestPacked digits becomes packed in place.
void PackInPlace(BigNum* p, const Radix& rx);
// A packed record becomes plain in place, with the digits it stands for.
void UnpackInPlace(BigNum* p, const Radix& rx);

// The packed record's limbs are a sound number of p->Sz digits: every limb
// below the radix and the top one giving exactly Sz digits.
bool PackedSound(const BigNum* p, const Radix& rx);

}  // namespace quelbrim::internal
