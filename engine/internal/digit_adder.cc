#include "engine/internal/digit_adder.h"
#include "engine/internal/short_adder.h"

#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace quelbrim::internal {
namespace {

constexpr uint64_t kOnes = 0x0101010101010101ULL;
constexpr uint64_t kHigh = 0x8080808080808080ULL;

uint64_t Load(const uint8_t* p) {
  uint64_t w;
  std::memcpy(&w, p, 8);
  return w;
}

void Store(uint8_t* p, uint64_t w) { std::memcpy(p, &w, 8); }

// One bit per byte of a word whose bytes are all 0x00 or 0x80: the bit of
// byte i goes to bit i.
unsigned Gather(uint64_t high_bits) {
  return static_cast<unsigned>(((high_bits >> 7) * 0x0102040810204080ULL) >> 56);
}


// Bytes of x (each below 128) that are at least `limit`, as 0x80 bytes.
uint64_t AtLeast(uint64_t x, unsigned limit) {
  return (x + (128 - limit) * kOnes) & kHigh;
}

// Eight positions: x holds the bytewise sums (each below 2*base), carry the
// carry into the lowest one. Writes the digits and returns the carry out.
uint64_t Resolve(uint64_t x, unsigned& carry, unsigned base) {
  unsigned g = Gather(AtLeast(x, base));                   // generates a carry
  unsigned p = Gather(AtLeast(x, base - 1)) & ~g & 0xFFU;  // passes one on
  unsigned t = (g | p) + g + carry;  // carries into each position, plus bit 8
  unsigned carry_in = (t ^ p) & 0xFFU;
  unsigned carry_out = ((carry_in >> 1) | ((t >> 1) & 0x80U)) & 0xFFU;
  carry = (t >> 8) & 1U;
  return x + kSpread[carry_in] - base * kSpread[carry_out];
}

unsigned AddOne(unsigned s, unsigned base, uint8_t& out) {
  unsigned c = s >= base ? 1U : 0U;
  out = static_cast<uint8_t>(s - c * base);
  return c;
}

#if defined(__SSE2__)
// Sixteen positions at once: the same generate/propagate resolution on the
// byte masks of an SSE2 register. Once the carry into every position is
// known, a position whose digit plus carry reaches the base drops the base.
int64_t AddBlocks16(const uint8_t* a, const uint8_t* b, uint8_t* out, int64_t n,
                    unsigned& carry, unsigned base, bool complement_b) {
  const __m128i top = _mm_set1_epi8(static_cast<char>(base - 1));
  const __m128i radix = _mm_set1_epi8(static_cast<char>(base));
  int64_t i = 0;
  for (; i + 16 <= n; i += 16) {
    __m128i bw = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + i));
    if (complement_b) bw = _mm_sub_epi8(top, bw);
    __m128i x = _mm_add_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + i)), bw);
    unsigned g = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpgt_epi8(x, top)));
    unsigned p = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, top)));
    unsigned t = (g | p) + g + carry;
    carry = (t >> 16) & 1U;
    x = _mm_add_epi8(x, CarryBytes((t ^ p) & 0xFFFFU));
    x = _mm_sub_epi8(x, _mm_and_si128(_mm_cmpgt_epi8(x, top), radix));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), x);
  }
  return i;
}

// Thirty-two positions at once where the processor has AVX2.
__attribute__((target("avx2"))) int64_t AddBlocks32(const uint8_t* a, const uint8_t* b,
                                                    uint8_t* out, int64_t n,
                                                    unsigned& carry, unsigned base,
                                                    bool complement_b) {
  const __m256i top = _mm256_set1_epi8(static_cast<char>(base - 1));
  const __m256i radix = _mm256_set1_epi8(static_cast<char>(base));
  const __m256i pick = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                        2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  const __m256i ones = _mm256_set1_epi8(1);
  int64_t i = 0;
  for (; i + 32 <= n; i += 32) {
    __m256i bw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + i));
    if (complement_b) bw = _mm256_sub_epi8(top, bw);
    __m256i x = _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + i)), bw);
    uint64_t g = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(x, top)));
    uint64_t p = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(x, top)));
    uint64_t t = (g | p) + g + carry;
    carry = static_cast<unsigned>((t >> 32) & 1U);
    auto carry_in = static_cast<int>(static_cast<uint32_t>(t ^ p));
    __m256i spread = _mm256_shuffle_epi8(_mm256_set1_epi32(carry_in), pick);
    spread = _mm256_cmpeq_epi8(_mm256_and_si256(spread, bits), bits);
    x = _mm256_add_epi8(x, _mm256_and_si256(spread, ones));
    x = _mm256_sub_epi8(x, _mm256_and_si256(_mm256_cmpgt_epi8(x, top), radix));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), x);
  }
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Sixty-four positions at once where the processor has AVX-512BW: the
// generate and propagate masks come out of the comparisons as mask
// registers, and the carries go back in as a mask, with no spreading.
__attribute__((target("avx512f,avx512bw"))) int64_t AddBlocks64(
    const uint8_t* a, const uint8_t* b, uint8_t* out, int64_t n, unsigned& carry,
    unsigned base, bool complement_b) {
  const __m512i top = _mm512_set1_epi8(static_cast<char>(base - 1));
  const __m512i radix = _mm512_set1_epi8(static_cast<char>(base));
  const __m512i ones = _mm512_set1_epi8(1);
  uint64_t c = carry;
  int64_t i = 0;
  for (; i + 64 <= n; i += 64) {
    __m512i bw = _mm512_loadu_si512(b + i);
    if (complement_b) bw = _mm512_sub_epi8(top, bw);
    __m512i x = _mm512_add_epi8(_mm512_loadu_si512(a + i), bw);
    uint64_t g = _mm512_cmpgt_epu8_mask(x, top);
    uint64_t p = _mm512_cmpeq_epi8_mask(x, top);
    unsigned __int128 t = static_cast<unsigned __int128>(g | p) + g + c;
    c = static_cast<uint64_t>(t >> 64);
    __mmask64 carries = static_cast<uint64_t>(t) ^ p;
    x = _mm512_mask_add_epi8(x, carries, x, ones);
    x = _mm512_mask_sub_epi8(x, _mm512_cmpgt_epu8_mask(x, top), x, radix);
    _mm512_storeu_si512(out + i, x);
  }
  carry = static_cast<unsigned>(c);
  return i;
}

