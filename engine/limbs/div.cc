// Division with remainder of limb arrays.
//
// The divisor is first normalised (multiplied by one limb so that its top
// limb is at least R/2). Small cases run Knuth's algorithm D. Large ones
// use a reciprocal of the divisor computed by Newton's iteration
// (Brent and Zimmermann, "Modern Computer Arithmetic", algorithm 3.5), with
// which each block of quotient limbs is estimated by one multiplication
// and corrected by a few subtractions. Blocks shorter than the divisor are
// estimated from its top limbs only, with a reciprocal of that length:
// a quotient about as long as the divisor goes in two blocks of half its
// length, whose reciprocal costs less than half of a whole one. The
// Newton step and the corrections take products modulo R^k - 1 where
// only the low limbs of a product are unknown.
#include <algorithm>
#include <optional>

#include "engine/limbs/arith.h"
#include "engine/limbs/thresholds.h"

namespace quelbrim::limbs {
namespace {

// The shortest quotient (limbs) that goes in blocks in a radix B^k.
constexpr std::size_t kFewestRadixBlockLimbs = 4;

// Knuth's algorithm D: u (nu limbs) is replaced by the remainder in its low
// nv limbs; q receives nu - nv limbs. Needs v normalised, nv >= 2, and the
// top nv limbs of u below v.
template <class A>
void SchoolDiv(const A& ar, Limb* q, Limb* u, std::size_t nu, const Limb* v, std::size_t nv,
               Context& ctx) {
  const Limb vtop = v[nv - 1], vnext = v[nv - 2];
  const Divisor dv(vtop);
  const u128 radix = static_cast<u128>(ar.Max()) + 1;
  for (std::size_t j = nu - nv; j-- > 0;) {
    if ((j & 63) == 0) Poll(ctx);
    Limb* uj = u + j;
    const Limb top = uj[nv], next = uj[nv - 1], next2 = uj[nv - 2];
    Limb qhat;
    u128 rhat;
    if (top >= vtop) {
      qhat = ar.Max();
      rhat = ar.Wide(top, next) - static_cast<u128>(qhat) * vtop;
    } else {
      Limb rem;
      qhat = dv.Div(ar.Wide(top, next), rem);
      rhat = rem;
    }
    while (rhat < radix &&
           static_cast<u128>(qhat) * vnext > ar.Wide(static_cast<Limb>(rhat), next2)) {
      --qhat;
      rhat += vtop;
    }
    Limb borrow = SubMul1T(ar, uj, v, nv, qhat);
    if (borrow > top) {
      --qhat;
      AddNT(ar, uj, uj, v, nv);
    }
    uj[nv] = 0;
    q[j] = qhat;
  }
}

class Divider {
 public:
  Divider(const Radix& rx, Context& ctx)
      : rx_(rx), ctx_(ctx), th_(ctx.ThresholdsOf(rx.binary)) {}

  // q (nu - nv limbs) and rem (nv limbs) of u by a normalised v, for u
  // below v * R^(nu - nv).
  void DivNorm(Limb* q, Limb* rem, const Limb* u, std::size_t nu, const Limb* v,
               std::size_t nv) {
    const std::size_t qn = nu - nv;
    if (qn == 0) {
      std::copy(u, u + nv, rem);
      return;
    }
    if (SchoolbookPays(qn, nv)) {
      Schoolbook(q, rem, u, nu, v, nv);
      return;
    }
    Blocks(q, rem, u, nu, v, nv, BlockLimbs(qn, nv));
  }

  // Knuth's algorithm D where the quotient or the divisor is short, the
  // blocks of a reciprocal otherwise: in radix 2^64 from div_newton limbs
  // of both. In a radix B^k every limb of D's row products is divided by R,
  // while the blocks' products sum columns and divide once per column, so
  // there D only pays for short divisors (below div_newton limbs; shorter
  // ones make blocks too small to pay for their reciprocal), quotients of a
  // few limbs, and small areas qn nv (below (2 div_newton)^2).
  bool SchoolbookPays(std::size_t qn, std::size_t nv) const {
    const std::size_t t = th_.div_newton;
    if (rx_.binary) return nv < t || qn < t;
    return nv < t || qn < std::min<std::size_t>(t, kFewestRadixBlockLimbs) || qn * nv < 4 * t * t;
  }

