// Packing of digit bytes into limbs and back, in linear time.
//
// Both directions work on eight digit bytes at once, as one 64-bit word
// (SWAR): packing combines neighbouring lanes (pairs, then quads, then the
// octet) with one multiplication per step, and unpacking splits a value
// below B^8 into lanes the other way, dividing every lane at once by a
// multiply-high. A limb of a non-binary radix is cut into values below B^8
// by divisions by the constant B^8, so each limb costs a few independent
// multiplications instead of one dependent division per digit. A
// power-of-two base moves bit fields of 8 digits (a base-8 field of 24 bits
// may straddle two limbs).
//
// The same groups serve a number times a small factor (below B^8) straight
// on its digit bytes, the step of a factorial loop, with no limbs at all.
#include <algorithm>
#include <bit>
#include <cstring>
#include <type_traits>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "engine/limbs/arith.h"
#include "engine/limbs/workers.h"

namespace quelbrim::limbs {
namespace {

static_assert(std::endian::native == std::endian::little,
              "the digit bytes are read as little-endian words");

uint64_t Load8(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

void Store8(uint8_t* p, uint64_t w) { std::memcpy(p, &w, 8); }

// Lanes of `width` bits repeated over the word, each holding `value`.
constexpr uint64_t Repeat(unsigned width, uint64_t value) {
  uint64_t w = 0;
  for (unsigned at = 0; at < 64; at += width) w |= value << at;
  return w;
}

// ---- Power-of-two bases: fields of 8 digits of F bits each ----

// Eight digit bytes -> their 8F-bit field: pairs of byte lanes are joined,
// then pairs of 16-bit lanes, then the two halves.
template <unsigned F>
uint64_t GatherBits(uint64_t w) {
  constexpr uint64_t m1 = Repeat(16, (1u << F) - 1);
  constexpr uint64_t m2 = Repeat(32, (1u << (2 * F)) - 1);
  constexpr uint64_t m4 = (uint64_t{1} << (4 * F)) - 1;
  w = (w & m1) | ((w >> (8 - F)) & (m1 << F));
  w = (w & m2) | ((w >> (16 - 2 * F)) & (m2 << (2 * F)));
  return (w & m4) | ((w >> (32 - 4 * F)) & (m4 << (4 * F)));
}

// The inverse: an 8F-bit field -> eight digit bytes.
template <unsigned F>
uint64_t SpreadBits(uint64_t x) {
  constexpr uint64_t m1 = Repeat(16, (1u << F) - 1);
  constexpr uint64_t m2 = Repeat(32, (1u << (2 * F)) - 1);
  constexpr uint64_t m4 = (uint64_t{1} << (4 * F)) - 1;
  x = (x & m4) | ((x << (32 - 4 * F)) & (m4 << 32));
  x = (x & m2) | ((x << (16 - 2 * F)) & (m2 << 16));
  return (x & m1) | ((x << (8 - F)) & (m1 << 8));
}

template <unsigned F>
std::size_t PackBits(const uint8_t* d, std::size_t n, Limb* out) {
  constexpr std::size_t field = 8 * F;
  std::size_t m = (n * F + 63) / 64;
  std::memset(out, 0, m * sizeof(Limb));
  const std::size_t groups = n / 8;
  for (std::size_t g = 0; g < groups; ++g) {
    uint64_t x = GatherBits<F>(Load8(d + 8 * g));
    std::size_t pos = g * field, word = pos / 64, off = pos % 64;
    out[word] |= x << off;
    if (off + field > 64) out[word + 1] |= x >> (64 - off);
  }
  for (std::size_t i = 8 * groups; i < n; ++i) {
    std::size_t pos = i * F, word = pos / 64, off = pos % 64;
    out[word] |= static_cast<Limb>(d[i]) << off;
    if (off + F > 64) out[word + 1] |= static_cast<Limb>(d[i]) >> (64 - off);
  }
  return Normalized(out, m);
}

// The F-bit digit i of a (zero beyond its m limbs).
template <unsigned F>
uint8_t BitDigit(const Limb* a, std::size_t m, std::size_t i) {
  std::size_t pos = i * F, word = pos / 64, off = pos % 64;
  if (word >= m) return 0;
  Limb v = a[word] >> off;
  if (off + F > 64 && word + 1 < m) v |= a[word + 1] << (64 - off);
  return static_cast<uint8_t>(v & ((1u << F) - 1));
}

// Writes the low n digits of a (m limbs), zeros above its top.
template <unsigned F>
void UnpackBits(const Limb* a, std::size_t m, uint8_t* d, std::size_t n) {
  constexpr std::size_t field = 8 * F;
  constexpr uint64_t mask = (uint64_t{1} << field) - 1;
  const std::size_t have = (m * 64 + F - 1) / F;
  const std::size_t nd = n < have ? n : have;
  const std::size_t full = m * 64 / field;  // fields wholly inside a
  const std::size_t groups = nd / 8 < full ? nd / 8 : full;
  for (std::size_t g = 0; g < groups; ++g) {
    std::size_t pos = g * field, word = pos / 64, off = pos % 64;
    uint64_t x = a[word] >> off;
    if (off + field > 64) x |= a[word + 1] << (64 - off);
    Store8(d + 8 * g, SpreadBits<F>(x & mask));
  }
  for (std::size_t i = 8 * groups; i < nd; ++i) d[i] = BitDigit<F>(a, m, i);
  std::memset(d + nd, 0, n - nd);
}

// ---- Other bases: limbs of K digits, cut into values below B^8 ----

template <unsigned B>
constexpr unsigned DigitsPerLimb() {
  unsigned k = 0;
  for (Limb r = 1; r <= ~Limb{0} / B; r *= B) ++k;
  return k;
}

// floor(v / d) = (v * mul) >> shift for every v < bound, with v * mul below
// 2^lane so that the lanes of a word do not spill into each other.
struct LaneDivision {
  uint64_t mul = 0;
  unsigned shift = 0;
};

constexpr LaneDivision FindLaneDivision(uint64_t d, uint64_t bound, unsigned lane) {
  for (unsigned s = 0; s < lane; ++s) {
    uint64_t mul = ((uint64_t{1} << s) + d - 1) / d;
    uint64_t err = mul * d - (uint64_t{1} << s);
    // v * err < 2^s for all v < bound keeps the rounding from reaching the
    // next multiple of d.
    if ((bound - 1) * err < (uint64_t{1} << s)) return {mul, s};
  }
  return {};
}

// Checks a lane division against plain division for every v < bound.
constexpr bool LaneDivisionExact(LaneDivision ld, uint64_t d, uint64_t bound, unsigned lane) {
  if (ld.mul == 0 || (bound - 1) * ld.mul >= (uint64_t{1} << lane)) return false;
  for (uint64_t v = 0; v < bound; ++v)
    if (((v * ld.mul) >> ld.shift) != v / d) return false;
  return true;
}

// floor(v / d) = mulhi16(v, mul) >> shift for every v < bound < 2^16, the
// form of the 16-bit lanes of an SSE2 register.
constexpr LaneDivision FindMulhi16(uint64_t d, uint64_t bound) {
  for (unsigned s = 16; s < 32; ++s) {
    uint64_t mul = ((uint64_t{1} << s) + d - 1) / d;
    uint64_t err = mul * d - (uint64_t{1} << s);
    if (mul < 0x10000 && (bound - 1) * err < (uint64_t{1} << s)) return {mul, s - 16};
  }
  return {};
}

constexpr bool Mulhi16Exact(LaneDivision ld, uint64_t d, uint64_t bound) {
  if (ld.mul == 0) return false;
  for (uint64_t v = 0; v < bound; ++v)
    if ((((v * ld.mul) >> 16) >> ld.shift) != v / d) return false;
  return true;
}

// Two groups of eight digits one word at a time, for a lane set without a
// vector form of its own (S provides Gather and Spread of one word).
template <class S>
struct WordByWord {
  static void Gather2(const uint8_t* p, uint64_t& v0, uint64_t& v1) {
    v0 = S::Gather(Load8(p));
    v1 = S::Gather(Load8(p + 8));
  }
  static void Spread2(uint8_t* p, uint64_t v0, uint64_t v1) {
    Store8(p, S::Spread(v0));
    Store8(p + 8, S::Spread(v1));
  }
};

template <unsigned B>
struct RadixSwar : WordByWord<RadixSwar<B>> {
  using Self = RadixSwar<B>;
  static constexpr unsigned base = B;
  static constexpr uint64_t b2 = B * B, b4 = b2 * b2, b8 = b4 * b4;
  static constexpr unsigned k = DigitsPerLimb<B>();
  static constexpr unsigned groups = (k + 7) / 8;  // values below B^8 per limb
  static constexpr unsigned top = k - 8 * (groups - 1);  // digits of the top one
  // Lane-wise division of 32-bit lanes (< B^4) by B^2, 16-bit lanes (< B^2) by B.
  static constexpr LaneDivision by_b2 = FindLaneDivision(b2, b4, 32);
  static constexpr LaneDivision by_b = FindLaneDivision(B, b2, 16);
  static_assert(LaneDivisionExact(by_b2, b2, b4, 32));
  static_assert(LaneDivisionExact(by_b, B, b2, 16));
  // After the shift the quotient (8 bits, then 4) must sit below the bits
  // that the next lane's product brings down.
  static_assert(by_b2.shift + 8 <= 32 && by_b.shift + 4 <= 16);

#ifdef __SSE2__
  static constexpr LaneDivision hi16_b2 = FindMulhi16(b2, b4);
  static constexpr LaneDivision hi16_b = FindMulhi16(B, b2);
  static_assert(Mulhi16Exact(hi16_b2, b2, b4) && Mulhi16Exact(hi16_b, B, b2));

  // Sixteen digit bytes -> the values below B^8 of their two halves.
  static void Gather2(const uint8_t* p, uint64_t& v0, uint64_t& v1) {
    __m128i w = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    __m128i lo = _mm_and_si128(w, _mm_set1_epi16(0xFF));
    w = _mm_add_epi16(lo, _mm_mullo_epi16(_mm_srli_epi16(w, 8), _mm_set1_epi16(B)));
    w = _mm_madd_epi16(w, _mm_set1_epi32(static_cast<int>(b2 << 16 | 1)));  // lanes < B^4
    lo = _mm_and_si128(w, _mm_set1_epi64x(0xFFFFFFFF));
    w = _mm_add_epi64(lo, _mm_mul_epu32(_mm_srli_epi64(w, 32), _mm_set1_epi32(b4)));
    v0 = static_cast<uint64_t>(_mm_cvtsi128_si64(w));
    v1 = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(w, w)));
  }

