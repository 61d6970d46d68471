// Fibonacci pairs by fast doubling: from (F(k-1), F(k)) the two squares
// give F(2k-1) = F(k)^2 + F(k-1)^2 and F(2k+1) = 4 F(k)^2 - F(k-1)^2 +
// 2 (-1)^k, and F(2k) is their difference; each bit of the index costs two
// squarings.
#include <utility>

#include "engine/limbs/arith.h"
#include "engine/limbs/theory.h"

namespace quelbrim::limbs {
namespace {

LimbVector Square(const LimbVector& x, const Radix& rx, Context& ctx) {
  if (x.empty()) return {};
  LimbVector s(2 * x.size(), 0);
  MulInto(s.data(), x.data(), x.size(), x.data(), x.size(), rx, ctx);
  s.resize(Normalized(s.data(), s.size()));
  return s;
}

// x := x + c or x - c for a small c (the result stays non-negative).
void AddSmall(LimbVector& x, Limb c, bool subtract, const Radix& rx) {
  if (subtract) {
    (void)Sub1(x.data(), x.data(), x.size(), c, rx);
  } else {
    x.push_back(0);
    (void)Add1(x.data(), x.data(), x.size(), c, rx);
  }
  x.resize(Normalized(x.data(), x.size()));
}

// One doubling: (F(k-1), F(k)) -> (F(2k-1), F(2k)) or, with `odd`,
// (F(2k), F(2k+1)).
void Double(LimbVector& before, LimbVector& at, bool k_odd, bool odd, const Radix& rx,
            Context& ctx) {
  LimbVector s0 = Square(before, rx, ctx);
  LimbVector s1 = Square(at, rx, ctx);
  Poll(ctx);
  const std::size_t n = s1.size() + 1;
  s0.resize(n, 0);
  s1.resize(n, 0);
  LimbVector lower(n, 0);  // F(2k-1) = s1 + s0
  (void)AddN(lower.data(), s1.data(), s0.data(), n, rx);
  LimbVector upper(n, 0);  // F(2k+1) = 4 s1 - s0 + 2 (-1)^k
  (void)Mul1(upper.data(), s1.data(), n, 4, rx);
  (void)SubN(upper.data(), upper.data(), s0.data(), n, rx);
  upper.resize(Normalized(upper.data(), n));
  AddSmall(upper, 2, k_odd, rx);
  lower.resize(Normalized(lower.data(), n));
  LimbVector middle(upper.size(), 0);  // F(2k) = F(2k+1) - F(2k-1)
  lower.resize(upper.size(), 0);
  (void)SubN(middle.data(), upper.data(), lower.data(), upper.size(), rx);
  middle.resize(Normalized(middle.data(), middle.size()));
  lower.resize(Normalized(lower.data(), lower.size()));
  if (odd) {
    before = std::move(middle);
    at = std::move(upper);
  } else {
    before = std::move(lower);
    at = std::move(middle);
  }
}

}  // namespace

Status FibonacciPair(LimbVector& before, LimbVector& at, uint64_t a, const Radix& rx,
                     Context& ctx) {
  return Guarded([&] {
    before.clear();  // F(0)
    at.assign(1, 1);  // F(1)
    uint64_t k = 1;
    for (int bit = 62 - __builtin_clzll(a); bit >= 0; --bit) {
      const bool odd = ((a >> bit) & 1) != 0;
      Double(before, at, (k & 1) != 0, odd, rx, ctx);
      k = 2 * k + (odd ? 1 : 0);
    }
  });
}

}  // namespace quelbrim::limbs
