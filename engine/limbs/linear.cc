// The linear kernels of a radix R = B^k < 2^64 on their fast roads (a sum
// of two arrays, a product by a factor below 2^32), and the sums and short
// products of long arrays in shares for worker threads.
//
// The sum: a limb a - R + 2^64 (no wrap, a < R) plus b plus the carry wraps
// exactly when a + b + carry >= R, so the carries of radix R ride the
// processor's own carry flag from limb to limb, as they do in radix 2^64; a
// limb that does not wrap then takes R back.
//
// The product by m < 2^32: q = floor(a f / 2^(64+s)) with f = floor(m
// 2^(64+s) / R) is floor(a m / R) or one less (a f / 2^(64+s) lies below
// a m / R by less than a / 2^(64+s), far below one), so a m - q R is below
// R (1 + 2^-28) and is known from the low words alone. With the carry in
// (at most m) it stays below 2 R; one comparison settles both the quotient
// and the carry out, and no division is left in the loop.
#include <algorithm>
#include <array>
#include <cstring>

#include "engine/limbs/arith.h"
#include "engine/limbs/workers.h"

namespace quelbrim::limbs {
namespace {

constexpr Limb kShortFactorLimit = Limb{1} << 32;

#if defined(__x86_64__) && defined(__GNUC__)
constexpr bool kMachineRoads = true;

bool HasBmi2() {
  static const bool has = __builtin_cpu_supports("bmi2");
  return has;
}

// One limb of the sum: x := a - R + 2^64 (lea leaves the carry flag alone),
// x += b + carry, and R added back where the flag says it did not wrap. Four
// limbs a step; dec keeps the carry flag for the next step. With R = 2^64
// (radix 0) this is the plain add with carry.
#define QB_ADD_LIMB(off)                     \
  "movq " #off "(%[a]), %[x]\n\t"            \
  "leaq (%[x],%[minus_r]), %[x]\n\t"         \
  "movl $0, %k[back]\n\t"                    \
  "adcq " #off "(%[b]), %[x]\n\t"            \
  "cmovncq %[radix], %[back]\n\t"            \
  "leaq (%[x],%[back]), %[x]\n\t"            \
  "movq %[x], " #off "(%[r])\n\t"

Limb AddFours(Limb* r, const Limb* a, const Limb* b, std::size_t fours, Limb radix) {
  const Limb minus_r = 0 - radix;
  Limb x = 0;
  Limb back = 0;
  unsigned char carry = 0;
  asm volatile(
      "clc\n\t"
      "1:\n\t" QB_ADD_LIMB(0) QB_ADD_LIMB(8) QB_ADD_LIMB(16) QB_ADD_LIMB(24)
      "leaq 32(%[a]), %[a]\n\t"
      "leaq 32(%[b]), %[b]\n\t"
      "leaq 32(%[r]), %[r]\n\t"
      "decq %[n]\n\t"
      "jnz 1b\n\t"
      "setc %[carry]\n\t"
      : [a] "+r"(a), [b] "+r"(b), [r] "+r"(r), [n] "+r"(fours), [x] "=&r"(x),
        [back] "=&r"(back), [carry] "=r"(carry)
      : [minus_r] "r"(minus_r), [radix] "r"(radix)
      : "cc", "memory");
  return carry;
}
#undef QB_ADD_LIMB

// One limb of the product: rdx := a m - q R + carry, where q = the high
// word of a f shifted by s; then the comparison with R takes R off and
// counts q up (sbb $-1 adds one when there is no borrow), and q becomes the
// carry of the next limb.
#define QB_MUL_LIMB(off)                     \
  "movq " #off "(%[a]), %%rdx\n\t"           \
  "mulxq %[f], %[lo], %[q]\n\t"              \
  "imulq %[m], %%rdx\n\t"                    \
  "shrxq %[s], %[q], %[q]\n\t"               \
  "movq %[q], %[t]\n\t"                      \
  "imulq %[radix], %[t]\n\t"                 \
  "subq %[t], %%rdx\n\t"                     \
  "addq %[c], %%rdx\n\t"                     \
  "leaq (%%rdx,%[minus_r]), %[t]\n\t"        \
  "cmpq %[radix], %%rdx\n\t"                 \
  "cmovaeq %[t], %%rdx\n\t"                  \
  "sbbq $-1, %[q]\n\t"                       \
  "movq %%rdx, " #off "(%[r])\n\t"           \
  "movq %[q], %[c]\n\t"

Limb MulFours(Limb* r, const Limb* a, std::size_t fours, Limb m, Limb f, Limb s, Limb radix) {
  const Limb minus_r = 0 - radix;
  Limb c = 0;
  Limb lo = 0;
  Limb q = 0;
  Limb t = 0;
  asm volatile(
      "1:\n\t" QB_MUL_LIMB(0) QB_MUL_LIMB(8) QB_MUL_LIMB(16) QB_MUL_LIMB(24)
      "leaq 32(%[a]), %[a]\n\t"
      "leaq 32(%[r]), %[r]\n\t"
      "decq %[n]\n\t"
      "jnz 1b\n\t"
      : [a] "+r"(a), [r] "+r"(r), [n] "+r"(fours), [c] "+r"(c), [lo] "=&r"(lo), [q] "=&r"(q),
        [t] "=&r"(t)
      : [minus_r] "r"(minus_r), [radix] "r"(radix), [f] "r"(f), [m] "r"(m), [s] "r"(s)
      : "cc", "memory", "rdx");
  return c;
}
#undef QB_MUL_LIMB
#else
constexpr bool kMachineRoads = false;
bool HasBmi2() { return false; }
Limb AddFours(Limb*, const Limb*, const Limb*, std::size_t, Limb) { return 0; }
Limb MulFours(Limb*, const Limb*, std::size_t, Limb, Limb, Limb, Limb) { return 0; }
#endif

// The product by m < 2^32 in portable code, from a carry in; the same
// steps as MulFours.
Limb MulShortLoop(Limb* r, const Limb* a, std::size_t n, Limb m, Limb f, int s, Limb radix,
                  Limb carry) {
  for (std::size_t i = 0; i < n; ++i) {
    const Limb x = a[i];
    const Limb q = static_cast<Limb>((static_cast<u128>(x) * f) >> 64) >> s;
    const Limb w = x * m - q * radix + carry;
    const Limb over = static_cast<Limb>(w >= radix);
    r[i] = w - (radix & (0 - over));
    carry = q + over;
  }
  return carry;
}

Limb MulShort(const GenArith& ar, Limb* r, const Limb* a, std::size_t n, Limb m, Road road) {
  // m << s has one bit fewer than R, so f fits a word.
  const int s = m == 0 ? 0 : __builtin_clzll(m) - __builtin_clzll(ar.r) - 1;
  Limb rest = 0;
  const Limb f = ar.div.Div(m << s, 0, rest);
  std::size_t done = 0;
  Limb carry = 0;
  if (road == Road::kBest && kMachineRoads && n >= 4 && HasBmi2()) {
    done = n / 4 * 4;
    carry = MulFours(r, a, n / 4, m, f, static_cast<Limb>(s), ar.r);
  }
  return MulShortLoop(r + done, a + done, n - done, m, f, s, ar.r, carry);
}

// Shares of at least kLinearShareLimbs limbs (below two of them there is
// one share), a whole number of cache lines each, the last taking the rest:
// a number cut the same way from one call to the next leaves each share
// with the same thread.
constexpr std::size_t kMaxShares = 64;

struct LimbShares {
  LimbShares(std::size_t n, const Workers* workers)
      : limbs(n), parts(Parts(n, workers)), size(n / parts / 8 * 8) {}
  static std::size_t Parts(std::size_t n, const Workers* workers) {
    const std::size_t threads = workers == nullptr ? 1 : workers->Threads();
    return std::clamp<std::size_t>(std::min(threads, n / kLinearShareLimbs), 1, kMaxShares);
  }
  std::size_t From(std::size_t i) const { return i * size; }
  std::size_t Length(std::size_t i) const { return i + 1 == parts ? limbs - From(i) : size; }