  // Two values below B^8 -> their sixteen digit bytes.
  static void Spread2(uint8_t* p, uint64_t v0, uint64_t v1) {
    auto x0 = static_cast<uint32_t>(v0), x1 = static_cast<uint32_t>(v1);
    uint32_t h0 = x0 / b4, h1 = x1 / b4;
    __m128i w = _mm_set_epi32(static_cast<int>(h1), static_cast<int>(x1 - h1 * b4),
                              static_cast<int>(h0), static_cast<int>(x0 - h0 * b4));
    // 32-bit lanes below B^4: their upper 16 bits are zero, and stay so.
    __m128i q = _mm_srli_epi16(
        _mm_mulhi_epu16(w, _mm_set1_epi16(static_cast<short>(hi16_b2.mul))), hi16_b2.shift);
    w = _mm_sub_epi16(w, _mm_mullo_epi16(q, _mm_set1_epi16(b2)));
    w = _mm_or_si128(w, _mm_slli_epi32(q, 16));  // 16-bit lanes below B^2
    q = _mm_srli_epi16(_mm_mulhi_epu16(w, _mm_set1_epi16(static_cast<short>(hi16_b.mul))),
                       hi16_b.shift);
    w = _mm_sub_epi16(w, _mm_mullo_epi16(q, _mm_set1_epi16(B)));
    w = _mm_or_si128(w, _mm_slli_epi16(q, 8));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), w);
  }
