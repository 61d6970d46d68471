// Packing of digit bytes into limbs and back, in linear time.
//
// A power-of-two base packs its digits as bit fields (a base-8 digit may
// straddle two limbs); any other base packs k digits per limb by Horner's
// rule and unpacks them by division by the base, which the compiler turns
// into multiplications because each base gets its own instance.
#include <cstring>
#include <type_traits>

#include "engine/limbs/arith.h"

namespace quelbrim::limbs {
namespace {

std::size_t PackBits(const uint8_t* d, std::size_t n, Limb* out, int bits) {
  std::size_t m = (n * static_cast<std::size_t>(bits) + 63) / 64;
  std::memset(out, 0, m * sizeof(Limb));
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t pos = i * static_cast<std::size_t>(bits);
    std::size_t word = pos / 64, off = pos % 64;
    out[word] |= static_cast<Limb>(d[i]) << off;
    if (off + static_cast<std::size_t>(bits) > 64) out[word + 1] |= static_cast<Limb>(d[i]) >> (64 - off);
  }
  return Normalized(out, m);
}

std::size_t UnpackBits(const Limb* a, std::size_t m, uint8_t* d, int bits) {
  std::size_t n = (m * 64 + static_cast<std::size_t>(bits) - 1) / static_cast<std::size_t>(bits);
  const Limb mask = (Limb{1} << bits) - 1;
  for (std::size_t i = 0; i < n; ++i) {
    std::size_t pos = i * static_cast<std::size_t>(bits);
    std::size_t word = pos / 64, off = pos % 64;
    Limb v = a[word] >> off;
    if (off + static_cast<std::size_t>(bits) > 64 && word + 1 < m) v |= a[word + 1] << (64 - off);
    d[i] = static_cast<uint8_t>(v & mask);
  }
  while (n > 0 && d[n - 1] == 0) --n;
  return n;
}

template <unsigned B>
std::size_t PackRadix(const uint8_t* d, std::size_t n, Limb* out, std::size_t k) {
  std::size_t m = (n + k - 1) / k;
  for (std::size_t j = 0; j < m; ++j) {
    std::size_t lo = j * k, hi = lo + k < n ? lo + k : n;
    Limb v = 0;
    for (std::size_t i = hi; i-- > lo;) v = v * B + d[i];
    out[j] = v;
  }
  return Normalized(out, m);
}

template <unsigned B>
std::size_t UnpackRadix(const Limb* a, std::size_t m, uint8_t* d, std::size_t k) {
  for (std::size_t j = 0; j < m; ++j) {
    Limb v = a[j];
    uint8_t* out = d + j * k;
    for (std::size_t i = 0; i < k; ++i) {
      out[i] = static_cast<uint8_t>(v % B);
      v /= B;
    }
  }
  std::size_t n = m * k;
  while (n > 0 && d[n - 1] == 0) --n;
  return n;
}

template <class F>
std::size_t ForRadixBase(int base, F&& f) {
  switch (base) {
    case 3: return f(std::integral_constant<unsigned, 3>{});
    case 5: return f(std::integral_constant<unsigned, 5>{});
    case 6: return f(std::integral_constant<unsigned, 6>{});
    case 7: return f(std::integral_constant<unsigned, 7>{});
    case 9: return f(std::integral_constant<unsigned, 9>{});
    case 10: return f(std::integral_constant<unsigned, 10>{});
    case 11: return f(std::integral_constant<unsigned, 11>{});
    case 12: return f(std::integral_constant<unsigned, 12>{});
    case 13: return f(std::integral_constant<unsigned, 13>{});
    case 14: return f(std::integral_constant<unsigned, 14>{});
    default: return f(std::integral_constant<unsigned, 15>{});
  }
}

}  // namespace

std::size_t DigitsToLimbs(const uint8_t* digits, std::size_t n, Limb* limbs, const Radix& rx) {
  if (rx.binary) return PackBits(digits, n, limbs, rx.bits);
  const auto k = static_cast<std::size_t>(rx.digits);
  return ForRadixBase(rx.base, [&](auto b) { return PackRadix<b.value>(digits, n, limbs, k); });
}

std::size_t LimbsToDigits(const Limb* limbs, std::size_t m, uint8_t* digits, const Radix& rx) {
  if (rx.binary) return UnpackBits(limbs, m, digits, rx.bits);
  const auto k = static_cast<std::size_t>(rx.digits);
  return ForRadixBase(rx.base, [&](auto b) { return UnpackRadix<b.value>(limbs, m, digits, k); });
}

}  // namespace quelbrim::limbs
