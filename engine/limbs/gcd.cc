// Euclid's remainder sequence. Small pairs go by Lehmer's method: quotients
// found on the leading 62 bits of the pair and checked on both ends of the
// interval the true pair may lie in (Knuth's algorithm L), so every one is a
// quotient of the exact sequence; a run of them is applied to the full
// numbers at once as a 2x2 matrix of single-limb cofactors, and when no
// quotient can be found that way one full division step is taken. Large
// pairs first go down by the subquadratic stretches of half_gcd.cc.
#include <cstdint>
#include <utility>

#include "engine/limbs/gcd_steps.h"

namespace quelbrim::limbs {
namespace {

using i128 = __int128;

constexpr i128 kCofactorLimit = i128{1} << 62;
// From this many limbs the pair goes down by subquadratic stretches; they
// are tried from half its length down to kSmallestStretch limbs.
constexpr std::size_t kHalfGcdLimbs = 120;
constexpr std::size_t kSmallestStretch = 16;

int Bits(u128 x) {
  const Limb hi = static_cast<Limb>(x >> 64);
  if (hi != 0) return 128 - __builtin_clzll(hi);
  const Limb lo = static_cast<Limb>(x);
  return lo == 0 ? 0 : 64 - __builtin_clzll(lo);
}

// floor(u / D) and floor(v / D) for one D, with the first below 2^62.
template <class A>
void LeadingParts(const A& ar, const LimbVector& u, const LimbVector& v, int64_t& uh,
                  int64_t& vh) {
  const std::size_t n = u.size();
  auto limb = [](const LimbVector& x, std::size_t i) { return i < x.size() ? x[i] : Limb{0}; };
  const u128 top_u = ar.Wide(u[n - 1], u[n - 2]);
  const u128 top_v = ar.Wide(limb(v, n - 1), limb(v, n - 2));
  const int shift = Bits(top_u) > 62 ? Bits(top_u) - 62 : 0;
  uh = static_cast<int64_t>(top_u >> shift);
  vh = static_cast<int64_t>(top_v >> shift);
}

// Knuth's algorithm L on the leading parts, with cofactors below 2^62.
LehmerRun RunOnLeadingParts(int64_t uh, int64_t vh) {
  LehmerRun run;
  i128 u = uh, v = vh;
  for (;;) {
    const i128 den1 = v + run.c, den2 = v + run.d;
    const i128 num1 = u + run.a, num2 = u + run.b;
    if (den1 <= 0 || den2 <= 0 || num1 < 0 || num2 < 0) break;
    const i128 q = num1 / den1;
    if (q != num2 / den2) break;
    const i128 c = run.a - q * run.c, d = run.b - q * run.d;
    if (c >= kCofactorLimit || -c >= kCofactorLimit || d >= kCofactorLimit ||
        -d >= kCofactorLimit) {
      break;
    }
    run.a = run.c;
    run.b = run.d;
    run.c = static_cast<int64_t>(c);
    run.d = static_cast<int64_t>(d);
    const i128 t = u - q * v;
    u = v;
    v = t;
    ++run.count;
    run.last = static_cast<Limb>(q);
  }
  return run;
}

// out := p x + q y, for cofactors whose combination is known to be
// non-negative (a run's pairs of cofactors are of opposite signs, or one is
// zero); x and y have n limbs.
void Combine(LimbVector& out, int64_t p, const Limb* x, int64_t q, const Limb* y, std::size_t n,
             const Radix& rx) {
  if (p < 0) {
    std::swap(p, q);
    std::swap(x, y);
  }
  out.assign(n + 1, 0);
  out[n] = Mul1(out.data(), x, n, static_cast<Limb>(p), rx);
  if (q >= 0) {
    out[n] += AddMul1(out.data(), y, n, static_cast<Limb>(q), rx);
  } else {
    out[n] -= SubMul1(out.data(), y, n, static_cast<Limb>(-q), rx);
  }
  out.resize(Normalized(out.data(), out.size()));
}

// The end of the sequence on single limbs.
void SingleLimbSteps(LimbVector& u, LimbVector& v, EuclidEnd& end) {
  Limb x = u[0], y = v[0];
  while (y != 0) {
    end.last_quotient.assign(1, x / y);
    ++end.steps;
    const Limb r = x % y;
    x = y;
    y = r;
  }
  u.assign(1, x);
  v.clear();
}

// One step of the sequence by Lehmer's method: a run, or a division.
void LehmerStep(LimbVector& u, LimbVector& v, EuclidEnd& end, const Radix& rx, Context& ctx) {
  const LehmerRun run = FindRun(u, v, rx);
  if (run.b == 0) {
    DivisionStep(u, v, end.last_quotient, rx, ctx);
    ++end.steps;
    return;
  }
  ApplyRun(u, v, run, rx);
  end.steps += run.count;
  end.last_quotient.assign(1, run.last);
}

}  // namespace

LehmerRun FindRun(const LimbVector& u, const LimbVector& v, const Radix& rx) {
  int64_t uh = 0, vh = 0;
  WithArith(rx, [&](const auto& ar) { LeadingParts(ar, u, v, uh, vh); });
  return RunOnLeadingParts(uh, vh);
}

void ApplyRun(LimbVector& u, LimbVector& v, const LehmerRun& run, const Radix& rx) {
  const std::size_t n = u.size();
  v.resize(n, 0);
  LimbVector nu, nv;
  Combine(nu, run.a, u.data(), run.b, v.data(), n, rx);
  Combine(nv, run.c, u.data(), run.d, v.data(), n, rx);
  u = std::move(nu);
  v = std::move(nv);
}

void DivisionStep(LimbVector& u, LimbVector& v, LimbVector& quotient, const Radix& rx,
                  Context& ctx) {
  LimbVector q(u.size() - v.size() + 1, 0);
  LimbVector r(v.size(), 0);
  DivRemInto(q.data(), r.data(), u.data(), u.size(), v.data(), v.size(), rx, ctx);
  q.resize(Normalized(q.data(), q.size()));
  r.resize(Normalized(r.data(), r.size()));
  quotient = std::move(q);
  u = std::move(v);
  v = std::move(r);
}

Status EuclidSequence(EuclidEnd& end, LimbVector a, LimbVector b, const Radix& rx,
                      Context& ctx) {
  return Guarded([&] {
    end = EuclidEnd{};
    LimbVector& u = a;
    LimbVector& v = b;
    // The stretch tried next: half the pair's length at first, halved when
    // one is not proved (the sequence may end sooner: a large common
    // factor), doubled when one is. Below the smallest stretch, Lehmer's
    // method goes on until the pair has lost that many limbs more.
    std::size_t stretch = 0;
    std::size_t stretches_from = SIZE_MAX;  // the length below which they are tried
    while (!v.empty()) {
      Poll(ctx);
      if (u.size() == 1) {
        SingleLimbSteps(u, v, end);
        break;
      }
      if (u.size() >= kHalfGcdLimbs && v.size() + 1 >= u.size() && u.size() <= stretches_from) {
        stretch = stretch == 0 || stretch > u.size() / 2 ? u.size() / 2 : stretch;
        QuotientMatrix m;
        const std::size_t before = u.size();
        if (stretch >= kSmallestStretch && ReduceBy(u, v, stretch, m, false, rx, ctx)) {
          end.steps += m.count;
          if (v.empty()) end.last_quotient = std::move(m.last);
          // A stretch that stops far short of its length has met a step it
          // could not take: mostly the end of the sequence.
          const bool short_of_it = before - u.size() < stretch / 4;
          stretch = short_of_it ? 0 : 2 * stretch;
          if (!short_of_it) continue;
        } else {
          stretch /= 2;
          if (stretch >= kSmallestStretch) continue;
        }
        stretches_from = u.size() - 2 * kSmallestStretch;
        stretch = 2 * kSmallestStretch;
        continue;
      }
      LehmerStep(u, v, end, rx, ctx);
    }
    end.g = std::move(u);
  });
}

}  // namespace quelbrim::limbs
