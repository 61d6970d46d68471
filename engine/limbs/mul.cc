// Multiplication of limb arrays: the quadratic basecase by columns,
// Karatsuba's method above it, cutting of unbalanced operands, and the
// number-theoretic transform (ntt.cc) for the largest sizes.
#include <algorithm>

#include "engine/limbs/arith.h"
#include "engine/limbs/thresholds.h"

namespace quelbrim::limbs {
namespace {

// The sum of a[i] bk[-i] for lo <= i < end in three words (t2 receives
// the top one), in two interleaved sums so that the additions' carry
// chains of successive products overlap.
inline u128 ColumnSum(const Limb* a, const Limb* bk, std::size_t lo, std::size_t end, Limb& t2) {
  u128 even = 0, odd = 0;
  Limb t2_even = 0, t2_odd = 0;
  std::size_t i = lo;
  for (; i + 1 < end; i += 2) {
    const u128 p = static_cast<u128>(a[i]) * bk[-static_cast<std::ptrdiff_t>(i)];
    const u128 p1 = static_cast<u128>(a[i + 1]) * bk[-static_cast<std::ptrdiff_t>(i + 1)];
    even += p;
    t2_even += even < p;
    odd += p1;
    t2_odd += odd < p1;
  }
  if (i < end) {
    const u128 p = static_cast<u128>(a[i]) * bk[-static_cast<std::ptrdiff_t>(i)];
    even += p;
    t2_even += even < p;
  }
  even += odd;
  t2 = t2_even + t2_odd + (even < odd);
  return even;
}

// Product scanning: every column of the product is summed in three words
// and reduced once, so a limb product costs one machine multiplication in
// any radix. Columns first <= k < end into r[k]; returns the carry out of
// the last one. Columns below `first` are left out, and so is their carry
// into it (below min(na, nb) + 1 units of R^(first + 1)).
template <class A>
u128 MulColumnsT(const A& ar, Limb* r, const Limb* a, std::size_t na, const Limb* b,
                 std::size_t nb, std::size_t first, std::size_t end) {
  u128 carry = 0;
  for (std::size_t k = first; k < end; ++k) {
    std::size_t lo = k >= nb ? k - nb + 1 : 0;
    std::size_t hi = std::min(k, na - 1);
    Limb t2 = 0;
    u128 acc = ColumnSum(a, b + k, lo, hi + 1, t2);
    acc += carry;
    t2 += acc < carry;
    r[k] = ar.Split3(t2, acc, carry);
  }
  return carry;
}

template <class A>
void MulBasecaseT(const A& ar, Limb* r, const Limb* a, std::size_t na, const Limb* b,
                  std::size_t nb) {
  r[na + nb - 1] = static_cast<Limb>(MulColumnsT(ar, r, a, na, b, nb, 0, na + nb - 1));
}

template <class A>
void SqrBasecaseT(const A& ar, Limb* r, const Limb* a, std::size_t n) {
  u128 carry = 0;
  for (std::size_t k = 0; k + 1 < 2 * n; ++k) {
    std::size_t lo = k >= n ? k - n + 1 : 0;
    u128 acc = 0;
    Limb t2 = 0;
    for (std::size_t i = lo; 2 * i < k; ++i) {
      u128 p = static_cast<u128>(a[i]) * a[k - i];
      acc += p;
      t2 += acc < p;
    }
    t2 = (t2 << 1) | static_cast<Limb>(acc >> 127);
    acc <<= 1;
    if ((k & 1) == 0) {
      u128 p = static_cast<u128>(a[k / 2]) * a[k / 2];
      acc += p;
      t2 += acc < p;
    }
    acc += carry;
    t2 += acc < carry;
    r[k] = ar.Split3(t2, acc, carry);
  }
  r[2 * n - 1] = static_cast<Limb>(carry);
}

// d (nx limbs) = |x - y| for nx >= ny; true when x < y.
template <class A>
bool AbsDiff(const A& ar, Limb* d, const Limb* x, std::size_t nx, const Limb* y, std::size_t ny) {
  if (CompareN(x, nx, y, ny) >= 0) {
    SubT(ar, d, x, nx, y, ny);
    return false;
  }
  SubNT(ar, d, y, x, ny);  // x < y < R^ny: the limbs of x above ny are zero
  std::fill(d + ny, d + nx, Limb{0});
  return true;
}

std::size_t KaratsubaScratch(std::size_t n) {
  std::size_t total = 0;
  while (n >= 2) {
    std::size_t h = (n + 1) / 2;
    total += 4 * h + 2;
    n = h;
  }
  return total + 8;
}

template <class A>
class Multiplier {
 public:
  Multiplier(const A& ar, const Radix& rx, Context& ctx)
      : ar_(ar), rx_(rx), ctx_(ctx), th_(ctx.ThresholdsOf(A::kBinary)) {}