#endif  // otherwise WordByWord pairs the groups

  // Eight digit bytes -> their value below B^8.
  static uint64_t Gather(uint64_t w) {
    constexpr uint64_t m16 = Repeat(16, 0xFF), m32 = Repeat(32, 0xFFFF);
    w = (w & m16) + ((w >> 8) & m16) * B;
    w = (w & m32) + ((w >> 16) & m32) * b2;
    return (w & 0xFFFFFFFF) + (w >> 32) * b4;
  }

  // A value below B^8 -> eight digit bytes.
  static uint64_t Spread(uint64_t v) {
    constexpr uint64_t q32 = Repeat(32, 0xFF), q16 = Repeat(16, 0x0F);
    uint64_t hi = v / b4;
    uint64_t w = (v - hi * b4) | (hi << 32);
    uint64_t q = ((w * by_b2.mul) >> by_b2.shift) & q32;
    w = (w - q * b2) | (q << 16);
    q = ((w * by_b.mul) >> by_b.shift) & q16;
    return (w - q * B) | (q << 8);
  }

  // The limb of the K digits at d; reads 8 * groups bytes (the bytes past
  // the K digits are masked off).
  // The groups below the top one go two at a time (Gather2, Spread2), the
  // last of an odd count and the top one alone.
  static constexpr unsigned paired = (groups - 1) / 2 * 2;
  static Limb PackLimb(const uint8_t* d) {
    constexpr uint64_t top_mask = top == 8 ? ~uint64_t{0} : (uint64_t{1} << (8 * top)) - 1;
    Limb v = Gather(Load8(d + 8 * (groups - 1)) & top_mask);
    if constexpr (paired + 1 < groups) v = v * b8 + Gather(Load8(d + 8 * paired));
    for (unsigned g = paired; g > 0; g -= 2) {
      uint64_t lo, hi;
      Self::Gather2(d + 8 * (g - 2), lo, hi);
      v = (v * b8 + hi) * b8 + lo;
    }
    return v;
  }

  // Writes the K digits of v at d and up to 7 bytes of garbage past them.
  static void UnpackLimb(Limb v, uint8_t* d) {
    for (unsigned g = 0; g < paired; g += 2) {
      const Limb q = v / b8, q2 = q / b8;
      Self::Spread2(d + 8 * g, v - q * b8, q - q2 * b8);
      v = q2;
    }
    if constexpr (paired + 1 < groups) {
      const Limb q = v / b8;
      Store8(d + 8 * paired, Spread(v - q * b8));
      v = q;
    }
    Store8(d + 8 * (groups - 1), Spread(v));
  }
};

