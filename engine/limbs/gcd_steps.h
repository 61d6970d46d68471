// Inside the limb library: the steps of Euclid's remainder sequence that
// the gcd routines share (engine/limbs/gcd.cc, half_gcd.cc). Every step
// applies exact quotients of the sequence; throws Abandon like the other
// internal entry points.
#pragma once

#include <cstdint>

#include "engine/limbs/arith.h"
#include "engine/limbs/theory.h"

namespace quelbrim::limbs {

// Cofactors of a run of quotients found on leading parts:
// (u, v) -> (a u + b v, c u + d v).
struct LehmerRun {
  int64_t a = 1, b = 0, c = 0, d = 1;
  uint64_t count = 0;
  Limb last = 0;  // the run's last quotient
};

// The longest run of quotients that Knuth's two-sided test proves exact for
// u >= v > 0 (u of at least two limbs); an empty run (b == 0) when none.
LehmerRun FindRun(const LimbVector& u, const LimbVector& v, const Radix& rx);
// (u, v) := the pair after the run.
void ApplyRun(LimbVector& u, LimbVector& v, const LehmerRun& run, const Radix& rx);
// (u, v) := (v, u mod v); quotient := u div v.
void DivisionStep(LimbVector& u, LimbVector& v, LimbVector& quotient, const Radix& rx,
                  Context& ctx);

// The product M of the quotient matrices [q 1; 1 0] of a stretch of the
// sequence, (u, v) = M (u', v'), with the number of quotients and the last.
struct QuotientMatrix {
  LimbVector m[2][2] = {{{1}, {}}, {{}, {1}}};
  uint64_t count = 0;
  LimbVector last;
};

// Takes (u, v), u >= v > 0, about k limbs down its remainder sequence (until
// v has at most u.size() - k limbs) by subquadratic steps: each stretch is
// found on the pair's leading limbs and kept only when the pair it leads to
// proves it exact (u' > v' > 0). Returns whether the pair moved; M receives
// the stretch walked (its count and last quotient only, unless `keep`).
bool ReduceBy(LimbVector& u, LimbVector& v, std::size_t k, QuotientMatrix& m, bool keep,
              const Radix& rx, Context& ctx);

}  // namespace quelbrim::limbs
