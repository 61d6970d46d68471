/*
 * Computes the butterflies of a number-theoretic transform modulo p, in plain C++, AVX2 and
 * AVX-512 forms, and hands out a set of function pointers that suits the processor. Residues stay
 * lazily reduced in [0, 2p) from one level to the next, so sums and shifted differences stay below
 * 4p and the final reduction to [0, p) is left to the caller. A twiddle w travels with its Shoup
 * quotient ws, which replaces division by a high product. The vector runs handle full vectors and
 * pass the remaining indices to the plain loops, so both must compute with the same ranges and
 * twiddle order.
 */
#include "engine/limbs/butterflies.h"

#include <immintrin.h>

namespace quelbrim::limbs {
namespace {

using u128 = unsigned __int128;

inline uint64_t MulHi(uint64_t a, uint64_t b) {
  return static_cast<uint64_t>((static_cast<u128>(a) * b) >> 64);
}
// One conditional subtraction takes [0, 4p) to [0, 2p). With p = 17 and p2 = 34, x = 40 becomes 6
// and x = 20 stays. A sum of two residues must not wrap, which needs 4p to fit in 64 bits.
inline uint64_t Reduce2(uint64_t x, uint64_t p2) { return x >= p2 ? x - p2 : x; }
// Here ws is floor(w * 2^64 / p), so the high product is x * w / p rounded down, or one less. The
// result is therefore in [0, 2p) for every 64-bit x, given w < p. Both products wrap, but their
// difference is right modulo 2^64. With p = 17, w = 3, x = 20 the quotient is 3 and the result 60
// - 51 = 9.
inline uint64_t MulShoup(uint64_t x, uint64_t w, uint64_t ws, uint64_t p) {
  return x * w - MulHi(x, ws) * p;
}

// The plain butterflies from index `from` on.
void ForwardPlain(uint64_t* __restrict a, uint64_t* __restrict b, const uint64_t* __restrict w,
                  const uint64_t* __restrict ws, std::size_t from, std::size_t count, uint64_t p) {
  const uint64_t p2 = 2 * p;
  for (std::size_t j = from; j < count; ++j) {
    uint64_t x = a[j], y = b[j];
    a[j] = Reduce2(x + y, p2);
    // Adding 2p keeps the difference positive: with p = 17, x = 3 and y = 30 give 7. It may reach
    // almost 4p, and needs no Reduce2 because MulShoup accepts any 64-bit factor.
    b[j] = MulShoup(x - y + p2, w[j], ws[j], p);
  }
}

// Multiplies first and adds afterwards, the reverse of the forward order. Since a receives x - t
// and b receives x + t, the twiddle has to be minus the inverse of the forward one. From x = X + Y
// and t = -(X - Y) the outputs are then 2X and 2Y, so each level leaves a factor of 2 to be
// removed elsewhere.
void InversePlain(uint64_t* __restrict a, uint64_t* __restrict b, const uint64_t* __restrict w,
                  const uint64_t* __restrict ws, std::size_t from, std::size_t count, uint64_t p) {
  const uint64_t p2 = 2 * p;
  for (std::size_t j = from; j < count; ++j) {
    // Twiddles are read downwards from w, so j = 3 uses w[-3]. The index has to be signed, and w
    // must point into a table with at least count - 1 entries before it.
    const auto back = -static_cast<std::ptrdiff_t>(j);
    uint64_t x = a[j];
    uint64_t t = MulShoup(b[j], w[back], ws[back], p);
    // No multiplication follows to bring the value down, so the difference needs its own Reduce2
    // to return to [0, 2p).
    a[j] = Reduce2(x - t + p2, p2);
    b[j] = Reduce2(x + t, p2);
  }
}

// The plain two-level butterflies from index `from` on (see Run4).
void Forward4Plain(uint64_t* __restrict a, std::size_t q, const uint64_t* __restrict w1,
                   const uint64_t* __restrict ws1, const uint64_t* __restrict w2,
                   const uint64_t* __restrict ws2, const uint64_t* __restrict w3,
                   const uint64_t* __restrict ws3, std::size_t from, std::size_t count,
                   uint64_t p) {
  const uint64_t p2 = 2 * p;
  for (std::size_t j = from; j < count; ++j) {
    const uint64_t x0 = a[j], x1 = a[j + q], x2 = a[j + 2 * q], x3 = a[j + 3 * q];
    // First level, at distance 2q: x0 pairs with x2 under w1, and x1 with x3 under w2. The results
    // stay in locals, so memory is read and written once for two levels.
    const uint64_t y0 = Reduce2(x0 + x2, p2), y2 = MulShoup(x0 - x2 + p2, w1[j], ws1[j], p);
    const uint64_t y1 = Reduce2(x1 + x3, p2), y3 = MulShoup(x1 - x3 + p2, w2[j], ws2[j], p);
    a[j] = Reduce2(y0 + y1, p2);
    // Second level, at distance q. Both halves use the same twiddle w3[j]. The four ranges of
    // length count must not overlap, so count may not exceed q.
    a[j + q] = MulShoup(y0 - y1 + p2, w3[j], ws3[j], p);
    a[j + 2 * q] = Reduce2(y2 + y3, p2);
    a[j + 3 * q] = MulShoup(y2 - y3 + p2, w3[j], ws3[j], p);
  }
}

void Inverse4Plain(uint64_t* __restrict a, std::size_t q, const uint64_t* __restrict w1,
                   const uint64_t* __restrict ws1, const uint64_t* __restrict w2,
                   const uint64_t* __restrict ws2, const uint64_t* __restrict w3,
                   const uint64_t* __restrict ws3, std::size_t from, std::size_t count,
                   uint64_t p) {
  const uint64_t p2 = 2 * p;
  for (std::size_t j = from; j < count; ++j) {
    const auto back = -static_cast<std::ptrdiff_t>(j);
    const uint64_t x0 = a[j], x1 = a[j + q], x2 = a[j + 2 * q], x3 = a[j + 3 * q];
    // The inverse takes distance q first, with w1 shared by both pairs, and then distance 2q with
    // w2 and w3. This is the forward order turned round, so the roles of the three tables differ
    // from Forward4Plain.
    uint64_t t = MulShoup(x1, w1[back], ws1[back], p);
    const uint64_t y0 = Reduce2(x0 - t + p2, p2), y1 = Reduce2(x0 + t, p2);
    t = MulShoup(x3, w1[back], ws1[back], p);
    const uint64_t y2 = Reduce2(x2 - t + p2, p2), y3 = Reduce2(x2 + t, p2);
    t = MulShoup(y2, w2[back], ws2[back], p);
    // As in InversePlain, the difference goes to the lower index and the sum to the upper one.
    // Here y0 and y2 end in a[j] and a[j + 2q], and y1 and y3 in the two odd quarters.
    a[j] = Reduce2(y0 - t + p2, p2);
    a[j + 2 * q] = Reduce2(y0 + t, p2);
    t = MulShoup(y3, w3[back], ws3[back], p);
    a[j + q] = Reduce2(y1 - t + p2, p2);
    a[j + 3 * q] = Reduce2(y1 + t, p2);
  }
}

// Starts the loop at index 0 and so drops the `from` parameter, which gives the plain code the
// same signature as the vector runs in the function table.
void Forward4RunPlain(uint64_t* a, std::size_t q, const uint64_t* w1, const uint64_t* ws1,
                      const uint64_t* w2, const uint64_t* ws2, const uint64_t* w3,
                      const uint64_t* ws3, std::size_t count, uint64_t p) {
  Forward4Plain(a, q, w1, ws1, w2, ws2, w3, ws3, 0, count, p);
}

void Inverse4RunPlain(uint64_t* a, std::size_t q, const uint64_t* w1, const uint64_t* ws1,
                      const uint64_t* w2, const uint64_t* ws2, const uint64_t* w3,
                      const uint64_t* ws3, std::size_t count, uint64_t p) {
  Inverse4Plain(a, q, w1, ws1, w2, ws2, w3, ws3, 0, count, p);
}

void ForwardRunPlain(uint64_t* a, uint64_t* b, const uint64_t* w, const uint64_t* ws,
                     std::size_t count, uint64_t p) {
  ForwardPlain(a, b, w, ws, 0, count, p);
}

void InverseRunPlain(uint64_t* a, uint64_t* b, const uint64_t* w, const uint64_t* ws,
                     std::size_t count, uint64_t p) {
  InversePlain(a, b, w, ws, 0, count, p);
}

// ---- AVX2: four residues per vector ----
// AVX2 multiplies 32-bit halves only (vpmuludq); the 64-bit products that
// Shoup's multiplication needs are built from them.

#define QB_AVX2 __attribute__((target("avx2")))

// Schoolbook high product from four 32-bit by 32-bit products. _mm256_mul_epu32 ignores the upper
// half of each lane, so x and y need no masking.
QB_AVX2 inline __m256i High64(__m256i x, __m256i y) {
  const __m256i low32 = _mm256_set1_epi64x(0xffffffffLL);
  const __m256i xh = _mm256_srli_epi64(x, 32), yh = _mm256_srli_epi64(y, 32);
  const __m256i ll = _mm256_mul_epu32(x, y);
  const __m256i lh = _mm256_mul_epu32(x, yh);
  const __m256i hl = _mm256_mul_epu32(xh, y);
  const __m256i hh = _mm256_mul_epu32(xh, yh);
  // Collects what lands in bits 32 to 63 of the full product. Three terms below 2^32 cannot
  // overflow the lane, and their carry is added at the end. For x = y = 2^64 - 1 the terms are
  // 0xfffffffe, 1 and 1, the carry is 1, and the result is 2^64 - 2.
  __m256i mid = _mm256_add_epi64(_mm256_srli_epi64(ll, 32), _mm256_and_si256(lh, low32));
  mid = _mm256_add_epi64(mid, _mm256_and_si256(hl, low32));
  __m256i hi = _mm256_add_epi64(hh, _mm256_srli_epi64(lh, 32));
  hi = _mm256_add_epi64(hi, _mm256_srli_epi64(hl, 32));
  return _mm256_add_epi64(hi, _mm256_srli_epi64(mid, 32));
}

// x * y mod 2^64, with yh = y >> 32.
QB_AVX2 inline __m256i Low64(__m256i x, __m256i y, __m256i yh) {
  const __m256i xh = _mm256_srli_epi64(x, 32);
  // Only the low 32 bits of the cross terms survive the shift, so overflow in this sum does no
  // harm, and the product of the two high halves is left out altogether.
  const __m256i cross = _mm256_add_epi64(_mm256_mul_epu32(x, yh), _mm256_mul_epu32(xh, y));
  return _mm256_add_epi64(_mm256_mul_epu32(x, y), _mm256_slli_epi64(cross, 32));
}

// s in [0, 4p) to [0, 2p): s - 2p has its top bit set exactly when s < 2p
// (2p < 2^63), and then s is kept.
QB_AVX2 inline __m256i Reduce2(__m256i s, __m256i p2) {
  const __m256i t = _mm256_sub_epi64(s, p2);
  // blendv_pd looks at nothing but the top bit of each lane of t, and takes s where it is set. The
  // casts only change the type, not the bits.
  return _mm256_castpd_si256(_mm256_blendv_pd(_mm256_castsi256_pd(t), _mm256_castsi256_pd(s),
                                              _mm256_castsi256_pd(t)));
}

// Broadcasts the constants of one modulus once per run. ph holds the high half of p ready for
// Low64, so the loop does not shift it out again for each product.
struct Prime4 {
  __m256i p, ph, p2;
  QB_AVX2 explicit Prime4(uint64_t prime)
      : p(_mm256_set1_epi64x(static_cast<long long>(prime))),
        ph(_mm256_set1_epi64x(static_cast<long long>(prime >> 32))),
        p2(_mm256_set1_epi64x(static_cast<long long>(2 * prime))) {}
  // x w mod p in [0, 2p).
  QB_AVX2 __m256i MulShoup(__m256i x, __m256i w, __m256i ws) const {
    const __m256i q = High64(x, ws);
    return _mm256_sub_epi64(Low64(x, w, _mm256_srli_epi64(w, 32)), Low64(q, p, ph));
  }
};

QB_AVX2 __m256i Load(const uint64_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
QB_AVX2 void Store(uint64_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

QB_AVX2 void ForwardRunAvx2(uint64_t* a, uint64_t* b, const uint64_t* w, const uint64_t* ws,
                            std::size_t count, uint64_t p) {
  const Prime4 pr(p);
  std::size_t j = 0;
  // Stops at the last full vector. With count = 10 it handles indices 0 to 7 and ForwardPlain does
  // 8 and 9; with count below 4 the plain loop does everything.
  for (; j + 4 <= count; j += 4) {
    const __m256i x = Load(a + j), y = Load(b + j);
    Store(a + j, Reduce2(_mm256_add_epi64(x, y), pr.p2));
    const __m256i d = _mm256_add_epi64(_mm256_sub_epi64(x, y), pr.p2);
    Store(b + j, pr.MulShoup(d, Load(w + j), Load(ws + j)));
  }
  ForwardPlain(a, b, w, ws, j, count, p);
}

QB_AVX2 void InverseRunAvx2(uint64_t* a, uint64_t* b, const uint64_t* w, const uint64_t* ws,
                            std::size_t count, uint64_t p) {
  const Prime4 pr(p);
  std::size_t j = 0;
  for (; j + 4 <= count; j += 4) {
    // The twiddles of j .. j + 3 stand at w[-j - 3] .. w[-j], reversed.
    const auto back = -static_cast<std::ptrdiff_t>(j) - 3;
    // The selector 0x1B reverses the four lanes. For j = 4 the load covers w[-7] to w[-4], and
    // after the permutation lane 0 holds w[-4], the twiddle of index 4.
    const __m256i wr = _mm256_permute4x64_epi64(Load(w + back), 0x1B);
    const __m256i wsr = _mm256_permute4x64_epi64(Load(ws + back), 0x1B);
    const __m256i x = Load(a + j);
    const __m256i t = pr.MulShoup(Load(b + j), wr, wsr);
    Store(a + j, Reduce2(_mm256_add_epi64(_mm256_sub_epi64(x, t), pr.p2), pr.p2));
    Store(b + j, Reduce2(_mm256_add_epi64(x, t), pr.p2));
  }
  // The tail gets the unshifted w and ws, because InversePlain works out the downward offset from
  // j itself.
  InversePlain(a, b, w, ws, j, count, p);
}

QB_AVX2 inline __m256i Sum2(const Prime4& pr, __m256i x, __m256i y) {
  return Reduce2(_mm256_add_epi64(x, y), pr.p2);
}
// The result lies in (0, 4p) and is not reduced. It may go straight into MulShoup, but needs
// Reduce2 before it is stored or used in another sum.
QB_AVX2 inline __m256i Dif2(const Prime4& pr, __m256i x, __m256i y) {
  return _mm256_add_epi64(_mm256_sub_epi64(x, y), pr.p2);
}
// Four twiddles read downwards from w[-j] (those of j .. j + 3).
QB_AVX2 inline __m256i LoadDown(const uint64_t* w, std::size_t j) {
  return _mm256_permute4x64_epi64(Load(w - static_cast<std::ptrdiff_t>(j) - 3), 0x1B);
}

QB_AVX2 void Forward4RunAvx2(uint64_t* a, std::size_t q, const uint64_t* w1, const uint64_t* ws1,
                             const uint64_t* w2, const uint64_t* ws2, const uint64_t* w3,
                             const uint64_t* ws3, std::size_t count, uint64_t p) {
  const Prime4 pr(p);
  std::size_t j = 0;
  for (; j + 4 <= count; j += 4) {
    // All four vectors are loaded before the first store. The quarters must lie at least four
    // entries apart, or a store would overwrite entries of a neighbouring quarter.
    const __m256i x0 = Load(a + j), x1 = Load(a + j + q);
    const __m256i x2 = Load(a + j + 2 * q), x3 = Load(a + j + 3 * q);
    const __m256i y0 = Sum2(pr, x0, x2);
    const __m256i y2 = pr.MulShoup(Dif2(pr, x0, x2), Load(w1 + j), Load(ws1 + j));
    const __m256i y1 = Sum2(pr, x1, x3);
    const __m256i y3 = pr.MulShoup(Dif2(pr, x1, x3), Load(w2 + j), Load(ws2 + j));
    const __m256i t = Load(w3 + j), ts = Load(ws3 + j);
    Store(a + j, Sum2(pr, y0, y1));
    Store(a + j + q, pr.MulShoup(Dif2(pr, y0, y1), t, ts));
    Store(a + j + 2 * q, Sum2(pr, y2, y3));
    Store(a + j + 3 * q, pr.MulShoup(Dif2(pr, y2, y3), t, ts));
  }
  Forward4Plain(a, q, w1, ws1, w2, ws2, w3, ws3, j, count, p);
}

QB_AVX2 void Inverse4RunAvx2(uint64_t* a, std::size_t q, const uint64_t* w1, const uint64_t* ws1,
                             const uint64_t* w2, const uint64_t* ws2, const uint64_t* w3,
                             const uint64_t* ws3, std::size_t count, uint64_t p) {
  const Prime4 pr(p);
  std::size_t j = 0;
  for (; j + 4 <= count; j += 4) {
    const __m256i x0 = Load(a + j), x1 = Load(a + j + q);
    const __m256i x2 = Load(a + j + 2 * q), x3 = Load(a + j + 3 * q);
    const __m256i v = LoadDown(w1, j), vs = LoadDown(ws1, j);
    __m256i t = pr.MulShoup(x1, v, vs);
    // Reduced here, unlike the differences in the forward run, because y0 enters a further sum and
    // difference without a multiplication first. Left below 4p, it could push those past the range
    // Reduce2 can handle.
    const __m256i y0 = Reduce2(Dif2(pr, x0, t), pr.p2);
    const __m256i y1 = Sum2(pr, x0, t);
    t = pr.MulShoup(x3, v, vs);
    const __m256i y2 = Reduce2(Dif2(pr, x2, t), pr.p2);
    const __m256i y3 = Sum2(pr, x2, t);
    t = pr.MulShoup(y2, LoadDown(w2, j), LoadDown(ws2, j));
    Store(a + j, Reduce2(Dif2(pr, y0, t), pr.p2));
    Store(a + j + 2 * q, Sum2(pr, y0, t));
    t = pr.MulShoup(y3, LoadDown(w3, j), LoadDown(ws3, j));
    Store(a + j + q, Reduce2(Dif2(pr, y1, t), pr.p2));
    Store(a + j + 3 * q, Sum2(pr, y1, t));
  }
  Inverse4Plain(a, q, w1, ws1, w2, ws2, w3, ws3, j, count, p);
}

// floor(w * 2^64 / p), Shoup's quotient of a twiddle w < p.
inline uint64_t ShoupOf(uint64_t w, uint64_t p) {
  // The precondition w < p keeps the quotient below 2^64; for w = p it would be exactly 2^64 and
  // the cast would cut it to 0.
  return static_cast<uint64_t>((static_cast<u128>(w) << 64) / p);
}

// The low or the high 128-bit halves of two vectors, side by side.
QB_AVX2 inline __m256i Lows(__m256i x, __m256i y) { return _mm256_permute2x128_si256(x, y, 0x20); }
QB_AVX2 inline __m256i Highs(__m256i x, __m256i y) {
  return _mm256_permute2x128_si256(x, y, 0x31);
}
// _mm256_set_epi64x takes the highest lane first, so the arguments are turned round to let e0
// stand in lane 0, the lane that a load fills from the lowest address.
QB_AVX2 inline __m256i Lanes(uint64_t e0, uint64_t e1, uint64_t e2, uint64_t e3) {
  return _mm256_set_epi64x(static_cast<long long>(e3), static_cast<long long>(e2),
                           static_cast<long long>(e1), static_cast<long long>(e0));
}

// Levels h = 4, 2, 1 of every block of eight, the eight entries kept in two
// vectors throughout (the comments name the entries each vector holds).
QB_AVX2 void ForwardSmallAvx2(uint64_t* a, std::size_t n, const uint64_t* w, const uint64_t* ws,
                              uint64_t p) {
  const Prime4 pr(p);
  // Level h finds the twiddle of index j at w[h + j], so h = 4 uses w[4] to w[7] and h = 2 uses
  // w[2] and w[3], repeated for the two halves of the block.
  const __m256i w4 = Load(w + 4), ws4 = Load(ws + 4);
  const __m256i w2 = Lanes(w[2], w[3], w[2], w[3]), ws2 = Lanes(ws[2], ws[3], ws[2], ws[3]);
  // There is no plain tail: n must be a multiple of 8, or the last step would read and write past
  // the end.
  for (std::size_t i = 0; i < n; i += 8) {
    __m256i x = Load(a + i), y = Load(a + i + 4);
    __m256i s = Reduce2(_mm256_add_epi64(x, y), pr.p2);  // 0 1 2 3
    __m256i d = pr.MulShoup(_mm256_add_epi64(_mm256_sub_epi64(x, y), pr.p2), w4, ws4);  // 4..7
    x = Lows(s, d);   // 0 1 4 5
    y = Highs(s, d);  // 2 3 6 7
    s = Reduce2(_mm256_add_epi64(x, y), pr.p2);
    d = pr.MulShoup(_mm256_add_epi64(_mm256_sub_epi64(x, y), pr.p2), w2, ws2);
    x = _mm256_unpacklo_epi64(s, d);  // 0 2 4 6
    y = _mm256_unpackhi_epi64(s, d);  // 1 3 5 7
    s = Reduce2(_mm256_add_epi64(x, y), pr.p2);  // twiddle 1
    // With twiddle 1 there is no MulShoup to shrink the difference, so it is reduced explicitly to
    // keep the outputs in [0, 2p).
    d = Reduce2(_mm256_add_epi64(_mm256_sub_epi64(x, y), pr.p2), pr.p2);
    const __m256i lo = _mm256_unpacklo_epi64(s, d);  // 0 1 4 5
    const __m256i hi = _mm256_unpackhi_epi64(s, d);  // 2 3 6 7
    Store(a + i, Lows(lo, hi));
    Store(a + i + 4, Highs(lo, hi));
  }
}

// Levels h = 1, 2, 4 of every block of eight. The butterfly of j = 0
// multiplies by p - 1 (t = -y), so that every lane runs the same steps.
QB_AVX2 void InverseSmallAvx2(uint64_t* a, std::size_t n, const uint64_t* w, const uint64_t* ws,
                              uint64_t p) {
  const Prime4 pr(p);
  // Multiplying by p - 1 negates: with p = 17 and y = 5, t is 80 - 68 = 12, so x - t is congruent
  // to x + 5. Lane 0 thus fits the rule that the lower output is x - t. The quotient is computed
  // here because this factor is not taken from the table.
  const uint64_t m1 = p - 1, m1s = ShoupOf(p - 1, p);
  const __m256i w2 = Lanes(m1, w[3], m1, w[3]), ws2 = Lanes(m1s, ws[3], m1s, ws[3]);
  // Index j of level h takes w[2h - j], so h = 4 reads w[7], w[6], w[5] for j = 1, 2, 3. That is
  // the downward order of InversePlain, with lane 0 filled by the constant.
  const __m256i w4 = Lanes(m1, w[7], w[6], w[5]), ws4 = Lanes(m1s, ws[7], ws[6], ws[5]);
  for (std::size_t i = 0; i < n; i += 8) {
    const __m256i v0 = Load(a + i), v1 = Load(a + i + 4);
    __m256i x = _mm256_unpacklo_epi64(v0, v1);  // 0 4 2 6
    __m256i y = _mm256_unpackhi_epi64(v0, v1);  // 1 5 3 7
    // Level h = 1 has j = 0 alone, so t would be -y. The sum and difference are formed directly,
    // which saves the multiplication and puts the sum in the lower entry.
    __m256i s = Reduce2(_mm256_add_epi64(x, y), pr.p2);
    __m256i d = Reduce2(_mm256_add_epi64(_mm256_sub_epi64(x, y), pr.p2), pr.p2);
    const __m256i u0 = _mm256_unpacklo_epi64(s, d);  // 0 1 2 3
    const __m256i u1 = _mm256_unpackhi_epi64(s, d);  // 4 5 6 7
    x = Lows(u0, u1);   // 0 1 4 5
    y = Highs(u0, u1);  // 2 3 6 7
    __m256i t = pr.MulShoup(y, w2, ws2);
    s = Reduce2(_mm256_add_epi64(_mm256_sub_epi64(x, t), pr.p2), pr.p2);  // 0 1 4 5
    d = Reduce2(_mm256_add_epi64(x, t), pr.p2);                           // 2 3 6 7
    x = Lows(s, d);   // 0 1 2 3
    y = Highs(s, d);  // 4 5 6 7
    t = pr.MulShoup(y, w4, ws4);
    Store(a + i, Reduce2(_mm256_add_epi64(_mm256_sub_epi64(x, t), pr.p2), pr.p2));
    Store(a + i + 4, Reduce2(_mm256_add_epi64(x, t), pr.p2));
  }
}

// ---- AVX-512: eight residues per vector, with 64-bit low products and
// unsigned minima; the high product again from 32-bit halves ----

#define QB_AVX512 __attribute__((target("avx512f,avx512dq")))
// g++ 12 warns inside its own AVX-512 intrinsics (their undefined pass-
// through operand) once they are inlined here.
#if !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif

QB_AVX512 inline __m512i High64(__m512i x, __m512i y) {
  const __m512i low32 = _mm512_set1_epi64(0xffffffffLL);
  const __m512i xh = _mm512_srli_epi64(x, 32), yh = _mm512_srli_epi64(y, 32);
  const __m512i ll = _mm512_mul_epu32(x, y);
  const __m512i lh = _mm512_mul_epu32(x, yh);
  const __m512i hl = _mm512_mul_epu32(xh, y);
  const __m512i hh = _mm512_mul_epu32(xh, yh);
  __m512i mid = _mm512_add_epi64(_mm512_srli_epi64(ll, 32), _mm512_and_si512(lh, low32));
  mid = _mm512_add_epi64(mid, _mm512_and_si512(hl, low32));
  __m512i hi = _mm512_add_epi64(hh, _mm512_srli_epi64(lh, 32));
  hi = _mm512_add_epi64(hi, _mm512_srli_epi64(hl, 32));
  return _mm512_add_epi64(hi, _mm512_srli_epi64(mid, 32));
}

// s in [0, 4p) to [0, 2p): s - 2p wraps above s exactly when s < 2p.
QB_AVX512 inline __m512i Reduce2(__m512i s, __m512i p2) {
  // When s < 2p the subtraction wraps to a huge number and the minimum keeps s. With p = 17, s =
  // 20 stays 20, while s = 40 gives 6.
  return _mm512_min_epu64(s, _mm512_sub_epi64(s, p2));
}

struct Prime8 {
  __m512i p, p2;
  QB_AVX512 explicit Prime8(uint64_t prime)
      : p(_mm512_set1_epi64(static_cast<long long>(prime))),
        p2(_mm512_set1_epi64(static_cast<long long>(2 * prime))) {}
  QB_AVX512 __m512i MulShoup(__m512i x, __m512i w, __m512i ws) const {
    const __m512i q = High64(x, ws);
    // The 64-bit low product _mm512_mullo_epi64 belongs to AVX512DQ, so Low64 and the stored high
    // half of p are not needed at this width.
    return _mm512_sub_epi64(_mm512_mullo_epi64(x, w), _mm512_mullo_epi64(q, p));
  }
};

QB_AVX512 void ForwardRunAvx512(uint64_t* a, uint64_t* b, const uint64_t* w, const uint64_t* ws,
                                std::size_t count, uint64_t p) {
  const Prime8 pr(p);
  std::size_t j = 0;
  for (; j + 8 <= count; j += 8) {
    const __m512i x = _mm512_loadu_si512(a + j), y = _mm512_loadu_si512(b + j);
    _mm512_storeu_si512(a + j, Reduce2(_mm512_add_epi64(x, y), pr.p2));
    const __m512i d = _mm512_add_epi64(_mm512_sub_epi64(x, y), pr.p2);
    _mm512_storeu_si512(b + j,
                        pr.MulShoup(d, _mm512_loadu_si512(w + j), _mm512_loadu_si512(ws + j)));
  }
  ForwardPlain(a, b, w, ws, j, count, p);
}

QB_AVX512 void InverseRunAvx512(uint64_t* a, uint64_t* b, const uint64_t* w, const uint64_t* ws,
                                std::size_t count, uint64_t p) {
  const Prime8 pr(p);
  // _mm512_set_epi64 lists the highest lane first, so lane 0 receives index 7 and the permutation
  // reverses all eight lanes.
  const __m512i reverse = _mm512_set_epi64(0, 1, 2, 3, 4, 5, 6, 7);
  std::size_t j = 0;
  for (; j + 8 <= count; j += 8) {
    // The twiddles of j .. j + 7 stand at w[-j - 7] .. w[-j], reversed.
    const auto back = -static_cast<std::ptrdiff_t>(j) - 7;
    const __m512i wr = _mm512_permutexvar_epi64(reverse, _mm512_loadu_si512(w + back));
    const __m512i wsr = _mm512_permutexvar_epi64(reverse, _mm512_loadu_si512(ws + back));
    const __m512i x = _mm512_loadu_si512(a + j);
    const __m512i t = pr.MulShoup(_mm512_loadu_si512(b + j), wr, wsr);
    _mm512_storeu_si512(a + j, Reduce2(_mm512_add_epi64(_mm512_sub_epi64(x, t), pr.p2), pr.p2));
    _mm512_storeu_si512(b + j, Reduce2(_mm512_add_epi64(x, t), pr.p2));
  }
  InversePlain(a, b, w, ws, j, count, p);
}

#if !defined(__clang__)
#pragma GCC diagnostic pop
#endif

// Both features are tested because the AVX-512 functions are compiled for both; running them
// without either could raise an illegal instruction.
bool HaveAvx512() {
  return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512dq");
}

}  // namespace

// The CPU is asked before a vector function is handed out, and a request that cannot be met falls
// to the next set: kBest without AVX-512 gives AVX2, and without AVX2 the plain loops. The two
// fused entries are null on AVX-512, so a caller has to test them before use.
Butterflies Butterflies::For(KernelSet set) {
  // On AVX-512 the levels run one by one on eight lanes (no fused pair of
  // levels), the smallest three on AVX2.
  if (set == KernelSet::kBest && HaveAvx512())
    return {ForwardRunAvx512, InverseRunAvx512, nullptr, nullptr, ForwardSmallAvx2,
            InverseSmallAvx2};
  if (set != KernelSet::kPlain && __builtin_cpu_supports("avx2"))
    return {ForwardRunAvx2,  InverseRunAvx2,   Forward4RunAvx2,
            Inverse4RunAvx2, ForwardSmallAvx2, InverseSmallAvx2};
  return {ForwardRunPlain, InverseRunPlain, Forward4RunPlain, Inverse4RunPlain};
}

// Names the set that For would pick for the same request, so kBest on a machine with AVX2 alone
// yields kAvx2. The conditions repeat those in For and have to change together with them.
KernelSet Butterflies::Effective(KernelSet set) {
  if (set == KernelSet::kBest && HaveAvx512()) return KernelSet::kBest;
  if (set != KernelSet::kPlain && __builtin_cpu_supports("avx2")) return KernelSet::kAvx2;
  return KernelSet::kPlain;
}

}  // namespace quelbrim::limbs