// The eight-digit word of a power-of-two base, as RadixSwar has it for the
// others (B^8 = 2^(8F)).
template <unsigned F>
struct BinarySwar : WordByWord<BinarySwar<F>> {
  static constexpr unsigned base = 1u << F;
  static constexpr uint64_t b8 = uint64_t{1} << (8 * F);
  static uint64_t Gather(uint64_t w) { return GatherBits<F>(w); }
  static uint64_t Spread(uint64_t v) { return SpreadBits<F>(v); }
};

// One group c < B^8 of a * m: returns the group's digits' value and moves
// the carry on. The product stays below B^16 < 2^64, and its division by
// B^8 does not wait for the carry, which is added after it, so successive
// groups overlap; the carry stays below m.
template <class S>
Limb TimesGroup(Limb c, Limb m, Limb& carry) {
  Limb p = c * m;
  Limb q = p / S::b8;
  Limb r = p - q * S::b8 + carry;
  Limb over = r >= S::b8 ? 1 : 0;  // unpredictable: kept free of branches
  carry = q + over;
  return r - (S::b8 & (0 - over));
}

// out[0..n) := the low n digits of a * m (a: n digit bytes, m < B^8);
// returns a * m div B^n. Two groups at a time where the vector unit can
// gather and spread them together.
template <class S>
Limb TimesSmall(const uint8_t* a, std::size_t n, Limb m, uint8_t* out) {
  Limb carry = 0;
  std::size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    Limb c0, c1;
    S::Gather2(a + i, c0, c1);
    Limb r0 = TimesGroup<S>(c0, m, carry);
    Limb r1 = TimesGroup<S>(c1, m, carry);
    S::Spread2(out + i, r0, r1);
  }
  for (; i + 8 <= n; i += 8)
    Store8(out + i, S::Spread(TimesGroup<S>(S::Gather(Load8(a + i)), m, carry)));
  if (i == n) return carry;
  // The last d < 8 digits: t = c m + carry < B^(d + 8) <= B^15.
  const std::size_t d = n - i;
  uint8_t tmp[8] = {};
  std::memcpy(tmp, a + i, d);
  Limb t = S::Gather(Load8(tmp)) * m + carry;
  Limb low_bound = 1;
  for (std::size_t k = 0; k < d; ++k) low_bound *= S::base;
  Limb rest = t / low_bound;
  Store8(tmp, S::Spread(t - rest * low_bound));
  std::memcpy(out + i, tmp, d);
  return rest;
}