  // r (na + nb) = a * b with na >= nb, below the transform threshold;
  // scratch as MulScratchLimbs(na, nb).
  void Mul(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb, Limb* scratch) {
    if (nb < th_.karatsuba_mul) {
      MulBasecaseT(ar_, r, a, na, b, nb);
    } else if (2 * nb <= na + 1) {
      Chunked(r, a, na, b, nb, scratch);
    } else {
      Karatsuba(r, a, na, b, nb, scratch);
    }
  }

  void Sqr(Limb* r, const Limb* a, std::size_t n, Limb* scratch) {
    if (n < th_.karatsuba_sqr) {
      SqrBasecaseT(ar_, r, a, n);
    } else {
      KaratsubaSqr(r, a, n, scratch);
    }
  }

  // Karatsuba at the top whatever the size (for tests and tuning).
  void ForceKaratsuba(Limb* r, const Limb* a, const Limb* b, std::size_t n, bool square,
                      Limb* scratch) {
    if (n < 2) {
      MulBasecaseT(ar_, r, a, n, b, n);
    } else if (square) {
      KaratsubaSqr(r, a, n, scratch);
    } else {
      Karatsuba(r, a, n, b, n, scratch);
    }
  }

 private:
  // a = a1 R^h + a0, b = b1 R^h + b0 with h = ceil(na / 2) < nb:
  // ab = a0b0 + (a0b0 + a1b1 - (a0 - a1)(b0 - b1)) R^h + a1b1 R^2h.
  void Karatsuba(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                 Limb* scratch) {
    std::size_t h = (na + 1) / 2;
    std::size_t ha = na - h, hb = nb - h;
    Limb* m = scratch;
    Limb* rest = scratch + 2 * h;
    bool neg = AbsDiff(ar_, r, a, h, a + h, ha);
    neg ^= AbsDiff(ar_, r + h, b, h, b + h, hb);
    Mul(m, r, h, r + h, h, rest);
    Mul(r, a, h, b, h, rest);
    if (ha >= hb)
      Mul(r + 2 * h, a + h, ha, b + h, hb, rest);
    else
      Mul(r + 2 * h, b + h, hb, a + h, ha, rest);
    Combine(r, na + nb, h, ha + hb, m, neg, rest);
  }

  void KaratsubaSqr(Limb* r, const Limb* a, std::size_t n, Limb* scratch) {
    std::size_t h = (n + 1) / 2;
    std::size_t ha = n - h;
    Limb* m = scratch;
    Limb* rest = scratch + 2 * h;
    AbsDiff(ar_, r, a, h, a + h, ha);
    Sqr(m, r, h, rest);
    Sqr(r, a, h, rest);
    Sqr(r + 2 * h, a + h, ha, rest);
    Combine(r, 2 * n, h, 2 * ha, m, false, rest);
  }

  // r holds lo (2h limbs) and hi (nhi limbs) side by side; adds
  // (lo + hi -+ m) R^h, where m (2h limbs) is subtracted unless neg.
  void Combine(Limb* r, std::size_t nr, std::size_t h, std::size_t nhi, const Limb* m, bool neg,
               Limb* t) {
    std::size_t nt = 2 * h + 1;
    t[2 * h] = AddT(ar_, t, r, 2 * h, r + 2 * h, nhi);
    if (neg)
      AddT(ar_, t, t, nt, m, 2 * h);
    else
      SubT(ar_, t, t, nt, m, 2 * h);
    std::size_t len = std::min(nt, nr - h);
    AddT(ar_, r + h, r + h, nr - h, t, len);
  }

