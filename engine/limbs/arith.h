// Inside the limb library: limb arithmetic for one radix as a small policy
// class (BinArith for R = 2^64, GenArith for R = B^k < 2^64), the linear
// kernels written once over that policy, the scratch buffers and the
// unwinding of a refused block or a stop to the entry point.
#pragma once

#include <cstring>
#include <utility>

#include "engine/limbs/limbs.h"

namespace quelbrim::limbs {

using u128 = unsigned __int128;

// Thrown by a refused scratch block or a stop; caught at every entry point
// of the library and returned there as a Status.
struct Abandon {
  Status status;
};

inline void Poll(Context& ctx) {
  if (ctx.Stopped()) throw Abandon{Status::kInterrupted};
}

// Runs body() and turns an Abandon into its status.
template <class F>
Status Guarded(F&& body) {
  try {
    body();
    return Status::kOk;
  } catch (const Abandon& a) {
    return a.status;
  }
}

// A scratch array of limbs counted by a Context; zero-initialised only on
// request.
class Buf {
 public:
  Buf(Context& ctx, std::size_t n, bool zero = false) : ctx_(&ctx), n_(n) {
    p_ = ctx.Take(n);
    if (p_ == nullptr) throw Abandon{Status::kNoMemory};
    if (zero && n > 0) std::memset(p_, 0, n * sizeof(Limb));
  }
  Buf(Buf&& o) noexcept : ctx_(o.ctx_), p_(std::exchange(o.p_, nullptr)), n_(o.n_) {}
  Buf& operator=(Buf&& o) noexcept {
    std::swap(ctx_, o.ctx_);
    std::swap(p_, o.p_);
    std::swap(n_, o.n_);
    return *this;
  }
  Buf(const Buf&) = delete;
  Buf& operator=(const Buf&) = delete;
  ~Buf() {
    if (p_ != nullptr) ctx_->Give(p_, n_);
  }
  Limb* get() const { return p_; }
  Limb& operator[](std::size_t i) const { return p_[i]; }
  std::size_t size() const { return n_; }