template <unsigned B>
std::size_t PackRadix(const uint8_t* d, std::size_t n, Limb* out) {
  using S = RadixSwar<B>;
  const std::size_t m = (n + S::k - 1) / S::k;
  std::size_t j = 0;
  for (; j * S::k + 8 * S::groups <= n; ++j) out[j] = S::PackLimb(d + j * S::k);
  for (; j < m; ++j) {
    uint8_t tmp[8 * S::groups] = {};
    std::size_t left = n - j * S::k;
    std::memcpy(tmp, d + j * S::k, left < S::k ? left : S::k);
    out[j] = S::PackLimb(tmp);
  }
  return Normalized(out, m);
}

// Writes the low n digits of a (m limbs), zeros above its top.
template <unsigned B>
void UnpackRadix(const Limb* a, std::size_t m, uint8_t* d, std::size_t n) {
  using S = RadixSwar<B>;
  const std::size_t whole = n / S::k < m ? n / S::k : m;  // limbs whose digits all fit
  std::size_t j = 0;
  // The garbage past limb j lands inside limb j + 1's digits, written next.
  for (; j + 1 < whole; ++j) S::UnpackLimb(a[j], d + j * S::k);
  for (; j < m && j * S::k < n; ++j) {
    uint8_t tmp[8 * S::groups];
    S::UnpackLimb(a[j], tmp);
    std::size_t left = n - j * S::k;
    std::memcpy(d + j * S::k, tmp, left < S::k ? left : S::k);
  }
  const std::size_t written = m * S::k < n ? m * S::k : n;
  std::memset(d + written, 0, n - written);
}

template <class F>
decltype(auto) ForBase(int base, F&& f) {
  switch (base) {
    case 2: return f(std::integral_constant<unsigned, 2>{});
    case 3: return f(std::integral_constant<unsigned, 3>{});
    case 4: return f(std::integral_constant<unsigned, 4>{});
    case 5: return f(std::integral_constant<unsigned, 5>{});
    case 6: return f(std::integral_constant<unsigned, 6>{});
    case 7: return f(std::integral_constant<unsigned, 7>{});
    case 8: return f(std::integral_constant<unsigned, 8>{});
    case 9: return f(std::integral_constant<unsigned, 9>{});
    case 10: return f(std::integral_constant<unsigned, 10>{});
    case 11: return f(std::integral_constant<unsigned, 11>{});
    case 12: return f(std::integral_constant<unsigned, 12>{});
    case 13: return f(std::integral_constant<unsigned, 13>{});
    case 14: return f(std::integral_constant<unsigned, 14>{});
    case 15: return f(std::integral_constant<unsigned, 15>{});
    default: return f(std::integral_constant<unsigned, 16>{});
  }
}

constexpr bool IsPowerOfTwo(unsigned b) { return (b & (b - 1)) == 0; }

}  // namespace

std::size_t DigitsToLimbs(const uint8_t* digits, std::size_t n, Limb* limbs, const Radix& rx) {
  return ForBase(rx.base, [&](auto b) {
    constexpr unsigned base = b.value;
    if constexpr (IsPowerOfTwo(base))
      return PackBits<std::countr_zero(base)>(digits, n, limbs);
    else
      return PackRadix<base>(digits, n, limbs);
  });
}

void LimbsToDigitsN(const Limb* limbs, std::size_t m, uint8_t* digits, std::size_t n,
                    const Radix& rx) {
  ForBase(rx.base, [&](auto b) {
    constexpr unsigned base = b.value;
    if constexpr (IsPowerOfTwo(base))
      UnpackBits<std::countr_zero(base)>(limbs, m, digits, n);
    else
      UnpackRadix<base>(limbs, m, digits, n);
  });
}