  // na much longer than nb: pieces of a of nb limbs each.
  void Chunked(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
               Limb* scratch) {
    Limb* tmp = scratch;
    Limb* rest = scratch + 2 * nb;
    Mul(r, a, nb, b, nb, rest);
    for (std::size_t off = nb; off < na; off += nb) {
      std::size_t c = std::min(nb, na - off);
      Mul(tmp, b, nb, a + off, c, rest);
      Limb carry = AddNT(ar_, r + off, r + off, tmp, nb);
      std::copy(tmp + nb, tmp + nb + c, r + off + nb);
      Add1T(ar_, r + off + nb, r + off + nb, c, carry);
    }
  }

  const A& ar_;
  const Radix& rx_;
  Context& ctx_;
  const Thresholds& th_;
};

// Scratch of Multiplier::Mul for na >= nb.
std::size_t MulScratchLimbs(std::size_t na, std::size_t nb) {
  if (2 * nb <= na + 1) return 2 * nb + KaratsubaScratch(nb);
  return KaratsubaScratch(na);
}

// Transform products with na >= 3 nb: a is cut into pieces of 2 nb limbs,
// so that the transform length and its scratch follow the shorter operand.
template <class A>
void NttPieces(const A& ar, Limb* r, const Limb* a, std::size_t na, const Limb* b,
               std::size_t nb, const Radix& rx, Context& ctx) {
  std::size_t piece = 2 * nb;
  Buf tmp(ctx, piece + nb);
  NttMul(r, a, piece, b, nb, rx, ctx);
  for (std::size_t off = piece; off < na; off += piece) {
    std::size_t c = std::min(piece, na - off);
    MulInto(tmp.get(), a + off, c, b, nb, rx, ctx);
    Limb carry = AddNT(ar, r + off, r + off, tmp.get(), nb);
    std::copy(tmp.get() + nb, tmp.get() + nb + c, r + off + nb);
    Add1T(ar, r + off + nb, r + off + nb, c, carry);
  }
}

std::size_t NttPathScratchLimbs(std::size_t na, std::size_t nb, bool square) {
  if (na < 3 * nb) return NttScratchLimbs(na, nb, square);
  return NttScratchLimbs(2 * nb, nb, false) + 3 * nb + MulScratchLimbs(nb, nb);
}

}  // namespace

void MulInto(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
             const Radix& rx, Context& ctx) {
  if (na < nb) {
    std::swap(a, b);
    std::swap(na, nb);
  }
  bool square = a == b && na == nb;
  const Thresholds& th = ctx.ThresholdsOf(rx.binary);
  if (nb < (square ? th.karatsuba_sqr : th.karatsuba_mul)) {
    WithArith(rx, [&](const auto& ar) {
      if (nb == 1 && !square)
        r[na] = Mul1T(ar, r, a, na, b[0]);  // one pass, one product per limb
      else if (square)
        SqrBasecaseT(ar, r, a, na);
      else
        MulBasecaseT(ar, r, a, na, b, nb);
    });
    return;
  }
  if (nb >= (square ? th.ntt_sqr : th.ntt_mul)) {
    if (square || na < 3 * nb)
      NttMul(r, a, na, square ? nullptr : b, nb, rx, ctx);
    else
      WithArith(rx, [&](const auto& ar) { NttPieces(ar, r, a, na, b, nb, rx, ctx); });
    return;
  }
  Buf scratch(ctx, MulScratchLimbs(na, nb));
  WithArith(rx, [&](const auto& ar) {
    Multiplier m(ar, rx, ctx);
    if (square)
      m.Sqr(r, a, na, scratch.get());
    else
      m.Mul(r, a, na, b, nb, scratch.get());
  });
}

Status Mul(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
           const Radix& rx, Context& ctx) {
  return Guarded([&] { MulInto(r, a, na, b, nb, rx, ctx); });
}

Status Sqr(Limb* r, const Limb* a, std::size_t n, const Radix& rx, Context& ctx) {
  return Guarded([&] { MulInto(r, a, n, a, n, rx, ctx); });
}

namespace {

// Digit bytes as a feed of limbs: limb i holds the digits i u .. i u + u - 1
// (u digits a limb: every base whose digits fill whole limbs).
struct DigitFeed {
  const uint8_t* digits;
  std::size_t n;
  const Radix* rx;
  std::size_t per_limb;