 private:
  Context* ctx_;
  Limb* p_;
  std::size_t n_;
};

// Division of the double limb n1:n0 by a normalised d (top bit set) with
// its reciprocal inv = floor((2^128 - 1) / d) - 2^64; needs n1 < d
// (Moller and Granlund, "Improved division by invariant integers").
inline Limb DivPreinv(Limb n1, Limb n0, Limb d, Limb inv, Limb& rem) {
  u128 p = static_cast<u128>(inv) * n1;
  p += (static_cast<u128>(n1) << 64) | n0;
  Limb q1 = static_cast<Limb>(p >> 64) + 1;
  Limb q0 = static_cast<Limb>(p);
  Limb r = n0 - q1 * d;
  // The first adjustment is taken about as often as not: a mask, not a
  // branch the processor would mispredict. The second is rare.
  const Limb back = 0 - static_cast<Limb>(r > q0);
  q1 += back;
  r += d & back;
  if (__builtin_expect(r >= d, 0)) {
    ++q1;
    r -= d;
  }
  rem = r;
  return q1;
}

inline Limb Reciprocal(Limb d_normalised) {
  return static_cast<Limb>(~static_cast<u128>(0) / d_normalised);
}

// A single-limb divisor prepared for repeated division.
struct Divisor {
  Limb d = 1;
  Limb dn = 0;  // d << shift
  Limb inv = 0;
  int shift = 0;
  explicit Divisor(Limb value) : d(value) {
    shift = __builtin_clzll(value);
    dn = value << shift;
    inv = Reciprocal(dn);
  }
  // The radix R, whose reciprocal the Radix holds already.
  explicit Divisor(const Radix& rx) : d(rx.r), dn(rx.r << rx.shift), inv(rx.inv), shift(rx.shift) {}
  // (hi * 2^64 + lo) div d, with hi < d; rem receives the remainder.
  Limb Div(Limb hi, Limb lo, Limb& rem) const {
    Limb n1 = shift ? (hi << shift) | (lo >> (64 - shift)) : hi;
    Limb n0 = lo << shift;
    Limb q = DivPreinv(n1, n0, dn, inv, rem);
    rem >>= shift;
    return q;
  }
  Limb Div(u128 x, Limb& rem) const {
    return Div(static_cast<Limb>(x >> 64), static_cast<Limb>(x), rem);
  }
};

// Limb arithmetic in radix 2^64.
struct BinArith {
  static constexpr bool kBinary = true;
  Limb Max() const { return ~Limb{0}; }
  // a + b + c (c is 0 or 1); c receives the carry.
  Limb AddC(Limb a, Limb b, Limb& c) const {
    u128 s = static_cast<u128>(a) + b + c;
    c = static_cast<Limb>(s >> 64);
    return static_cast<Limb>(s);
  }
  // a - b - c; c receives the borrow.
  Limb SubB(Limb a, Limb b, Limb& c) const {
    u128 d = static_cast<u128>(a) - b - c;
    c = static_cast<Limb>(d >> 127);
    return static_cast<Limb>(d);
  }
  // x = hi * 2^64 + lo with hi < R: quotient and remainder by R.
  Limb Split(u128 x, Limb& q) const {
    q = static_cast<Limb>(x >> 64);
    return static_cast<Limb>(x);
  }
  // t = t2 * 2^128 + t1 * 2^64 + t0 (t2 < R): returns t mod R, carry = t div R.
  Limb Split3(Limb t2, u128 t10, u128& carry) const {
    carry = (static_cast<u128>(t2) << 64) | static_cast<Limb>(t10 >> 64);
    return static_cast<Limb>(t10);
  }
  // hi * R + lo as a 128-bit value.
  u128 Wide(Limb hi, Limb lo) const { return (static_cast<u128>(hi) << 64) | lo; }
};

// Limb arithmetic in a radix R = B^k < 2^64.
struct GenArith {
  static constexpr bool kBinary = false;
  Limb r;
  Divisor div;
  explicit GenArith(const Radix& rx) : r(rx.r), div(rx) {}
  Limb Max() const { return r - 1; }
  Limb AddC(Limb a, Limb b, Limb& c) const {
    Limb s = a + c;  // at most R, no wrap
    Limb t = s + b;
    Limb over = static_cast<Limb>(t < b) | static_cast<Limb>(t >= r);
    c = over;
    return t - (r & (0 - over));
  }
  Limb SubB(Limb a, Limb b, Limb& c) const {
    u128 d = static_cast<u128>(a) - b - c;
    c = static_cast<Limb>(d >> 127);
    return static_cast<Limb>(d) + (r & (0 - c));
  }
  Limb Split(u128 x, Limb& q) const {
    Limb rem;
    q = div.Div(x, rem);
    return rem;
  }
  Limb Split3(Limb t2, u128 t10, u128& carry) const {
    Limb r1, r0;
    Limb qh = div.Div(t2, static_cast<Limb>(t10 >> 64), r1);
    Limb ql = div.Div(r1, static_cast<Limb>(t10), r0);
    carry = (static_cast<u128>(qh) << 64) | ql;
    return r0;
  }
  u128 Wide(Limb hi, Limb lo) const { return static_cast<u128>(hi) * r + lo; }
};

// The roads of the radix-R kernels (linear.cc): the fastest the processor
// has, the portable code of the same method, or the plain loops below that
// every faster road is tested against.
enum class Road { kBest, kPortable, kPlain };
// r = a + b (n limbs each) in radix R and in radix 2^64; returns the carry.
Limb AddNGen(const GenArith& ar, Limb* r, const Limb* a, const Limb* b, std::size_t n,
             Road road = Road::kBest);
Limb AddNBin(Limb* r, const Limb* a, const Limb* b, std::size_t n, Road road = Road::kBest);
// r = a * m; returns the high limb. Factors m >= 2^32 take the plain loop.
Limb Mul1Gen(const GenArith& ar, Limb* r, const Limb* a, std::size_t n, Limb m,
             Road road = Road::kBest);

// The shortest share of Mul1 and Add on worker threads: a share takes some
// ten microseconds, which the hand-over of a job to the threads is small
// against (shorter shares were slower than one thread in a factorial loop).
inline constexpr std::size_t kLinearShareLimbs = 8192;

// Calls f(arith) with the policy of the radix.
template <class F>
decltype(auto) WithArith(const Radix& rx, F&& f) {
  if (rx.binary) return f(BinArith{});
  return f(GenArith(rx));
}

// ---- The linear kernels over a policy ----

template <class A>
Limb AddNT(const A& ar, Limb* r, const Limb* a, const Limb* b, std::size_t n) {
  if constexpr (!A::kBinary) {
    return AddNGen(ar, r, a, b, n);
  } else {
    return AddNBin(r, a, b, n);
  }
}

template <class A>
Limb SubNT(const A& ar, Limb* r, const Limb* a, const Limb* b, std::size_t n) {
  Limb c = 0;
  for (std::size_t i = 0; i < n; ++i) r[i] = ar.SubB(a[i], b[i], c);
  return c;
}

// r = a + c for a single limb c < R.
template <class A>
Limb Add1T(const A& ar, Limb* r, const Limb* a, std::size_t n, Limb c) {
  std::size_t i = 0;
  for (; i < n && c != 0; ++i) {
    Limb carry = 0;
    r[i] = ar.AddC(a[i], c, carry);
    c = carry;
  }
  if (r != a)
    for (; i < n; ++i) r[i] = a[i];
  return c;
}

template <class A>
Limb Sub1T(const A& ar, Limb* r, const Limb* a, std::size_t n, Limb c) {
  std::size_t i = 0;
  for (; i < n && c != 0; ++i) {
    Limb borrow = 0;
    r[i] = ar.SubB(a[i], c, borrow);
    c = borrow;
  }
  if (r != a)
    for (; i < n; ++i) r[i] = a[i];
  return c;
}

template <class A>
Limb AddT(const A& ar, Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) {
  Limb c = AddNT(ar, r, a, b, nb);
  return Add1T(ar, r + nb, a + nb, na - nb, c);
}

template <class A>
Limb SubT(const A& ar, Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb) {
  Limb c = SubNT(ar, r, a, b, nb);
  return Sub1T(ar, r + nb, a + nb, na - nb, c);
}

// In a radix R < 2^64 the division of each product by R does not depend on
// the running carry when the carry is added after it (lo + carry may pass R
// once, which AddC catches), so the divisions of successive limbs overlap
// and the loop's dependency chain is a single addition. Every carry stays
// below R: (a m + carry) div R <= R - 1 for a, m, carry < R.
// r = a * m, plus r's own limbs when `kAccumulate`; returns the high limb.
template <bool kAccumulate, class A>
Limb MulRowT(const A& ar, Limb* r, const Limb* a, std::size_t n, Limb m) {
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * m;
    if constexpr (kAccumulate) p += r[i];
    if constexpr (A::kBinary) {
      p += carry;
      r[i] = ar.Split(p, carry);
    } else {
      Limb hi, over = 0;
      r[i] = ar.AddC(ar.Split(p, hi), carry, over);
      carry = hi + over;
    }
  }
  return carry;
}