  // X (n + 1 limbs) with v X < R^2n <= v (X + 2), for a normalised v.
  void Reciprocal(Limb* x, const Limb* v, std::size_t n) {
    Poll(ctx_);
    if (n < th_.div_newton) {
      Buf u(ctx_, 2 * n + 1);
      std::fill(u.get(), u.get() + 2 * n, rx_.Max());
      u[2 * n] = 0;
      Buf rem(ctx_, n);
      Schoolbook(x, rem.get(), u.get(), 2 * n + 1, v, n);
      return;
    }
    const std::size_t l = (n - 1) / 2, h = n - l;
    Buf xh(ctx_, h + 1);
    Reciprocal(xh.get(), v + l, h);
    // T = R^(n+h) - v Xh, Xh lowered until T is positive.
    Buf t(ctx_, n + h + 1);
    if (!WrappedShortfall(t.get(), xh.get(), v, n, h)) Shortfall(t.get(), xh.get(), v, n, h);
    // U = floor(T / R^l) Xh; X = Xh R^l + floor(U / R^(2h - l)).
    std::size_t ntm = Normalized(t.get() + l, n + h - l);
    std::fill(x, x + n + 1, Limb{0});
    std::copy(xh.get(), xh.get() + h + 1, x + l);
    if (ntm == 0) return;
    Buf u(ctx_, ntm + h + 1);
    MulInto(u.get(), t.get() + l, ntm, xh.get(), h + 1, rx_, ctx_);
    const std::size_t nu = ntm + h + 1, cut = 2 * h - l;
    if (nu > cut) {
      std::size_t len = std::min(nu - cut, n + 1);
      Add(x, x, n + 1, u.get() + cut, Normalized(u.get() + cut, len), rx_);
    }
  }

 private:
  // R^n - t for 0 < t < R^n, in place.
  void Negate(Limb* t, std::size_t n) {
    const Limb max = rx_.Max();
    for (std::size_t i = 0; i < n; ++i) t[i] = max - t[i];
    Add1(t, t, n, 1, rx_);
  }

  // t (n + h + 1 limbs) := R^(n+h) - v Xh from the whole product, Xh
  // (h + 1 limbs) lowered while v Xh >= R^(n+h).
  void Shortfall(Limb* t, Limb* xh, const Limb* v, std::size_t n, std::size_t h) {
    MulInto(t, v, n, xh, h + 1, rx_, ctx_);
    while (t[n + h] != 0) {
      Sub1(xh, xh, h + 1, 1, rx_);
      Sub(t, t, n + h + 1, v, n, rx_);
    }
    Negate(t, n + h);
  }