namespace {

// Long digit arrays go to the workers in ranges of whole limbs: k digits a
// limb, or 64 digits (bits limbs) in a binary radix.
constexpr std::size_t kRangeDigits = std::size_t{1} << 20;

struct DigitRanges {
  std::size_t unit, per_range, count;
  DigitRanges(std::size_t n, const Radix& rx)
      : unit(rx.binary ? 64 : static_cast<std::size_t>(rx.digits)),
        per_range((kRangeDigits + unit - 1) / unit * unit),
        count((n + per_range - 1) / per_range) {}
  // The first limb of the digits from d on (d a multiple of unit).
  std::size_t LimbOf(std::size_t d, const Radix& rx) const {
    return rx.binary ? d / 64 * static_cast<std::size_t>(rx.bits) : d / unit;
  }
};

bool Shared(Workers* workers, const DigitRanges& ranges) {
  return workers != nullptr && workers->Threads() > 1 && ranges.count > 1;
}

}  // namespace

std::size_t DigitsToLimbs(const uint8_t* digits, std::size_t n, Limb* limbs, const Radix& rx,
                          Workers* workers) {
  const DigitRanges ranges(n, rx);
  if (!Shared(workers, ranges)) return DigitsToLimbs(digits, n, limbs, rx);
  workers->ForEach(ranges.count, [&](std::size_t i) {
    const std::size_t d0 = i * ranges.per_range, d1 = std::min(n, d0 + ranges.per_range);
    DigitsToLimbs(digits + d0, d1 - d0, limbs + ranges.LimbOf(d0, rx), rx);
  });
  return Normalized(limbs, rx.LimbsFor(n));
}

void LimbsToDigitsN(const Limb* limbs, std::size_t m, uint8_t* digits, std::size_t n,
                    const Radix& rx, Workers* workers) {
  const DigitRanges ranges(n, rx);
  if (!Shared(workers, ranges)) return LimbsToDigitsN(limbs, m, digits, n, rx);
  workers->ForEach(ranges.count, [&](std::size_t i) {
    const std::size_t d0 = i * ranges.per_range, d1 = std::min(n, d0 + ranges.per_range);
    const std::size_t l0 = std::min(m, ranges.LimbOf(d0, rx));
    LimbsToDigitsN(limbs + l0, m - l0, digits + d0, d1 - d0, rx);
  });
}

std::size_t LimbsToDigits(const Limb* limbs, std::size_t m, uint8_t* digits, const Radix& rx) {
  std::size_t n = rx.DigitsFor(m);
  LimbsToDigitsN(limbs, m, digits, n, rx);
  while (n > 0 && digits[n - 1] == 0) --n;
  return n;
}

}  // namespace quelbrim::limbs