template <class A>
Limb Mul1T(const A& ar, Limb* r, const Limb* a, std::size_t n, Limb m) {
  if constexpr (!A::kBinary) {
    return Mul1Gen(ar, r, a, n, m);
  } else {
    return MulRowT<false>(ar, r, a, n, m);
  }
}

template <class A>
Limb AddMul1T(const A& ar, Limb* r, const Limb* a, std::size_t n, Limb m) {
  return MulRowT<true>(ar, r, a, n, m);
}

template <class A>
Limb SubMul1T(const A& ar, Limb* r, const Limb* a, std::size_t n, Limb m) {
  Limb carry = 0;
  for (std::size_t i = 0; i < n; ++i) {
    u128 p = static_cast<u128>(a[i]) * m;
    Limb hi, lo;
    if constexpr (A::kBinary) {
      lo = ar.Split(p + carry, hi);
    } else {
      Limb over = 0;
      lo = ar.AddC(ar.Split(p, hi), carry, over);
      hi += over;
    }
    Limb borrow = 0;
    r[i] = ar.SubB(r[i], lo, borrow);
    carry = hi + borrow;
  }
  return carry;
}

}  // namespace quelbrim::limbs

namespace quelbrim::limbs {

// ---- Entry points between the library's files (they throw Abandon) ----

// r (na + nb) = a * b, any lengths >= 1, r overlapping neither input.
void MulInto(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
             const Radix& rx, Context& ctx);
// r (len limbs) = a * b mod R^len by the basecase's columns, only those
// below len summed.
void MulLowInto(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                std::size_t len, const Radix& rx);
// r (na + nb limbs) = a * b from the columns at and above `first` only
// (first < na + nb - 1; r[0 .. first) zero): below the product by less
// than (min(na, nb) + 1) R^(first + 1).
void MulHighInto(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                 std::size_t first, const Radix& rx);
// The number-theoretic transform product; square when b is null.
void NttMul(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
            const Radix& rx, Context& ctx);
// A factor of a transform product read from its limbs, or made limb range
// by limb range as the transforms load it (from digit bytes, say), so that
// a long product needs no packed copy of its factors.
class LimbFeed {
 public:
  using Make = void (*)(const void* source, Limb* dst, std::size_t begin, std::size_t end);
  explicit LimbFeed(const Limb* limbs) : limbs_(limbs) {}
  LimbFeed(Make make, const void* source) : make_(make), source_(source) {}
  // The limbs begin .. end - 1: in the factor itself, or made in dst.
  const Limb* Get(Limb* dst, std::size_t begin, std::size_t end) const {
    if (limbs_ != nullptr) return limbs_ + begin;
    make_(source_, dst, begin, end);
    return dst;
  }

