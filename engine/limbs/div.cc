// Division with remainder of limb arrays.
//
// The divisor is first normalised (multiplied by one limb so that its top
// limb is at least R/2). Small cases run Knuth's algorithm D. Large ones
// use a reciprocal of the divisor computed by Newton's iteration
// (Brent and Zimmermann, "Modern Computer Arithmetic", algorithm 3.5), with
// which each block of quotient limbs is estimated by one multiplication
// and corrected by a few subtractions. A quotient much shorter than the
// divisor is estimated from the top limbs of both operands only.
#include <algorithm>

#include "engine/limbs/arith.h"
#include "engine/limbs/thresholds.h"

namespace quelbrim::limbs {
namespace {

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
    if (nv < th_.div_newton || qn < th_.div_newton) {
      Schoolbook(q, rem, u, nu, v, nv);
    } else if (qn < nv) {
      ShortQuotient(q, rem, u, nu, v, nv);
    } else {
      Blocks(q, rem, u, nu, v, nv);
    }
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
    // T = v Xh, brought below R^(n+h), then R^(n+h) - T.
    Buf t(ctx_, n + h + 1);
    MulInto(t.get(), v, n, xh.get(), h + 1, rx_, ctx_);
    while (t[n + h] != 0) {
      Sub1(xh.get(), xh.get(), h + 1, 1, rx_);
      Sub(t.get(), t.get(), n + h + 1, v, n, rx_);
    }
    Negate(t.get(), n + h);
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

  void Schoolbook(Limb* q, Limb* rem, const Limb* u, std::size_t nu, const Limb* v,
                  std::size_t nv) {
    Buf w(ctx_, nu);
    std::copy(u, u + nu, w.get());
    WithArith(rx_, [&](const auto& ar) { SchoolDiv(ar, q, w.get(), nu, v, nv, ctx_); });
    std::copy(w.get(), w.get() + nv, rem);
  }

  // The quotient (qn < nv limbs) of the top 2 qn + 1 limbs of u by the top
  // qn + 1 limbs of v is off by at most one; the full remainder corrects it.
  void ShortQuotient(Limb* q, Limb* rem, const Limb* u, std::size_t nu, const Limb* v,
                     std::size_t nv) {
    const std::size_t qn = nu - nv, s = nv - (qn + 1);
    Buf ut(ctx_, 2 * qn + 2);
    std::copy(u + s, u + nu, ut.get());
    ut[2 * qn + 1] = 0;
    Buf qt(ctx_, qn + 1);
    Buf rt(ctx_, qn + 1);
    DivNorm(qt.get(), rt.get(), ut.get(), 2 * qn + 2, v + s, qn + 1);
    Fix(qt.get(), qn + 1, rem, u, nu, v, nv);
    std::copy(qt.get(), qt.get() + qn, q);
  }

  // Given an estimate qt (nq limbs) within a few units of u div v: makes it
  // exact and puts u mod v into rem (nv limbs).
  void Fix(Limb* qt, std::size_t nq, Limb* rem, const Limb* u, std::size_t nu, const Limb* v,
           std::size_t nv) {
    if (WrappedPays(nq, nv) && FixWrapped(qt, nq, rem, u, nu, v, nv)) return;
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

  // The remainder u - qt v is below a few v in size: its low limbs decide
  // it, and a product modulo R^k - 1 (k a little above nv) gives them at
  // about half the cost of the whole product.
  bool WrappedPays(std::size_t nq, std::size_t nv) const {
    if (nv < th_.ntt_mul || nq + 2 > CyclicLength(nv + 2)) return false;
    return 5 * CyclicLength(nv + 2) < 4 * (nq + nv);
  }

  bool FixWrapped(Limb* qt, std::size_t nq, Limb* rem, const Limb* u, std::size_t nu,
                  const Limb* v, std::size_t nv) {
    const std::size_t k = CyclicLength(nv + 2);
    // d = (u - qt v) mod (R^k - 1), from u folded to k limbs (nu <= 2k).
    Buf d(ctx_, k, true);
    Buf p(ctx_, k + 1);
    std::copy(u, u + std::min(nu, k), d.get());
    if (nu > k) {
      Limb c = Add(d.get(), d.get(), k, u + k, nu - k, rx_);
      while (c != 0) c = Add1(d.get(), d.get(), k, c, rx_);
    }
    const std::size_t nqn = Normalized(qt, nq);
    std::fill(p.get(), p.get() + k + 1, Limb{0});
    if (nqn > 0) NttMulCyclic(p.get(), qt, nqn, v, nv, k, rx_, ctx_);
    if (SubN(d.get(), d.get(), p.get(), k, rx_) != 0) Sub1(d.get(), d.get(), k, 1, rx_);
    // d is the remainder when that is not negative (the estimates come
    // from below); otherwise d - (R^k - 1) is, and the whole product
    // settles the rare case (false).
    if (Normalized(d.get(), k) > nv + 1) return false;
    Limb* rest = d.get();  // at most nv + 1 limbs
    while (CompareN(rest, nv + 1, v, nv) >= 0) {
      Sub(rest, rest, nv + 1, v, nv, rx_);
      Add1(qt, qt, nq, 1, rx_);
    }
    std::copy(rest, rest + nv, rem);
    return true;
  }

  // qn >= nv: blocks of at most nv quotient limbs from the top, each
  // estimated with the reciprocal.
  void Blocks(Limb* q, Limb* rem, const Limb* u, std::size_t nu, const Limb* v, std::size_t nv) {
    const std::size_t qn = nu - nv;
    Buf x(ctx_, nv + 1);
    Reciprocal(x.get(), v, nv);
    Buf a2(ctx_, 2 * nv);
    Buf est(ctx_, 2 * nv + 3);
    Buf cur(ctx_, nv);
    std::copy(u + qn, u + nu, cur.get());
    std::size_t pos = qn;
    std::size_t c = qn % nv == 0 ? nv : qn % nv;
    while (pos > 0) {
      Poll(ctx_);
      pos -= c;
      // A2 = cur R^c + u[pos .. pos + c), below v R^c.
      std::copy(u + pos, u + pos + c, a2.get());
      std::copy(cur.get(), cur.get() + nv, a2.get() + c);
      // Q ~ floor(floor(A2 / R^(nv-1)) X / R^(nv+1)).
      MulInto(est.get(), a2.get() + nv - 1, c + 1, x.get(), nv + 1, rx_, ctx_);
      Limb* qt = est.get() + nv + 1;  // c + 1 limbs
      Fix(qt, c + 1, cur.get(), a2.get(), nv + c, v, nv);
      std::copy(qt, qt + c, q + pos);
      c = nv;
    }
    std::copy(cur.get(), cur.get() + nv, rem);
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