  // The same from a wrapped product (modulo R^k - 1, or (R^k - 1) R^j
  // with k + j = n + 2): Xh is the reciprocal of the top h limbs of v, so
  // D = v Xh - R^(n+h) + 2 R^n lies in (0, 4 R^n), below the modulus,
  // and its residue is D itself. False (nothing changed) where the
  // wrapped product does not pay.
  bool WrappedShortfall(Limb* t, Limb* xh, const Limb* v, std::size_t n, std::size_t h) {
    if (!WrappedStepPays(n, h)) return false;
    const Wrap w = WrapFor(h + 1, n);
    const std::size_t k = w.k;
    Buf d(ctx_, k + w.j + 1, true);
    WrappedProduct(d.get(), k, xh, h + 1, v, n);
    // D modulo R^k - 1: R^(n+h) off, 2 R^n on.
    const std::size_t top = (n + h) % k, low = n % k;
    if (Sub1(d.get() + top, d.get() + top, k - top, 1, rx_) != 0) Sub1(d.get(), d.get(), k, 1, rx_);
    Limb c = Add1(d.get() + low, d.get() + low, k - low, 2, rx_);
    while (c != 0) c = Add1(d.get(), d.get(), k, c, rx_);
    if (w.j > 0) {
      // D modulo R^j is v Xh modulo R^j (j <= n).
      Buf z(ctx_, w.j);
      LowProduct(z.get(), w.j, xh, h + 1, v, n);
      Lift(d.get(), w, z.get());
    }
    if (Normalized(d.get(), k + w.j) > n + 1) return false;
    std::fill(t, t + n + h + 1, Limb{0});
    Limb* dd = d.get();
    if (dd[n] < 2) {
      // v Xh < R^(n+h): T = 2 R^n - D.
      t[n] = 2;
      Sub(t, t, n + 1, dd, n + 1, rx_);
      return true;
    }
    // v Xh >= R^(n+h): lower Xh until the difference turns negative.
    dd[n] -= 2;
    for (;;) {
      Sub1(xh, xh, h + 1, 1, rx_);
      if (CompareN(dd, n + 1, v, n) < 0) break;
      Sub(dd, dd, n + 1, v, n, rx_);
    }
    std::copy(v, v + n, t);
    const std::size_t nd = Normalized(dd, n + 1);
    if (nd > 0) Sub(t, t, n, dd, nd, rx_);
    return true;
  }

  void Schoolbook(Limb* q, Limb* rem, const Limb* u, std::size_t nu, const Limb* v,
                  std::size_t nv) {
    Buf w(ctx_, nu);
    std::copy(u, u + nu, w.get());
    WithArith(rx_, [&](const auto& ar) { SchoolDiv(ar, q, w.get(), nu, v, nv, ctx_); });
    std::copy(w.get(), w.get() + nv, rem);
  }

  // The quotient limbs per block (at most nv). Where the transform
  // multiplies, the count of blocks whose estimated cost is least, from
  // the fewest that can do (one reciprocal of more limbs against one
  // correction more); below, quotients about as long as the divisor or
  // shorter (but for the shortest ones) go in two blocks, so that the
  // reciprocal is of half the length, and longer ones in blocks of at most
  // nv limbs, one more than their count needs up to 2 nv.
  std::size_t BlockLimbs(std::size_t qn, std::size_t nv) const {
    const std::size_t fewest = (qn + nv - 1) / nv;
    std::size_t blocks;
    if (nv >= th_.ntt_mul) {
      blocks = fewest;
      for (std::size_t more = fewest + 1; more <= fewest + 2; ++more)
        if (BlocksCost(qn, nv, more) < BlocksCost(qn, nv, blocks)) blocks = more;
    } else if (qn < nv) {
      blocks = 2 * qn > nv ? 2 : 1;
    } else {
      blocks = fewest + (qn <= 2 * nv ? 1 : 0);
    }
    return (qn + blocks - 1) / blocks;
  }

  // The products of Blocks in that many blocks, in the transform's units.
  uint64_t BlocksCost(std::size_t qn, std::size_t nv, std::size_t blocks) const {
    const std::size_t b = (qn + blocks - 1) / blocks, t = std::min(b + 1, nv);
    uint64_t fixes = uint64_t{blocks} * ProductCost(b + nv);
    if (WrappedPays(b + 1, nv)) {
      // Kept, v's transform is a third of the product, made once.
      const Wrap w = WrapFor(b + 1, nv);
      const uint64_t once = blocks > 1 ? CyclicCost(w.k) / 3 : 0;
      fixes = once + blocks * (w.Cost() - once);
    }
    return ReciprocalCost(t) + blocks * ProductCost(2 * t + 1) + fixes;
  }

  // The products of Reciprocal for n limbs, in the same units.
  uint64_t ReciprocalCost(std::size_t n) const {
    uint64_t cost = 0;
    for (; n >= th_.div_newton; n -= (n - 1) / 2) {
      const std::size_t h = n - (n - 1) / 2;
      const uint64_t step = WrappedStepPays(n, h) ? WrapFor(h + 1, n).Cost() : ProductCost(n + h);
      cost += step + ProductCost(2 * h + 1);
    }
    return cost;
  }