 private:
  const Limb* limbs_ = nullptr;
  Make make_ = nullptr;
  const void* source_ = nullptr;
};
// NttMul of two factors given by feeds (no square).
void NttMulFed(Limb* r, const LimbFeed& a, std::size_t na, const LimbFeed& b, std::size_t nb,
               const Radix& rx, Context& ctx);
std::size_t NttScratchLimbs(std::size_t na, std::size_t nb, bool square);
// The wrapped product: r (k limbs, and one more as scratch) = a * b mod
// (R^k - 1), for k = CyclicLength(...) and na, nb <= k; square when b is
// null. The value R^k - 1 may stand for 0.
void NttMulCyclic(Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                  std::size_t k, const Radix& rx, Context& ctx);
// The shortest length of a wrapped product of at least `at_least` limbs.
std::size_t CyclicLength(std::size_t at_least);
// The longest length of a wrapped product below `above` (above >= 4).
std::size_t CyclicBelow(std::size_t above);
std::size_t NttCyclicScratchLimbs(std::size_t k);
// Estimates in one unit of a transform product of len terms and of a
// wrapped product of length k (three transforms each).
uint64_t ProductCost(std::size_t len);
uint64_t CyclicCost(std::size_t k);

// Products by factors kept transformed (the powers of a base conversion,
// each a factor of many products): one twiddle table per prime serves
// every transform up to the length the keeper is made for, and each kept
// factor holds its three spectra at the length of the longest product it
// is kept for, so that a product transforms only its other operand.
class NttKeeper {
 public:
  // For products of at most `longest` terms.
  NttKeeper(std::size_t longest, Context& ctx);
  ~NttKeeper();
  NttKeeper(const NttKeeper&) = delete;
  NttKeeper& operator=(const NttKeeper&) = delete;

  // Keeps b (nb limbs) for products with factors of at most `other` limbs
  // (other + nb - 1 <= longest); returns the factor's number.
  std::size_t Keep(const Limb* b, std::size_t nb, std::size_t other);
  // r (na + nb limbs) = a * the kept factor `which`, na <= its `other`.
  void Mul(Limb* r, const Limb* a, std::size_t na, std::size_t which, const Radix& rx);
  // r (k limbs, and one more as scratch) = a * the kept factor `which`
  // modulo R^k - 1, k being the length it is kept at (other + nb - 1 a
  // transform length), na <= k.
  void MulWrapped(Limb* r, const Limb* a, std::size_t na, std::size_t which, const Radix& rx);

  // What the keeper holds beside its factors, what Keep adds for one
  // factor, and the scratch of one Mul, in limbs.
  static std::size_t TableLimbs(std::size_t longest);
  static std::size_t KeptLimbs(std::size_t nb, std::size_t other);
  static std::size_t MulScratchLimbs(std::size_t nb, std::size_t other);
  // Whether products of this shape are cheaper with b kept than as
  // products of their own (the kept spectra cannot wrap).
  static bool Pays(std::size_t nb, std::size_t other);

 private:
  struct Impl;
  void Product(Limb* r, const Limb* a, std::size_t na, std::size_t which, const Radix& rx,
               bool wrapped);
  // f[i] := the terms of a (na limbs) times the kept factor `which`
  // modulo prime i, cyclic over the factor's transform length.
  void Spectra(Limb* const f[3], const Limb* a, std::size_t na, std::size_t which);
  Impl* impl_;
};
// q (na - nb + 1) and r (nb) for na >= nb >= 1, b[nb - 1] != 0.
void DivRemInto(Limb* q, Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                const Radix& rx, Context& ctx);

}  // namespace quelbrim::limbs
