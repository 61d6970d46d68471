#include "engine/internal/short_factor.h"

#include <algorithm>
#include <array>
#include <vector>

#include "engine/limbs/limbs.h"
#include "engine/limbs/workers.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace quelbrim::internal {
namespace {

// floor(x / d) == (x * mul) >> shift for every x below a bound, with
// x * mul below 2^lane_bits: shift = ceil(log2(d * bound)) and mul =
// ceil(2^shift / d) make the error of the multiplication smaller than one
// step of x / d for every x < bound.
struct Divisor {
  uint64_t mul = 0;
  unsigned shift = 0;
};

constexpr Divisor DivisorFor(uint64_t d, uint64_t bound) {
  unsigned shift = 0;
  while ((uint64_t{1} << shift) < d * bound) ++shift;
  return {((uint64_t{1} << shift) + d - 1) / d, shift};
}

// The constants of one radix base B (not a power of two, so B <= 15 and
// B^8 < 2^32): the groups of eight digits, and the divisions that split a
// group (< B^8) into two of four digits, a group of four into two of two,
// and a pair into two digits.
struct RadixConstants {
  uint64_t b, b2, b4, b8;
  Divisor by_b4, by_b2, by_b;
  double inverse_b8;
  bool usable;  // every product of the splits fits its lane
};

constexpr RadixConstants ConstantsFor(uint64_t b) {
  RadixConstants c{};
  c.b = b;
  c.b2 = b * b;
  c.b4 = c.b2 * c.b2;
  c.b8 = c.b4 * c.b4;
  c.by_b4 = DivisorFor(c.b4, c.b8);  // 32 x 32 -> 64-bit products
  c.by_b2 = DivisorFor(c.b2, c.b4);  // products below 2^32
  c.by_b = DivisorFor(b, c.b2);      // products below 2^16
  c.inverse_b8 = 1.0 / static_cast<double>(c.b8);
  c.usable = c.b8 < (uint64_t{1} << 32) && c.by_b4.mul < (uint64_t{1} << 32) &&
             (c.b4 - 1) * c.by_b2.mul < (uint64_t{1} << 32) &&
             (c.b2 - 1) * c.by_b.mul < (uint64_t{1} << 16);
  return c;
}

constexpr bool IsPowerOfTwo(int b) { return (b & (b - 1)) == 0; }

// x + c at digit position 0 of x[0..n) in `base` (c below base^8); returns
// what runs out of the top.
uint64_t AddSmallAt(uint8_t* x, std::size_t n, uint64_t c, unsigned base) {
  for (std::size_t i = 0; i < n && c != 0; ++i) {
    uint64_t s = x[i] + c;
    x[i] = static_cast<uint8_t>(s % base);
    c = s / base;
  }
  return c;
}

#if defined(__x86_64__)

// GCC 12 takes the "undefined" pass-through operand inside its AVX-512
// intrinsics for an uninitialised variable.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

// Sixty-four digits (eight groups of eight) per step. A group c < B^8 times
// m gives p < B^8 m < 2^53, split exactly through a double into q = p div
// B^8 and p mod B^8; q goes to the next group, and the carries of 0 or 1
// that the sums of the groups leave are resolved across all eight at once
// from their generate and propagate masks. Returns the number of digits
// done; `carry` (in and out) is what the next group receives.
__attribute__((target("avx512f,avx512bw,avx512dq"))) std::size_t Wide(
    const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, const RadixConstants& k,
    uint64_t& carry) {
  const __m512i pairs = _mm512_set1_epi16(static_cast<short>((k.b << 8) | 1));
  const __m512i quads = _mm512_set1_epi32(static_cast<int>((k.b2 << 16) | 1));
  const __m512i low32 = _mm512_set1_epi64(0xFFFFFFFF);
  const __m512i b4 = _mm512_set1_epi64(static_cast<long long>(k.b4));
  const __m512i b8 = _mm512_set1_epi64(static_cast<long long>(k.b8));
  const __m512i b8_minus_1 = _mm512_set1_epi64(static_cast<long long>(k.b8 - 1));
  const __m512i one = _mm512_set1_epi64(1);
  const __m512i factor = _mm512_set1_epi64(static_cast<long long>(m));
  const __m512d inverse = _mm512_set1_pd(k.inverse_b8);
  const __m512i by_b4 = _mm512_set1_epi64(static_cast<long long>(k.by_b4.mul));
  const __m512i by_b2 = _mm512_set1_epi32(static_cast<int>(k.by_b2.mul));
  const __m512i b2_32 = _mm512_set1_epi32(static_cast<int>(k.b2));
  const __m512i by_b = _mm512_set1_epi16(static_cast<short>(k.by_b.mul));
  const __m512i b_16 = _mm512_set1_epi16(static_cast<short>(k.b));
  // The quotient of the group below the block, in lane 7 of `previous`.
  __m512i previous = _mm512_set1_epi64(static_cast<long long>(carry));
  unsigned bit = 0;  // a carry of one into the block's first group
  std::size_t i = 0;
  for (; i + 64 <= n; i += 64) {
    // Eight digit bytes -> a group below B^8 in each 64-bit lane.
    __m512i x = _mm512_loadu_si512(a + i);
    x = _mm512_maddubs_epi16(x, pairs);  // d0 + d1 B
    x = _mm512_madd_epi16(x, quads);     // + (d2 + d3 B) B^2
    x = _mm512_add_epi64(_mm512_and_si512(x, low32),
                         _mm512_mul_epu32(_mm512_srli_epi64(x, 32), b4));
    // The product and its split by B^8 (the double's quotient is exact or
    // one off either way; the remainder's sign and size say which).
    __m512i p = _mm512_mul_epu32(x, factor);
    __m512i q = _mm512_cvttpd_epu64(_mm512_mul_pd(_mm512_cvtepu64_pd(p), inverse));
    __m512i r = _mm512_sub_epi64(p, _mm512_mul_epu32(q, b8));
    __mmask8 low = _mm512_cmplt_epi64_mask(r, _mm512_setzero_si512());
    r = _mm512_mask_add_epi64(r, low, r, b8);
    q = _mm512_mask_sub_epi64(q, low, q, one);
    __mmask8 high = _mm512_cmpge_epi64_mask(r, b8);
    r = _mm512_mask_sub_epi64(r, high, r, b8);
    q = _mm512_mask_add_epi64(q, high, q, one);
    // Each group receives the quotient of the group below it.
    r = _mm512_add_epi64(r, _mm512_alignr_epi64(q, previous, 7));
    previous = q;
    // r < 2 B^8: carries of one, resolved across the eight groups.
    unsigned g = _mm512_cmpgt_epu64_mask(r, b8_minus_1);
    unsigned pr = _mm512_cmpeq_epu64_mask(r, b8_minus_1);
    unsigned t = (g | pr) + g + bit;
    bit = (t >> 8) & 1U;
    auto carries = static_cast<__mmask8>((t ^ pr) & 0xFFU);
    r = _mm512_mask_add_epi64(r, carries, r, one);
    r = _mm512_mask_sub_epi64(r, _mm512_cmpgt_epu64_mask(r, b8_minus_1), r, b8);
    // A group below B^8 -> eight digit bytes.
    __m512i hi = _mm512_srli_epi64(_mm512_mul_epu32(r, by_b4), k.by_b4.shift);
    x = _mm512_or_si512(_mm512_sub_epi64(r, _mm512_mul_epu32(hi, b4)), _mm512_slli_epi64(hi, 32));
    hi = _mm512_srli_epi32(_mm512_mullo_epi32(x, by_b2), k.by_b2.shift);
    x = _mm512_or_si512(_mm512_sub_epi32(x, _mm512_mullo_epi32(hi, b2_32)), _mm512_slli_epi32(hi, 16));
    hi = _mm512_srli_epi16(_mm512_mullo_epi16(x, by_b), k.by_b.shift);
    x = _mm512_or_si512(_mm512_sub_epi16(x, _mm512_mullo_epi16(hi, b_16)), _mm512_slli_epi16(hi, 8));
    _mm512_storeu_si512(out + i, x);
  }
  // What the next group receives: the top group's quotient and the carry.
  alignas(64) uint64_t lanes[8];
  _mm512_store_si512(lanes, previous);
  carry = lanes[7] + bit;
  return i;
}

// floor(v / d) == mulhi16(v, mul) >> shift for every v < bound < 2^16: the
// form of the 16-bit lanes of the AVX2 road's last two splits.
struct Mulhi16 {
  uint16_t mul = 0;
  unsigned shift = 0;
};

constexpr Mulhi16 Mulhi16For(uint64_t d, uint64_t bound) {
  for (unsigned s = 16; s < 32; ++s) {
    const uint64_t mul = ((uint64_t{1} << s) + d - 1) / d;
    const uint64_t err = mul * d - (uint64_t{1} << s);
    if (mul < 0x10000 && (bound - 1) * err < (uint64_t{1} << s))
      return {static_cast<uint16_t>(mul), s - 16};
  }
  return {};
}

// The AVX2 road's table: for the carries of one block of four groups (bit i
// the carry into group i, bit i + 1 the carry out of it), what each group
// gains: its carry in, less B^8 when it carries out.
struct CarryTable {
  alignas(32) int64_t lanes[32][4];
};

CarryTable CarryTableFor(uint64_t b8) {
  CarryTable t{};
  for (unsigned bits = 0; bits < 32; ++bits)
    for (unsigned g = 0; g < 4; ++g)
      t.lanes[bits][g] = static_cast<int64_t>((bits >> g) & 1U) -
                         static_cast<int64_t>(b8) * static_cast<int64_t>((bits >> (g + 1)) & 1U);
  return t;
}

#define QB_AVX2 __attribute__((target("avx2,fma"), always_inline)) inline

// The AVX2 road's constants of one base and factor, and its steps on four
// groups of eight digits (one 256-bit register, a 64-bit lane a group).
struct Avx2Road {
  const CarryTable& table;
  Mulhi16 by_b2, by_b;
  unsigned by_b4_shift;
  __m256i pairs, quads, low32, b4, b8, b8_minus_1, factor, two52_bits, round_bits, by_b4,
      mul_b2, b2_16, mul_b, b_16;
  __m256d two52, round_magic, factor_d, inverse;