namespace quelbrim::limbs {
namespace {

// x div d for x < 2^64 by a multiplication: with inv = floor(2^64 / d) the
// estimate mulhi(x, inv) is the quotient or one below it, and the
// remainder tells which. d >= 2.
struct SmallDivisor {
  Limb d, inv;
  explicit SmallDivisor(Limb v) : d(v), inv(static_cast<Limb>((static_cast<u128>(1) << 64) / v)) {}
  Limb Div(Limb x, Limb& rem) const {
    const Limb q = static_cast<Limb>((static_cast<u128>(x) * inv) >> 64);
    const Limb r = x - q * d;
    const Limb over = r >= d ? 1 : 0;  // kept free of branches
    rem = r - (d & (0 - over));
    return q + over;
  }
};

// The digits from the top: the top n mod 8 digits, then whole groups of
// eight, each (rest * B^g + group) divided by d. rest < d keeps every
// dividend below d B^8 <= B^16 <= 2^64.
template <class S>
Limb DivSmall(const uint8_t* a, std::size_t n, const SmallDivisor& dv, uint8_t* q, Limb rest) {
  const std::size_t part = n % 8;
  std::size_t i = n - part;
  if (part != 0) {
    uint8_t tmp[8] = {};
    std::memcpy(tmp, a + i, part);
    Limb scale = 1;
    for (std::size_t k = 0; k < part; ++k) scale *= S::base;
    Store8(tmp, S::Spread(dv.Div(rest * scale + S::Gather(Load8(tmp)), rest)));
    std::memcpy(q + i, tmp, part);
  }
  while (i >= 8) {
    i -= 8;
    Store8(q + i, S::Spread(dv.Div(rest * S::b8 + S::Gather(Load8(a + i)), rest)));
  }
  return rest;
}

// Sixteen digits a step below the top n mod 16: two groups of eight
// gathered and spread together (one vector operation each where the base
// has one) and a single division of rest * B^16 + their value by d, so
// that the step's dependency chain is paid once per sixteen digits.
// step(x, rest) divides rest * B^16 + x (x < B^16) and moves rest on.
template <class S, class Step>
Limb DivSixteens(const uint8_t* a, std::size_t n, uint8_t* q, Limb rest, const Step& step) {
  for (std::size_t i = n; i >= 16;) {
    i -= 16;
    Limb v0, v1;
    S::Gather2(a + i, v0, v1);
    const Limb qv = step(v1 * S::b8 + v0, rest);
    const Limb hi = qv / S::b8;
    S::Spread2(q + i, qv - hi * S::b8, hi);
  }
  return rest;
}

// The whole division: the top n mod 16 digits by groups of eight, then
// sixteen a step. A divisor with d B^16 <= 2^64 keeps every dividend in one
// word; a larger one (d < B^8) has dividends below d 2^64, divided as two
// words by a normalised divisor.
template <class S>
Limb DivSmallAll(const uint8_t* a, std::size_t n, Limb d, uint8_t* q, Limb rest) {
  const SmallDivisor dv(d);
  const std::size_t whole = n - n % 16;
  rest = DivSmall<S>(a + whole, n - whole, dv, q + whole, rest);
  const u128 b16 = static_cast<u128>(S::b8) * S::b8;  // 2^64 in base 16
  if (static_cast<u128>(d) * b16 <= static_cast<u128>(1) << 64) {
    const auto b16_word = static_cast<Limb>(b16);
    return DivSixteens<S>(a, whole, q, rest,
                          [&](Limb x, Limb& r) { return dv.Div(r * b16_word + x, r); });
  }
  // The rest is kept shifted as the normalised divisor is, and so is each
  // dividend: no shift waits in the chain.
  const Divisor wide(d);
  const int s = wide.shift;
  Limb shifted = rest << s;
  DivSixteens<S>(a, whole, q, 0, [&](Limb x, Limb&) {
    const u128 x2 = static_cast<u128>(shifted) * b16 + (static_cast<u128>(x) << s);
    return DivPreinv(static_cast<Limb>(x2 >> 64), static_cast<Limb>(x2), wide.dn, wide.inv,
                     shifted);
  });
  return shifted >> s;
}

}  // namespace

Limb DigitsDivSmall(const uint8_t* a, std::size_t n, Limb d, uint8_t* q, Limb rest, int base) {
  if (d == 1) {
    if (n != 0) std::memmove(q, a, n);  // a may be null when there are no digits
    return 0;
  }
  return ForBase(base, [&](auto b) {
    constexpr unsigned bv = b.value;
    if constexpr (IsPowerOfTwo(bv))
      return DivSmallAll<BinarySwar<std::countr_zero(bv)>>(a, n, d, q, rest);
    else
      return DivSmallAll<RadixSwar<bv>>(a, n, d, q, rest);
  });
}

uint64_t SmallFactorBound(int base) {
  uint64_t b8 = 1;
  for (int i = 0; i < 8; ++i) b8 *= static_cast<uint64_t>(base);
  return b8;
}

Limb DigitsTimesSmall(const uint8_t* a, std::size_t n, Limb m, uint8_t* out, int base) {
  return ForBase(base, [&](auto b) {
    constexpr unsigned bv = b.value;
    if constexpr (IsPowerOfTwo(bv))
      return TimesSmall<BinarySwar<std::countr_zero(bv)>>(a, n, m, out);
    else
      return TimesSmall<RadixSwar<bv>>(a, n, m, out);
  });
}

}  // namespace quelbrim::limbs