  static void Make(const void* source, Limb* dst, std::size_t begin, std::size_t end) {
    const auto& f = *static_cast<const DigitFeed*>(source);
    const std::size_t d0 = begin * f.per_limb, d1 = std::min(f.n, end * f.per_limb);
    DigitsToLimbs(f.digits + d0, d1 - d0, dst, *f.rx);
  }
};

std::size_t DigitsPerLimb(const Radix& rx) {
  if (!rx.binary) return static_cast<std::size_t>(rx.digits);
  return 64 % rx.bits == 0 ? static_cast<std::size_t>(64 / rx.bits) : 0;
}

// Factors from this many limbs on are fed to the transform.
constexpr std::size_t kFedProductLimbs = std::size_t{1} << 17;

}  // namespace

bool FedProductFits(std::size_t na, std::size_t nb, const Radix& rx, const Context& ctx) {
  if (DigitsPerLimb(rx) == 0) return false;
  const std::size_t la = rx.LimbsFor(na), lb = rx.LimbsFor(nb);
  const std::size_t big = std::max(la, lb), small = std::min(la, lb);
  return small >= kFedProductLimbs && small >= ctx.ThresholdsOf(rx.binary).ntt_mul &&
         big < 3 * small;
}

Status MulDigits(Limb* r, const uint8_t* a, std::size_t na, const uint8_t* b, std::size_t nb,
                 const Radix& rx, Context& ctx) {
  const std::size_t u = DigitsPerLimb(rx);
  const DigitFeed da{a, na, &rx, u}, db{b, nb, &rx, u};
  const LimbFeed fa(&DigitFeed::Make, &da), fb(&DigitFeed::Make, &db);
  return Guarded([&] { NttMulFed(r, fa, rx.LimbsFor(na), fb, rx.LimbsFor(nb), rx, ctx); });
}

std::size_t MulScratchBytes(std::size_t na, std::size_t nb) {
  std::size_t big = std::max(na, nb), small = std::min(na, nb);
  std::size_t limbs = std::max(MulScratchLimbs(big, small),
                               NttPathScratchLimbs(big, small, false));
  return limbs * sizeof(Limb);
}

void MulBasecase(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                 const Radix& rx) {
  WithArith(rx, [&](const auto& ar) { MulBasecaseT(ar, r, a, na, b, nb); });
}

void MulLowInto(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                std::size_t len, const Radix& rx) {
  const std::size_t columns = std::min(len, na + nb - 1);
  WithArith(rx, [&](const auto& ar) {
    const auto carry = static_cast<Limb>(MulColumnsT(ar, r, a, na, b, nb, 0, columns));
    if (columns < len) r[columns] = carry;
  });
  if (na + nb < len) std::fill(r + na + nb, r + len, Limb{0});
}

void MulHighInto(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                 std::size_t first, const Radix& rx) {
  std::fill(r, r + first, Limb{0});
  WithArith(rx, [&](const auto& ar) {
    r[na + nb - 1] = static_cast<Limb>(MulColumnsT(ar, r, a, na, b, nb, first, na + nb - 1));
  });
}

void SqrBasecase(Limb* r, const Limb* a, std::size_t n, const Radix& rx) {
  WithArith(rx, [&](const auto& ar) { SqrBasecaseT(ar, r, a, n); });
}

Status MulWith(MulAlgorithm alg, Limb* r, const Limb* a, const Limb* b, std::size_t n,
               bool square, const Radix& rx, Context& ctx) {
  return Guarded([&] {
    switch (alg) {
      case MulAlgorithm::kBasecase:
        if (square)
          SqrBasecase(r, a, n, rx);
        else
          MulBasecase(r, a, n, b, n, rx);
        break;
      case MulAlgorithm::kKaratsuba: {
        Buf scratch(ctx, KaratsubaScratch(n));
        WithArith(rx, [&](const auto& ar) {
          Multiplier m(ar, rx, ctx);
          m.ForceKaratsuba(r, a, square ? a : b, n, square, scratch.get());
        });
        break;
      }
      case MulAlgorithm::kNtt:
        NttMul(r, a, n, square ? nullptr : b, n, rx, ctx);
        break;
    }
  });
}

}  // namespace quelbrim::limbs