  __attribute__((target("avx2,fma"))) Avx2Road(const RadixConstants& k, uint64_t m,
                                               const CarryTable& t)
      : table(t), by_b2(Mulhi16For(k.b2, k.b4)), by_b(Mulhi16For(k.b, k.b2)),
        by_b4_shift(k.by_b4.shift) {
    pairs = _mm256_set1_epi16(static_cast<short>((k.b << 8) | 1));
    quads = _mm256_set1_epi32(static_cast<int>((k.b2 << 16) | 1));
    low32 = _mm256_set1_epi64x(0xFFFFFFFF);
    b4 = _mm256_set1_epi64x(static_cast<long long>(k.b4));
    b8 = _mm256_set1_epi64x(static_cast<long long>(k.b8));
    b8_minus_1 = _mm256_set1_epi64x(static_cast<long long>(k.b8 - 1));
    factor = _mm256_set1_epi64x(static_cast<long long>(m));
    // 2^52 as a double: its bits or'ed with an integer below 2^52 make the
    // double 2^52 + that integer; 1.5 * 2^52 added rounds to an integer.
    two52_bits = _mm256_set1_epi64x(0x4330000000000000LL);
    two52 = _mm256_set1_pd(4503599627370496.0);
    round_magic = _mm256_set1_pd(6755399441055744.0);
    round_bits = _mm256_castpd_si256(round_magic);
    factor_d = _mm256_set1_pd(static_cast<double>(m));
    inverse = _mm256_set1_pd(k.inverse_b8);
    by_b4 = _mm256_set1_epi64x(static_cast<long long>(k.by_b4.mul));
    mul_b2 = _mm256_set1_epi16(static_cast<short>(by_b2.mul));
    b2_16 = _mm256_set1_epi16(static_cast<short>(k.b2));
    mul_b = _mm256_set1_epi16(static_cast<short>(by_b.mul));
    b_16 = _mm256_set1_epi16(static_cast<short>(k.b));
  }

