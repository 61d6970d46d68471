#include "engine/internal/packed_records.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace quelbrim::internal {
namespace {

// Packing and unpacking go a block of whole limbs at a time through a
// buffer: the block's digits are copied out before its limbs are written
// (packing, from the bottom up) and its limbs are copied out before its
// digits are written (unpacking, from the top down). Limbs are narrower
// than the digits they hold, so neither step overwrites what a later block
// still has to read.
constexpr std::size_t kBlockLimbs = 32;

// Digits of a block and of the limb unit: k digits a limb, or 64 digits
// (bits limbs) in a binary radix.
std::size_t UnitDigits(const Radix& rx) {
  return rx.binary ? 64 : static_cast<std::size_t>(rx.digits);
}
std::size_t UnitLimbs(const Radix& rx) {
  return rx.binary ? static_cast<std::size_t>(rx.bits) : 1;
}
std::size_t BlockDigits(const Radix& rx) {
  return UnitDigits(rx) * (kBlockLimbs / UnitLimbs(rx));
}
// The limbs that hold the digits below d, a multiple of the unit.
std::size_t LimbsBelow(std::size_t d, const Radix& rx) {
  return d / UnitDigits(rx) * UnitLimbs(rx);
}

// The digit count of one non-zero limb value.
int32_t DigitsOfLimb(Limb v, const Radix& rx) {
  if (rx.binary) {
    const int bits = 64 - __builtin_clzll(v);
    return (bits + rx.bits - 1) / rx.bits;
  }
  // Powers of the base up to R fit a limb: no division.
  int32_t n = 1;
  for (Limb power = rx.base; n < rx.digits && v >= power; power *= rx.base) ++n;
  return n;
}

}  // namespace

bool PackedFits(int32_t digits, int32_t bytes, const Radix& rx) {
  const auto limbs = static_cast<int64_t>(rx.LimbsFor(static_cast<std::size_t>(digits)));
  return digits >= kShortestPacked && kLimbOffset + 8 * limbs <= int64_t{bytes};
}

int32_t DigitsOfLimbs(const Limb* limbs, std::size_t n, const Radix& rx) {
  n = limbs::Normalized(limbs, n);
  if (n == 0) return 0;
  const auto below = static_cast<int64_t>(n - 1);
  if (rx.binary) {
    const int64_t bits = 64 * below + (64 - __builtin_clzll(limbs[n - 1]));
    return static_cast<int32_t>((bits + rx.bits - 1) / rx.bits);
  }
  return static_cast<int32_t>(below * rx.digits + DigitsOfLimb(limbs[n - 1], rx));
}

void PackInPlace(BigNum* p, const Radix& rx) {
  const auto n = static_cast<std::size_t>(p->Sz);
  const std::size_t block = BlockDigits(rx);
  std::array<uint8_t, 64 * kBlockLimbs> digits;
  std::array<Limb, kBlockLimbs> limbs;
  uint8_t* area = Digits(p);
  auto* out = reinterpret_cast<uint8_t*>(PackedLimbs(p));
  for (std::size_t d0 = 0; d0 < n; d0 += block) {
    const std::size_t len = std::min(block, n - d0);
    const std::size_t m = rx.LimbsFor(len);
    std::memcpy(digits.data(), area + d0, len);
    (void)limbs::DigitsToLimbs(digits.data(), len, limbs.data(), rx);
    std::memcpy(out + LimbsBelow(d0, rx) * sizeof(Limb), limbs.data(), m * sizeof(Limb));
  }
  p->Magic = kPackedMagic;
}

void UnpackInPlace(BigNum* p, const Radix& rx) {
  const auto n = static_cast<std::size_t>(p->Sz);
  const std::size_t block = BlockDigits(rx);
  std::array<Limb, kBlockLimbs> limbs;
  uint8_t* area = Digits(p);
  const auto* in = reinterpret_cast<const uint8_t*>(PackedLimbs(p));
  const std::size_t blocks = (n + block - 1) / block;
  for (std::size_t b = blocks; b-- > 0;) {
    const std::size_t d0 = b * block;
    const std::size_t len = std::min(block, n - d0);
    const std::size_t m = rx.LimbsFor(len);
    std::memcpy(limbs.data(), in + LimbsBelow(d0, rx) * sizeof(Limb), m * sizeof(Limb));
    limbs::LimbsToDigitsN(limbs.data(), m, area + d0, len, rx);
  }
  p->Magic = Mrkr;
}

bool PackedSound(const BigNum* p, const Radix& rx) {
  if (p->Sg < -1 || p->Sg > 1 || p->Sg == 0 || !PackedFits(p->Sz, p->Bytes, rx)) return false;
  const Limb* limbs = PackedLimbs(p);
  const std::size_t n = PackedLimbCount(p, rx);
  if (!rx.binary) {
    for (std::size_t i = 0; i < n; ++i) {
      if (limbs[i] >= rx.r) return false;
    }
  }
  // A binary radix whose digits straddle limbs (base 8) may leave the top
  // limb of Sz digits zero.
  return DigitsOfLimbs(limbs, n, rx) == p->Sz;
}

}  // namespace quelbrim::internal