bool HasAvx512() {
  static const bool has = __builtin_cpu_supports("avx512bw");
  return has;
}
#endif

}  // namespace

unsigned AddDigits(const uint8_t* a, const uint8_t* b, uint8_t* out, int64_t n,
                   unsigned carry_in, unsigned base, bool complement_b) {
  const uint64_t flip = complement_b ? (base - 1) * kOnes : 0;
  unsigned carry = carry_in;
  int64_t i = 0;
#if defined(__SSE2__)
  if (n >= 16) {
    if (n >= 64 && HasAvx512()) i = AddBlocks64(a, b, out, n, carry, base, complement_b);
    if (n - i >= 32 && HasAvx2()) {
      i += AddBlocks32(a + i, b + i, out + i, n - i, carry, base, complement_b);
    }
    i += AddBlocks16(a + i, b + i, out + i, n - i, carry, base, complement_b);
  }
#endif
  for (; i + 8 <= n; i += 8) {
    uint64_t bw = Load(b + i);
    if (complement_b) bw = flip - bw;
    Store(out + i, Resolve(Load(a + i) + bw, carry, base));
  }
  for (; i < n; ++i) {
    unsigned bd = complement_b ? base - 1 - b[i] : b[i];
    carry = AddOne(a[i] + bd + carry, base, out[i]);
  }
  return carry;
}

unsigned AddCarry(const uint8_t* a, uint8_t* out, int64_t n, unsigned carry_in,
                  unsigned base) {
  int64_t i = 0;
  unsigned carry = carry_in;
  for (; i < n && carry != 0; ++i) carry = AddOne(a[i] + carry, base, out[i]);
  if (i < n && out != a) std::memcpy(out + i, a + i, static_cast<std::size_t>(n - i));
  return carry;
}

unsigned AddComplementOfZero(const uint8_t* a, uint8_t* out, int64_t n,
                             unsigned carry_in, unsigned base) {
  // Adding base-1 with a carry in leaves the digit and passes the carry on;
  // without one it takes one from the digit above (a borrow rippling up).
  unsigned carry = carry_in;
  int64_t i = 0;
  for (; i < n && carry == 0; ++i) carry = AddOne(a[i] + (base - 1), base, out[i]);
  if (i < n && out != a) std::memcpy(out + i, a + i, static_cast<std::size_t>(n - i));
  return i < n ? 1U : carry;
}

uint8_t MaxDigit(const uint8_t* p, int64_t n) {
  uint8_t most = 0;
  int64_t i = 0;
#if defined(__SSE2__)
  if (n < 32) {
    for (; i < n; ++i) most = p[i] > most ? p[i] : most;
    return most;
  }
  __m128i acc = _mm_setzero_si128();
  for (; i + 16 <= n; i += 16) {
    acc = _mm_max_epu8(acc, _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i)));
  }
  alignas(16) uint8_t lanes[16];
  _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
  for (uint8_t lane : lanes) most = lane > most ? lane : most;
#endif
  for (; i < n; ++i) most = p[i] > most ? p[i] : most;
  return most;
}

bool AnyAtLeast(const uint8_t* p, int64_t n, unsigned limit) {
  if (n >= 64) return MaxDigit(p, n) >= limit;
  // A byte is flagged when its top bit is set or its low seven bits reach
  // the limit; adding 128 - limit to the low bits cannot carry out of a byte.
  const uint64_t add = (128 - limit) * kOnes;
  uint64_t flags = 0;
  int64_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w = Load(p + i);
    flags |= w | ((w & ~kHigh) + add);
  }
  if (i < n) {
    uint64_t w = 0;
    std::memcpy(&w, p + i, static_cast<std::size_t>(n - i));
    uint64_t live = ~uint64_t{0} >> (8 * (8 - (n - i)));  // the bytes loaded
    flags |= (w | ((w & ~kHigh) + add)) & live;
  }
  return (flags & kHigh) != 0;
}

}  // namespace quelbrim::internal