  // Whether the Newton step for n limbs from h takes v Xh modulo R^k - 1
  // (WrappedShortfall) rather than whole.
  bool WrappedStepPays(std::size_t n, std::size_t h) const {
    const Wrap w = WrapFor(h + 1, n);
    return n >= th_.ntt_mul && h + 3 <= w.k && w.Cost() < ProductCost(n + h);
  }

  // Blocks of at most b <= nv quotient limbs from the top, each estimated
  // from the top limbs of the partial remainder and the reciprocal of the
  // top t limbs of v (t = b + 1, or all of v), then made exact against the
  // whole of v. The estimate of a block of c limbs is the quotient of the
  // top t + c limbs of its dividend by the top t of v, which is at most
  // one above the block's own, and that rarely (never when t = nv); moved
  // up by b - c limbs, it is one reciprocal product of the same shape for
  // every block. Where that product leaves out its low columns (see
  // Estimate) the estimate may also come out one below.
  void Blocks(Limb* q, Limb* rem, const Limb* u, std::size_t nu, const Limb* v, std::size_t nv,
              std::size_t b) {
    const std::size_t qn = nu - nv, t = std::min(b + 1, nv), s = nv - t;
    Buf x(ctx_, t + 1);
    Reciprocal(x.get(), v + s, t);
    Buf a2(ctx_, nv + b);
    Buf top(ctx_, 2 * t);
    Buf est(ctx_, 2 * t + 2);
    Buf cur(ctx_, nv);
    std::copy(u + qn, u + nu, cur.get());
    // Every block's correction multiplies by v: transformed once.
    std::optional<NttKeeper> kept;
    if (qn > b && WrappedPays(b + 1, nv)) Keep(kept, WrapFor(b + 1, nv).k, v, nv);
    std::size_t pos = qn;
    std::size_t c = qn % b == 0 ? b : qn % b;
    while (pos > 0) {
      Poll(ctx_);
      pos -= c;
      // A2 = cur R^c + u[pos .. pos + c), below v R^c.
      std::copy(u + pos, u + pos + c, a2.get());
      std::copy(cur.get(), cur.get() + nv, a2.get() + c);
      // top = floor(A2 / R^s) R^(b-c), 2 t limbs (a zero limb on top when
      // s > 0): below vt R^t, as the reciprocal's estimate needs.
      std::fill(top.get(), top.get() + (b - c), Limb{0});
      std::copy(a2.get() + s, a2.get() + nv + c, top.get() + (b - c));
      std::fill(top.get() + b + t, top.get() + 2 * t, Limb{0});
      // Q ~ floor(floor(top / R^(t-1)) X / R^(t+1)), below 2 R^b, moved
      // down by b - c limbs.
      Estimate(est.get(), top.get() + t - 1, x.get(), t, LowFixPays(b + 1, nv));
      Limb* qt = est.get() + t + 1 + (b - c);  // c + 1 limbs
      // v is kept at the wrapped length of a whole block: a shorter first
      // block wraps at a length of its own.
      Fix(qt, c + 1, cur.get(), a2.get(), nv + c, v, nv, kept && c == b ? &*kept : nullptr);
      std::copy(qt, qt + c, q + pos);
      c = b;
    }
    std::copy(cur.get(), cur.get() + nv, rem);
  }

  // est (2 t + 2 limbs) := a x for a and x of t + 1 limbs, of which the
  // blocks read the limbs from t + 1 up. Where the corrections take the low
  // limbs alone (and so mend an estimate from either side), the columns
  // below t - 1 are left out: their carry moves limb t + 1 by one at most.
  void Estimate(Limb* est, const Limb* a, const Limb* x, std::size_t t, bool high_only) {
    if (high_only)
      MulHighInto(est, a, t + 1, x, t + 1, t - 1, rx_);
    else
      MulInto(est, a, t + 1, x, t + 1, rx_, ctx_);
  }

