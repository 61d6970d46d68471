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

#define QB_AVX2 __attribute__((target("avx2")))

template <bool kComplement>
QB_AVX2 inline __m256i SumOf32(const uint8_t* a, const uint8_t* b, __m256i top) {
  __m256i bw = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b));
  if constexpr (kComplement) bw = _mm256_sub_epi8(top, bw);
  return _mm256_add_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a)), bw);
}

// Bit k of the result: whether digit k of low:high is above `limit`.
QB_AVX2 inline uint64_t Above(__m256i low, __m256i high, __m256i limit) {
  const auto l = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(low, limit)));
  const auto h = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpgt_epi8(high, limit)));
  return l | (uint64_t{h} << 32);
}

// Adds the carries picked out of `word` to x, reduces, and stores.
QB_AVX2 inline void StoreWithCarries(uint8_t* out, __m256i x, __m256i word, __m256i pick,
                                     __m256i radix) {
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201ULL));
  const __m256i carries =
      _mm256_cmpeq_epi8(_mm256_and_si256(_mm256_shuffle_epi8(word, pick), bits), bits);
  x = _mm256_sub_epi8(x, carries);
  x = _mm256_min_epu8(x, _mm256_sub_epi8(x, radix));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), x);
}

// Sixty-four positions a step where the processor has AVX2: two vectors of
// 32 digits whose generate and propagate masks are joined into 64-bit words,
// so that one add with carry resolves the carries of all 64 positions. A
// digit is "at least base - 1" when it is above base - 2, which gives the
// propagate mask by one comparison more. The carries go back as bytes of
// 0xFF (subtracting one adds one), and a position that reached the base
// drops it by taking the smaller of d and d - base (d - base wraps above 240
// when d is below the base).
template <bool kComplement>
QB_AVX2 int64_t AddPairsOf32(const uint8_t* a, const uint8_t* b, uint8_t* out, int64_t n,
                             unsigned& carry, unsigned base) {
  const __m256i top = _mm256_set1_epi8(static_cast<char>(base - 1));
  const __m256i below_top = _mm256_set1_epi8(static_cast<char>(base - 2));
  const __m256i radix = _mm256_set1_epi8(static_cast<char>(base));
  // In a register holding the 64-bit carry word in every 8 bytes, byte k of
  // each picks the word's byte that holds its position's bit.
  const __m256i low_half = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1,
                                            2, 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i high_half = _mm256_setr_epi8(4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 5, 5, 5, 5,
                                             6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7);
  uint64_t c = carry;
  int64_t i = 0;
  for (; i + 64 <= n; i += 64) {
    const __m256i low = SumOf32<kComplement>(a + i, b + i, top);
    const __m256i high = SumOf32<kComplement>(a + i + 32, b + i + 32, top);
    const uint64_t generate = Above(low, high, top);
    const uint64_t at_least_top = Above(low, high, below_top);
    uint64_t pair_sum = 0;
    uint64_t t = 0;
    const bool out_of_pair = __builtin_add_overflow(at_least_top, generate, &pair_sum);
    const bool out_of_carry = __builtin_add_overflow(pair_sum, c, &t);
    c = (out_of_pair || out_of_carry) ? 1 : 0;
    // t = at_least_top + generate + carry differs from the propagate bits
    // (at_least_top ^ generate) exactly where a carry arrives.
    const uint64_t arriving = t ^ at_least_top ^ generate;
    const __m256i word = _mm256_set1_epi64x(static_cast<long long>(arriving));
    StoreWithCarries(out + i, low, word, low_half, radix);
    StoreWithCarries(out + i + 32, high, word, high_half, radix);
  }
  carry = static_cast<unsigned>(c);
  return i;
}

QB_AVX2 int64_t AddBlocks64Avx2(const uint8_t* a, const uint8_t* b, uint8_t* out, int64_t n,
                                unsigned& carry, unsigned base, bool complement_b) {
  return complement_b ? AddPairsOf32<true>(a, b, out, n, carry, base)
                      : AddPairsOf32<false>(a, b, out, n, carry, base);
}
#undef QB_AVX2

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// Sixty-four positions at once where the processor has AVX-512BW: the
// generate and propagate masks come out of the comparisons as mask
// registers, and the carries go back in as a mask, with no spreading.
__attribute__((target("avx512f,avx512bw"))) int64_t AddBlocks64Avx512(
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
    if (n >= 64 && HasAvx512()) i = AddBlocks64Avx512(a, b, out, n, carry, base, complement_b);
    if (n - i >= 64 && HasAvx2()) {
      i += AddBlocks64Avx2(a + i, b + i, out + i, n - i, carry, base, complement_b);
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
