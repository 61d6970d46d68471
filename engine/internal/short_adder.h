// Adding two numbers of at most fifteen digits in one 16-byte register,
// inline: an interpreter loop adds such numbers at every step, and a call
// would cost about as much as the addition.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace quelbrim::internal {

// The longest numbers AddShortDigits takes.
inline constexpr int32_t kShortAddDigits = 15;

// Bit i of m becomes byte i (0 or 1).
constexpr std::array<uint64_t, 256> MakeSpread() {
  std::array<uint64_t, 256> t{};
  for (unsigned m = 0; m < 256; ++m) {
    for (unsigned i = 0; i < 8; ++i) {
      if ((m >> i) & 1U) t[m] |= uint64_t{1} << (8 * i);
    }
  }
  return t;
}
inline constexpr std::array<uint64_t, 256> kSpread = MakeSpread();

#if defined(__SSE2__)
// Sixteen 0xFF bytes, then sixteen zeros: 16 bytes from kPrefix + 16 - n
// keep the first n bytes of a register.
constexpr std::array<uint8_t, 32> MakePrefix() {
  std::array<uint8_t, 32> t{};
  for (int i = 0; i < 16; ++i) t[static_cast<std::size_t>(i)] = 0xFF;
  return t;
}
alignas(32) inline constexpr std::array<uint8_t, 32> kPrefix = MakePrefix();

// For each base, sixteen bytes of base - 1 and sixteen of base.
struct BaseBytes {
  alignas(16) uint8_t top[16];
  alignas(16) uint8_t radix[16];
};
constexpr std::array<BaseBytes, 17> MakeBaseBytes() {
  std::array<BaseBytes, 17> t{};
  for (unsigned b = 1; b <= 16; ++b) {
    for (int i = 0; i < 16; ++i) {
      t[b].top[i] = static_cast<uint8_t>(b - 1);
      t[b].radix[i] = static_cast<uint8_t>(b);
    }
  }
  return t;
}
inline constexpr std::array<BaseBytes, 17> kBaseBytes = MakeBaseBytes();

inline __m128i Load16(const void* p) { return _mm_loadu_si128(static_cast<const __m128i*>(p)); }

// The sixteen bits of m16 as sixteen bytes of 0 or 1.
inline __m128i CarryBytes(unsigned m16) {
  return _mm_set_epi64x(static_cast<long long>(kSpread[(m16 >> 8) & 0xFF]),
                        static_cast<long long>(kSpread[m16 & 0xFF]));
}
#endif

// out[0..hi] := a[0..hi) + b[0..lo) for lo <= hi <= kShortAddDigits, out[hi]
// being the carry out, which is also returned. Reads 16 bytes at a and b and
// writes 16 at out (the heap's tail makes that room); out may be a or b.
inline unsigned AddShortDigits(const uint8_t* a, const uint8_t* b, uint8_t* out, int32_t hi,
                               int32_t lo, unsigned base) {
#if defined(__SSE2__)
  // One block of sixteen positions: the digits past each operand's length
  // are masked to zero, so the carries stop at position hi.
  const BaseBytes& bb = kBaseBytes[base];
  const __m128i top = Load16(bb.top);
  __m128i x = _mm_add_epi8(_mm_and_si128(Load16(a), Load16(kPrefix.data() + 16 - hi)),
                           _mm_and_si128(Load16(b), Load16(kPrefix.data() + 16 - lo)));
  unsigned g = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, top)));
  unsigned p = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, top)));
  unsigned carries = (((g | p) + g) ^ p) & 0xFFFFU;
  if (carries != 0) {
    x = _mm_add_epi8(x, CarryBytes(carries));
    x = _mm_sub_epi8(x, _mm_and_si128(_mm_cmpgt_epi8(x, top), Load16(bb.radix)));
  }
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), x);
  return (carries >> hi) & 1U;
#else
  unsigned carry = 0;
  for (int32_t i = 0; i < hi; ++i) {
    unsigned s = a[i] + (i < lo ? b[i] : 0U) + carry;
    carry = s >= base ? 1U : 0U;
    out[i] = static_cast<uint8_t>(s - carry * base);
  }
  out[hi] = static_cast<uint8_t>(carry);
  return carry;
#endif
}

}  // namespace quelbrim::internal