  std::size_t limbs, parts, size;
};

// Each share's carry out (`outs`, below R) goes into the share above it;
// returns the carry out of the whole.
Limb RippleShares(Limb* r, const LimbShares& shares, const std::array<Limb, kMaxShares>& outs,
                  const Radix& rx) {
  Limb carry = outs[0];
  for (std::size_t i = 1; i < shares.parts; ++i) {
    Limb* share = r + shares.From(i);
    carry = outs[i] + Add1(share, share, shares.Length(i), carry, rx);
  }
  return carry;
}

}  // namespace

namespace {

// The sum on the carry flag for whole steps of four limbs (radix 0 stands
// for 2^64), and the loop of the policy for the rest.
template <class A>
Limb AddNOnRoad(const A& ar, Limb* r, const Limb* a, const Limb* b, std::size_t n, Limb radix,
                Road road) {
  std::size_t done = 0;
  Limb carry = 0;
  if (road == Road::kBest && kMachineRoads && n >= 4) {
    done = n / 4 * 4;
    carry = AddFours(r, a, b, n / 4, radix);
  }
  for (std::size_t i = done; i < n; ++i) r[i] = ar.AddC(a[i], b[i], carry);
  return carry;
}

}  // namespace

Limb AddNGen(const GenArith& ar, Limb* r, const Limb* a, const Limb* b, std::size_t n,
             Road road) {
  return AddNOnRoad(ar, r, a, b, n, ar.r, road);
}

Limb AddNBin(Limb* r, const Limb* a, const Limb* b, std::size_t n, Road road) {
  return AddNOnRoad(BinArith{}, r, a, b, n, 0, road);
}

Limb Mul1Gen(const GenArith& ar, Limb* r, const Limb* a, std::size_t n, Limb m, Road road) {
  if (road == Road::kPlain || m >= kShortFactorLimit) return MulRowT<false>(ar, r, a, n, m);
  return MulShort(ar, r, a, n, m, road);
}

Limb Mul1(Limb* r, const Limb* a, std::size_t n, Limb m, const Radix& rx, Workers* workers) {
  const LimbShares shares(n, workers);
  if (shares.parts == 1) return Mul1(r, a, n, m, rx);
  std::array<Limb, kMaxShares> outs{};
  workers->ForEach(shares.parts, [&](std::size_t i) {
    const std::size_t from = shares.From(i);
    outs[i] = Mul1(r + from, a + from, shares.Length(i), m, rx);
  });
  return RippleShares(r, shares, outs, rx);
}

Limb Add(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb, const Radix& rx,
         Workers* workers) {
  const LimbShares shares(na, workers);
  if (shares.parts == 1) return Add(r, a, na, b, nb, rx);
  std::array<Limb, kMaxShares> outs{};
  workers->ForEach(shares.parts, [&](std::size_t i) {
    const std::size_t from = shares.From(i);
    const std::size_t len = shares.Length(i);
    const std::size_t with_b = std::min(len, nb > from ? nb - from : 0);
    outs[i] = Add(r + from, a + from, len, with_b == 0 ? b : b + from, with_b, rx);
  });
  return RippleShares(r, shares, outs, rx);
}

void Copy(Limb* r, const Limb* a, std::size_t n, Workers* workers) {
  const LimbShares shares(n, workers);
  if (shares.parts == 1) {
    std::memcpy(r, a, n * sizeof(Limb));
    return;
  }
  workers->ForEach(shares.parts, [&](std::size_t i) {
    std::memcpy(r + shares.From(i), a + shares.From(i), shares.Length(i) * sizeof(Limb));
  });
}

}  // namespace quelbrim::limbs