  // Given an estimate qt (nq limbs) within a few units of u div v: makes it
  // exact and puts u mod v into rem (nv limbs).
  // kept := v transformed at the wrapped length k (folded when longer).
  void Keep(std::optional<NttKeeper>& kept, std::size_t k, const Limb* v, std::size_t nv) {
    kept.emplace(k, ctx_);
    if (nv <= k) {
      kept->Keep(v, nv, k - nv + 1);
      return;
    }
    Buf vf(ctx_, k, true);
    Fold(vf.get(), k, v, nv);
    kept->Keep(vf.get(), k, 1);
  }

  // With `kept`, v is kept transformed there at the wrapped length.
  void Fix(Limb* qt, std::size_t nq, Limb* rem, const Limb* u, std::size_t nu, const Limb* v,
           std::size_t nv, NttKeeper* kept = nullptr) {
    if (WrappedPays(nq, nv) && FixWrapped(qt, nq, rem, u, nu, v, nv, kept)) return;
    if (LowFixPays(nq, nv)) {
      FixLow(qt, nq, rem, u, v, nv);
      return;
    }
    const std::size_t np = nq + nv;
    Buf p(ctx_, std::max(np, nu) + 1, true);
    std::size_t nqn = Normalized(qt, nq);
    if (nqn > 0) MulInto(p.get(), qt, nqn, v, nv, rx_, ctx_);
    const std::size_t width = std::max(np, nu);
    Buf uu(ctx_, width, true);
    std::copy(u, u + nu, uu.get());
    while (Compare(p.get(), uu.get(), width) > 0) {
      Sub1(qt, qt, nq, 1, rx_);
      Sub(p.get(), p.get(), width, v, nv, rx_);
    }
    Sub(uu.get(), uu.get(), width, p.get(), width, rx_);
    while (CompareN(uu.get(), width, v, nv) >= 0) {
      Sub(uu.get(), uu.get(), width, v, nv, rx_);
      Add1(qt, qt, nq, 1, rx_);
    }
    std::copy(uu.get(), uu.get() + nv, rem);
  }

  // In a radix B^k below the transform's sizes, where the basecase's
  // columns are cheaper than the whole product by Karatsuba.
  bool LowFixPays(std::size_t nq, std::size_t nv) const {
    return !rx_.binary && nv < th_.ntt_mul && std::min(nq, nv) < 2 * th_.karatsuba_mul;
  }

  // Fix from the low nv + 1 limbs alone: the remainder u - qt v lies
  // within a few v of [0, v), far inside (-R^(nv+1) / 2, R^(nv+1) / 2),
  // so its residue modulo R^(nv+1) tells it, a top limb of R / 2 or more
  // saying negative; the product's columns above nv are never summed.
  void FixLow(Limb* qt, std::size_t nq, Limb* rem, const Limb* u, const Limb* v,
              std::size_t nv) {
    const std::size_t w = nv + 1;
    const Limb half = rx_.Max() / 2 + 1;
    Buf p(ctx_, w);
    Buf d(ctx_, w);
    const std::size_t nqn = Normalized(qt, nq);
    if (nqn > 0)
      MulLowInto(p.get(), qt, nqn, v, nv, w, rx_);
    else
      std::fill(p.get(), p.get() + w, Limb{0});
    SubN(d.get(), u, p.get(), w, rx_);  // modulo R^w
    while (d[nv] >= half) {
      Sub1(qt, qt, nq, 1, rx_);
      Add(d.get(), d.get(), w, v, nv, rx_);
    }
    while (CompareN(d.get(), w, v, nv) >= 0) {
      Sub(d.get(), d.get(), w, v, nv, rx_);
      Add1(qt, qt, nq, 1, rx_);
    }
    std::copy(d.get(), d.get() + nv, rem);
  }

