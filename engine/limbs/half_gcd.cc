// Subquadratic stretches of Euclid's remainder sequence. To take a pair
// about k limbs down, the stretch is found on its leading 2k + 2 limbs
// (recursively: the leading part goes down in two halves, each found on its
// own leading part), and the pair it leads to, M^-1 (u, v), is computed with
// the fast multiplication. A stretch is kept only when that pair is proper,
// u' > v' > 0: then every quotient in M is the exact one of the sequence
// (going back from a proper pair, each step [q 1; 1 0] gives a pair whose
// quotient is q and whose remainder is the pair's second number), so the
// leading parts need no error analysis, and a stretch that is not proved is
// dropped by the caller, which tries a shorter one.
#include <utility>

#include "engine/limbs/gcd_steps.h"

namespace quelbrim::limbs {
namespace {

// Pairs of at most this many limbs, and stretches of at most kBaseStretch
// limbs, go by Lehmer's method directly.
constexpr std::size_t kBaseLimbs = 24;
constexpr std::size_t kBaseStretch = 4;
constexpr std::size_t kMargin = 2;

LimbVector Times(const LimbVector& a, const LimbVector& b, const Radix& rx, Context& ctx) {
  if (a.empty() || b.empty()) return {};
  LimbVector r(a.size() + b.size(), 0);
  MulInto(r.data(), a.data(), a.size(), b.data(), b.size(), rx, ctx);
  r.resize(Normalized(r.data(), r.size()));
  return r;
}

LimbVector Plus(const LimbVector& a, const LimbVector& b, const Radix& rx) {
  const LimbVector& big = a.size() >= b.size() ? a : b;
  const LimbVector& small = a.size() >= b.size() ? b : a;
  LimbVector r(big.size() + 1, 0);
  r.back() = Add(r.data(), big.data(), big.size(), small.data(), small.size(), rx);
  r.resize(Normalized(r.data(), r.size()));
  return r;
}

// out := |x - y|; returns the sign of x - y.
int Minus(const LimbVector& x, const LimbVector& y, LimbVector& out, const Radix& rx) {
  const int order = CompareN(x.data(), x.size(), y.data(), y.size());
  if (order == 0) {
    out.clear();
    return 0;
  }
  const LimbVector& big = order > 0 ? x : y;
  const LimbVector& small = order > 0 ? y : x;
  out.assign(big.size(), 0);
  (void)Sub(out.data(), big.data(), big.size(), small.data(), small.size(), rx);
  out.resize(Normalized(out.data(), out.size()));
  return order;
}

// p x + q y for single-limb p, q.
LimbVector SmallCombination(const LimbVector& x, Limb p, const LimbVector& y, Limb q,
                            const Radix& rx) {
  const LimbVector& longer = x.size() >= y.size() ? x : y;
  const LimbVector& shorter = x.size() >= y.size() ? y : x;
  const Limb pl = x.size() >= y.size() ? p : q, ps = x.size() >= y.size() ? q : p;
  const std::size_t n = longer.size();
  LimbVector r(n + 2, 0);
  r[n] = Mul1(r.data(), longer.data(), n, pl, rx);
  if (!shorter.empty()) {
    const Limb high = AddMul1(r.data(), shorter.data(), shorter.size(), ps, rx);
    r[n + 1] = Add1(r.data() + shorter.size(), r.data() + shorter.size(),
                    n + 1 - shorter.size(), high, rx);
  }
  r.resize(Normalized(r.data(), r.size()));
  return r;
}

Limb Magnitude(int64_t x) { return static_cast<Limb>(x < 0 ? -x : x); }

// M := M [|d| |b|; |c| |a|], the matrix of a run (its inverse in the run's
// own orientation).
void ComposeRun(QuotientMatrix& m, const LehmerRun& run, const Radix& rx) {
  for (auto& row : m.m) {
    LimbVector left = SmallCombination(row[0], Magnitude(run.d), row[1], Magnitude(run.c), rx);
    LimbVector right = SmallCombination(row[0], Magnitude(run.b), row[1], Magnitude(run.a), rx);
    row[0] = std::move(left);
    row[1] = std::move(right);
  }
  m.count += run.count;
  m.last.assign(1, run.last);
}

// M := M [q 1; 1 0].
void ComposeQuotient(QuotientMatrix& m, LimbVector q, const Radix& rx, Context& ctx) {
  for (auto& row : m.m) {
    LimbVector left = Plus(Times(row[0], q, rx, ctx), row[1], rx);
    row[1] = std::move(row[0]);
    row[0] = std::move(left);
  }
  ++m.count;
  m.last = std::move(q);
}

// M := M N (only the count and the last quotient when the caller keeps no
// matrix).
void Compose(QuotientMatrix& m, QuotientMatrix&& n, bool keep, const Radix& rx, Context& ctx) {
  for (auto& row : m.m) {
    if (!keep) break;
    LimbVector left = Plus(Times(row[0], n.m[0][0], rx, ctx), Times(row[1], n.m[1][0], rx, ctx), rx);
    LimbVector right = Plus(Times(row[0], n.m[0][1], rx, ctx), Times(row[1], n.m[1][1], rx, ctx), rx);
    row[0] = std::move(left);
    row[1] = std::move(right);
  }
  m.count += n.count;
  m.last = std::move(n.last);
}

// Lehmer's method on the pair itself until v has at most `target` limbs.
// A step that would take v more than a limb below the target is not taken:
// on a leading part that is where the sequence of the whole pair may end (a
// large common factor) and the leading part's quotients stop being the
// whole pair's, so the stretch ends just before it.
void BaseReduce(LimbVector& u, LimbVector& v, std::size_t target, QuotientMatrix& m,
                const Radix& rx, Context& ctx) {
  auto overshoots = [target](const LimbVector& x) { return x.size() + 1 < target; };
  while (v.size() > target && u.size() >= 2) {
    Poll(ctx);
    const LehmerRun run = FindRun(u, v, rx);
    if (run.b != 0) {
      LimbVector nu(u), nv(v);
      ApplyRun(nu, nv, run, rx);
      if (!overshoots(nv)) {
        u = std::move(nu);
        v = std::move(nv);
        ComposeRun(m, run, rx);
        continue;
      }
    }
    LimbVector nu(u), nv(v), q;
    DivisionStep(nu, nv, q, rx, ctx);
    if (overshoots(nv)) return;
    u = std::move(nu);
    v = std::move(nv);
    ComposeQuotient(m, std::move(q), rx, ctx);
  }
}

// x R^p + sign y; returns the sign of the result (its magnitude in out).
int ShiftedPlus(const LimbVector& x, std::size_t p, int sign, const LimbVector& y,
                LimbVector& out, const Radix& rx) {
  LimbVector shifted;
  if (!x.empty()) {
    shifted.assign(p, 0);
    shifted.insert(shifted.end(), x.begin(), x.end());
  }
  if (sign >= 0) {
    out = Plus(shifted, y, rx);
    return out.empty() ? 0 : 1;
  }
  return Minus(shifted, y, out, rx);
}

// (nu, nv) := M^-1 (u, v) when that is a proper pair (nu > nv > 0), for
// u = uh R^p + ul and v = vh R^p + vl where (uh', vh') = M^-1 (uh, vh) is
// known: only the low parts are multiplied. The determinant of M is
// (-1)^count.
bool ProperPairAfter(const QuotientMatrix& m, const LimbVector& uh, const LimbVector& vh,
                     const LimbVector& ul, const LimbVector& vl, std::size_t p, LimbVector& nu,
                     LimbVector& nv, const Radix& rx, Context& ctx) {
  const int det = m.count % 2 == 0 ? 1 : -1;
  LimbVector low_u, low_v;
  const int s1 = det * Minus(Times(m.m[1][1], ul, rx, ctx), Times(m.m[0][1], vl, rx, ctx), low_u, rx);
  const int s2 = det * Minus(Times(m.m[0][0], vl, rx, ctx), Times(m.m[1][0], ul, rx, ctx), low_v, rx);
  return ShiftedPlus(uh, p, s1, low_u, nu, rx) > 0 && ShiftedPlus(vh, p, s2, low_v, nv, rx) > 0 &&
         CompareN(nu.data(), nu.size(), nv.data(), nv.size()) > 0;
}

LimbVector Above(const LimbVector& x, std::size_t p) {
  if (x.size() <= p) return {};
  return LimbVector(x.begin() + static_cast<std::ptrdiff_t>(p), x.end());
}

LimbVector Below(const LimbVector& x, std::size_t p) {
  LimbVector low(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(p < x.size() ? p : x.size()));
  low.resize(Normalized(low.data(), low.size()));
  return low;
}

}  // namespace

bool ReduceBy(LimbVector& u, LimbVector& v, std::size_t k, QuotientMatrix& m, bool keep,
              const Radix& rx, Context& ctx) {
  const std::size_t n = u.size();
  if (k == 0 || n <= k) return false;
  const std::size_t target = n - k;
  if (v.size() <= target) return false;
  if (n <= kBaseLimbs || k <= kBaseStretch) {
    const uint64_t before = m.count;
    BaseReduce(u, v, target, m, rx, ctx);
    return m.count > before;
  }
  if (2 * k + kMargin >= n) {
    // Too long for one leading part: two halves, the second to the target.
    if (!ReduceBy(u, v, k / 2, m, keep, rx, ctx)) return false;
    if (u.size() > target && v.size() > target) {
      (void)ReduceBy(u, v, u.size() - target, m, keep, rx, ctx);
    }
    return true;
  }
  const std::size_t p = n - (2 * k + kMargin);
  LimbVector uh = Above(u, p), vh = Above(v, p);
  if (vh.empty()) return false;
  QuotientMatrix mh;
  if (!ReduceBy(uh, vh, k, mh, true, rx, ctx)) return false;
  LimbVector nu, nv;
  if (!ProperPairAfter(mh, uh, vh, Below(u, p), Below(v, p), p, nu, nv, rx, ctx)) return false;
  u = std::move(nu);
  v = std::move(nv);
  Compose(m, std::move(mh), keep, rx, ctx);
  return true;
}

}  // namespace quelbrim::limbs