  // Thirty-two digit bytes -> four groups below B^8.
  QB_AVX2 __m256i Gather(const uint8_t* p) const {
    __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    x = _mm256_maddubs_epi16(x, pairs);
    x = _mm256_madd_epi16(x, quads);
    return _mm256_add_epi64(_mm256_and_si256(x, low32),
                            _mm256_mul_epu32(_mm256_srli_epi64(x, 32), b4));
  }

  // c m = q B^8 + r: p exact in the integer lanes, q = round(p / B^8)
  // through doubles (exact or one too large, which r's sign tells).
  QB_AVX2 void Split(__m256i c, __m256i& q, __m256i& r) const {
    const __m256i p = _mm256_mul_epu32(c, factor);
    const __m256d cd = _mm256_sub_pd(_mm256_castsi256_pd(_mm256_or_si256(c, two52_bits)), two52);
    const __m256d qd =
        _mm256_add_pd(_mm256_mul_pd(_mm256_mul_pd(cd, factor_d), inverse), round_magic);
    q = _mm256_sub_epi64(_mm256_castpd_si256(qd), round_bits);
    r = _mm256_sub_epi64(p, _mm256_mul_epu32(q, b8));
    const __m256i low = _mm256_cmpgt_epi64(_mm256_setzero_si256(), r);
    r = _mm256_add_epi64(r, _mm256_and_si256(low, b8));
    q = _mm256_add_epi64(q, low);
  }