  // The remainder u - qt v is below a few v in size: its low limbs decide
  // it, and a product modulo R^k - 1 (k a little above nv) gives them at
  // about half the cost of the whole product.
  bool WrappedPays(std::size_t nq, std::size_t nv) const {
    const Wrap w = WrapFor(nq, nv);
    if (nv < th_.ntt_mul || nq + 2 > w.k) return false;
    return w.Cost() < ProductCost(nq + nv - 1);
  }

  // The modulus of a wrapped correction: R^k - 1 for a transform length
  // k >= nv + 2, or, where a shorter one pays, (R^k - 1) R^j with k + j =
  // nv + 2, the j low limbs of the remainder found by a product of j limbs.
  struct Wrap {
    std::size_t k, j;
    uint64_t Cost() const { return CyclicCost(k) + (j > 0 ? ProductCost(2 * j - 1) : 0); }
  };
  static Wrap WrapFor(std::size_t nq, std::size_t nv) {
    const Wrap up{CyclicLength(nv + 2), 0};
    const std::size_t k = CyclicBelow(nv + 2);
    const Wrap down{k, nv + 2 - k};
    if (down.j <= k / 4 && nq + 2 <= k && down.Cost() < up.Cost()) return down;
    return up;
  }

  // d (k limbs) := a (n limbs) modulo R^k - 1 (R^k - 1 standing for 0).
  void Fold(Limb* d, std::size_t k, const Limb* a, std::size_t n) {
    std::fill(d, d + k, Limb{0});
    std::copy(a, a + std::min(n, k), d);
    for (std::size_t pos = k; pos < n; pos += k) {
      Limb c = Add(d, d, k, a + pos, std::min(k, n - pos), rx_);
      while (c != 0) c = Add1(d, d, k, c, rx_);
    }
  }

  // d (k + j limbs; the low k hold W = r mod (R^k - 1)) := r, for
  // 0 <= r < (R^k - 1) R^j, from L = r mod R^j (in z, j limbs, used up):
  // r = W + (R^k - 1) z with z = (W - L) mod R^j. (A negative r comes out
  // too long.)
  void Lift(Limb* d, const Wrap& w, Limb* z) {
    const std::size_t k = w.k, j = w.j;
    SubN(z, d, z, j, rx_);
    std::copy(z, z + j, d + k);
    Sub(d, d, k + j, z, j, rx_);
  }

  // z (j limbs) := a b mod R^j.
  void LowProduct(Limb* z, std::size_t j, const Limb* a, std::size_t na, const Limb* b,
                  std::size_t nb) {
    std::fill(z, z + j, Limb{0});
    const std::size_t x = std::min(na, j), y = std::min(nb, j);
    if (x == 0 || y == 0) return;
    Buf p(ctx_, x + y);
    MulInto(p.get(), a, x, b, y, rx_, ctx_);
    std::copy(p.get(), p.get() + std::min(x + y, j), z);
  }

  // p (k limbs and one more, zero) := a b mod (R^k - 1), na <= k; b is
  // folded first when longer.
  void WrappedProduct(Limb* p, std::size_t k, const Limb* a, std::size_t na, const Limb* b,
                      std::size_t nb) {
    if (nb <= k) {
      NttMulCyclic(p, a, na, b, nb, k, rx_, ctx_);
      return;
    }
    Buf bf(ctx_, k);
    Fold(bf.get(), k, b, nb);
    const std::size_t nf = Normalized(bf.get(), k);
    if (nf > 0) NttMulCyclic(p, a, na, bf.get(), nf, k, rx_, ctx_);
  }