  // r (below 2 B^8 once each group has the quotient of the group below)
  // with the carries of one resolved across the four groups; `bit` is the
  // carry into the lowest group, then out of the highest.
  QB_AVX2 __m256i Carry(__m256i r, unsigned& bit) const {
    const auto g = static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpgt_epi64(r, b8_minus_1))));
    const auto pr = static_cast<unsigned>(
        _mm256_movemask_pd(_mm256_castsi256_pd(_mm256_cmpeq_epi64(r, b8_minus_1))));
    const unsigned carries = ((g | pr) + g + bit) ^ pr;
    bit = carries >> 4;
    return _mm256_add_epi64(
        r, _mm256_load_si256(reinterpret_cast<const __m256i*>(table.lanes[carries & 31U])));
  }

  // Four groups below B^8 -> thirty-two digit bytes.
  QB_AVX2 void Spread(__m256i r, uint8_t* p) const {
    __m256i hi = _mm256_srli_epi64(_mm256_mul_epu32(r, by_b4), static_cast<int>(by_b4_shift));
    __m256i x =
        _mm256_or_si256(_mm256_sub_epi64(r, _mm256_mul_epu32(hi, b4)), _mm256_slli_epi64(hi, 32));
    hi = _mm256_srli_epi16(_mm256_mulhi_epu16(x, mul_b2), static_cast<int>(by_b2.shift));
    x = _mm256_or_si256(_mm256_sub_epi16(x, _mm256_mullo_epi16(hi, b2_16)),
                        _mm256_slli_epi32(hi, 16));
    hi = _mm256_srli_epi16(_mm256_mulhi_epu16(x, mul_b), static_cast<int>(by_b.shift));
    x = _mm256_or_si256(_mm256_sub_epi16(x, _mm256_mullo_epi16(hi, b_16)),
                        _mm256_slli_epi16(hi, 8));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x);
  }
};

// [below lane 3, q lanes 0..2]: each group's share of the group below it.
QB_AVX2 __m256i FromBelow(__m256i q, __m256i below) {
  return _mm256_blend_epi32(_mm256_permute4x64_epi64(q, 0x93),
                            _mm256_permute4x64_epi64(below, 0x93), 0x03);
}

#undef QB_AVX2

const CarryTable& CarryTableOf(const RadixConstants& k) {
  static const std::array<CarryTable, 17> tables = [] {
    std::array<CarryTable, 17> t{};
    for (uint64_t b = 2; b <= 16; ++b) t[b] = CarryTableFor(ConstantsFor(b).b8);
    return t;
  }();
  return tables[k.b];
}

// Sixty-four digits (two registers of four groups of eight) per step, for
// processors with AVX2 but not AVX-512. A group c < B^8 times m < B^8 gives
// p < 2^64, exact in the integer lanes; its quotient by B^8 goes to the next
// group, and the carries of 0 or 1 that the sums leave are resolved across
// each register's four groups at once from their generate and propagate
// bits. The two registers' splits are independent and written side by side,
// which lets a processor with few vector multipliers overlap them. Returns
// the digits done; `carry` (in and out) is what the next group receives.
__attribute__((target("avx2,fma"))) std::size_t Avx2Blocks(const uint8_t* a, std::size_t n,
                                                           uint64_t m, uint8_t* out,
                                                           const RadixConstants& k,
                                                           uint64_t& carry) {
  const Avx2Road road(k, m, CarryTableOf(k));
  // The quotient of the group below the step, in lane 3 of `previous`.
  __m256i previous = _mm256_set1_epi64x(static_cast<long long>(carry));
  unsigned bit = 0;  // a carry of one into the step's first group
  std::size_t i = 0;
  for (; i + 128 <= n; i += 128) {
    __m256i q0, r0, q1, r1, q2, r2, q3, r3;
    road.Split(road.Gather(a + i), q0, r0);
    road.Split(road.Gather(a + i + 32), q1, r1);
    road.Split(road.Gather(a + i + 64), q2, r2);
    road.Split(road.Gather(a + i + 96), q3, r3);
    r0 = _mm256_add_epi64(r0, FromBelow(q0, previous));
    r1 = _mm256_add_epi64(r1, FromBelow(q1, q0));
    r2 = _mm256_add_epi64(r2, FromBelow(q2, q1));
    r3 = _mm256_add_epi64(r3, FromBelow(q3, q2));
    previous = q3;
    r0 = road.Carry(r0, bit);
    r1 = road.Carry(r1, bit);
    r2 = road.Carry(r2, bit);
    r3 = road.Carry(r3, bit);
    road.Spread(r0, out + i);
    road.Spread(r1, out + i + 32);
    road.Spread(r2, out + i + 64);
    road.Spread(r3, out + i + 96);
  }
  // What the next group receives: the top group's quotient and the carry.
  carry = static_cast<uint64_t>(_mm256_extract_epi64(previous, 3)) + bit;
  return i;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512f") &&
                          __builtin_cpu_supports("avx512bw") &&
                          __builtin_cpu_supports("avx512dq");
  return has;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
  return has;
}

#endif

const RadixConstants& Constants(int base) {
  static const std::array<RadixConstants, 17> table = [] {
    std::array<RadixConstants, 17> t{};
    for (uint64_t b = 2; b <= 16; ++b) t[b] = ConstantsFor(b);
    return t;
  }();
  return table[static_cast<std::size_t>(base)];
}

}  // namespace

namespace {

// The vector blocks, then the group road over what is left and the carry
// the blocks hand it.
template <typename Blocks>
uint64_t WithBlocks(Blocks blocks, const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out,
                    int base) {
  uint64_t carry = 0;
  const std::size_t done = blocks(carry);
  uint64_t rest = limbs::DigitsTimesSmall(a + done, n - done, m, out + done, base);
  return rest + AddSmallAt(out + done, n - done, carry, static_cast<unsigned>(base));
}

constexpr std::size_t kMinDigits = 128;

bool VectorsFit(std::size_t n, uint64_t m, int base) {
  return n >= kMinDigits && !IsPowerOfTwo(base) && Constants(base).usable &&
         m < Constants(base).b8;
}

}  // namespace

bool HasAvx2Road() {
#if defined(__x86_64__)
  return HasAvx2();
#else
  return false;
#endif
}

uint64_t TimesSmallAvx2(const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, int base) {
#if defined(__x86_64__)
  if (VectorsFit(n, m, base) && HasAvx2()) {
    const RadixConstants& k = Constants(base);
    return WithBlocks([&](uint64_t& carry) { return Avx2Blocks(a, n, m, out, k, carry); }, a, n,
                      m, out, base);
  }
#endif
  return limbs::DigitsTimesSmall(a, n, m, out, base);
}

uint64_t TimesSmallWide(const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, int base) {
#if defined(__x86_64__)
  if (VectorsFit(n, m, base)) {
    const RadixConstants& k = Constants(base);
    // The 512-bit split needs B^8 m below 2^53 (exact in a double).
    if (HasAvx512() && m <= (uint64_t{1} << 53) / k.b8) {
      return WithBlocks([&](uint64_t& carry) { return Wide(a, n, m, out, k, carry); }, a, n, m,
                        out, base);
    }
    if (HasAvx2()) return TimesSmallAvx2(a, n, m, out, base);
  }
#endif
  return limbs::DigitsTimesSmall(a, n, m, out, base);
}

uint64_t TimesSmallShared(const uint8_t* a, std::size_t n, uint64_t m, uint8_t* out, int base,
                          limbs::Workers* workers) {
  const auto shares = DigitShares::For(n, workers);
  if (shares.parts == 1) return TimesSmallWide(a, n, m, out, base);
  std::vector<uint64_t> rests(shares.parts);
  workers->ForEach(shares.parts, [&](std::size_t i) {
    const std::size_t from = shares.From(i);
    rests[i] = TimesSmallWide(a + from, shares.Length(i), m, out + from, base);
  });
  // Each share's rest (below m) goes into the digits of the share above.
  uint64_t rest = rests[0];
  for (std::size_t i = 1; i < shares.parts; ++i) {
    rest = rests[i] + AddSmallAt(out + shares.From(i), shares.Length(i), rest,
                                 static_cast<unsigned>(base));
  }
  return rest;
}

}  // namespace quelbrim::internal