  bool FixWrapped(Limb* qt, std::size_t nq, Limb* rem, const Limb* u, std::size_t nu,
                  const Limb* v, std::size_t nv, NttKeeper* kept) {
    const Wrap w = WrapFor(nq, nv);
    const std::size_t k = w.k;
    // d = (u - qt v) mod (R^k - 1), then with its low limbs, below.
    Buf d(ctx_, k + w.j + 1, true);
    Fold(d.get(), k, u, nu);
    Buf p(ctx_, k + 1, true);
    const std::size_t nqn = Normalized(qt, nq);
    if (nqn > 0 && kept != nullptr)
      kept->MulWrapped(p.get(), qt, nqn, 0, rx_);
    else if (nqn > 0)
      WrappedProduct(p.get(), k, qt, nqn, v, nv);
    if (SubN(d.get(), d.get(), p.get(), k, rx_) != 0) Sub1(d.get(), d.get(), k, 1, rx_);
    if (w.j > 0) {
      // The remainder modulo R^j: u - qt v there.
      Buf z(ctx_, w.j);
      LowProduct(z.get(), w.j, qt, nqn, v, nv);
      SubN(z.get(), u, z.get(), w.j, rx_);
      Lift(d.get(), w, z.get());
    }
    // d is the remainder when that is not negative (the estimates come
    // from below); otherwise d - (R^k - 1) is, and the whole product
    // settles the rare case (false).
    if (Normalized(d.get(), k + w.j) > nv + 1) return false;
    Limb* rest = d.get();  // at most nv + 1 limbs
    while (CompareN(rest, nv + 1, v, nv) >= 0) {
      Sub(rest, rest, nv + 1, v, nv, rx_);
      Add1(qt, qt, nq, 1, rx_);
    }
    std::copy(rest, rest + nv, rem);
    return true;
  }

  const Radix& rx_;
  Context& ctx_;
  const Thresholds& th_;
};

}  // namespace

void DivRemInto(Limb* q, Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
                const Radix& rx, Context& ctx) {
  if (nb == 1) {
    r[0] = DivRem1(q, a, na, b[0], rx);
    return;
  }
  // d = floor(R / (top + 1)) makes the top limb of b d at least R / 2.
  const Limb top = b[nb - 1];
  Limb d;
  if (rx.binary)
    d = Limb{1} << __builtin_clzll(top);
  else
    d = rx.r / (top + 1);
  Buf bn(ctx, nb);
  Buf an(ctx, na + 1);
  Mul1(bn.get(), b, nb, d, rx);
  an[na] = Mul1(an.get(), a, na, d, rx);
  Divider dv(rx, ctx);
  Buf rem(ctx, nb);
  dv.DivNorm(q, rem.get(), an.get(), na + 1, bn.get(), nb);
  DivRem1(r, rem.get(), nb, d, rx);
}

Status DivRem(Limb* q, Limb* r, const Limb* a, std::size_t na, const Limb* b, std::size_t nb,
              const Radix& rx, Context& ctx) {
  return Guarded([&] { DivRemInto(q, r, a, na, b, nb, rx, ctx); });
}

Status DivRemSchoolbook(Limb* q, Limb* r, const Limb* a, std::size_t na, const Limb* b,
                        std::size_t nb, const Radix& rx, Context& ctx) {
  return Guarded([&] {
    if (nb == 1) {
      r[0] = DivRem1(q, a, na, b[0], rx);
      return;
    }
    const Limb top = b[nb - 1];
    Limb d = rx.binary ? Limb{1} << __builtin_clzll(top) : rx.r / (top + 1);
    Buf bn(ctx, nb);
    Buf an(ctx, na + 1);
    Mul1(bn.get(), b, nb, d, rx);
    an[na] = Mul1(an.get(), a, na, d, rx);
    WithArith(rx, [&](const auto& ar) { SchoolDiv(ar, q, an.get(), na + 1, bn.get(), nb, ctx); });
    DivRem1(r, an.get(), nb, d, rx);
  });
}

std::size_t DivScratchBytes(std::size_t na, std::size_t nb) {
  // Normalised copies (na + nb), the reciprocal's recursion (about 4 nb),
  // a block's estimate and correction (about 8 nb), and the products'
  // own scratch.
  std::size_t limbs = 2 * na + 16 * nb + 64;
  return limbs * sizeof(Limb) + 2 * MulScratchBytes(nb + 2, nb + 2);
}

}  // namespace quelbrim::limbs
