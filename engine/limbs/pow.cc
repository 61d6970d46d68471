// Powers of limb arrays by squaring and multiplying from the top bit of the
// exponent, on the fast multiplication.
#include <algorithm>

#include "engine/limbs/arith.h"

namespace quelbrim::limbs {

std::size_t PowLimbs(std::size_t na, uint64_t e) {
  if (e == 0) return 1;
  return na * e;
}

// Covers the two working buffers of Pow, each as long as the result bound, plus the scratch of a
// multiplication of two halves.
std::size_t PowScratchBytes(std::size_t na, uint64_t e) {
  const std::size_t n = PowLimbs(na, e);
  return 2 * n * sizeof(Limb) + MulScratchBytes(n / 2 + 1, n / 2 + 1);
}

Status Pow(Limb* r, const Limb* a, std::size_t na, uint64_t e, const Radix& rx, Context& ctx) {
  return Guarded([&] {
    const std::size_t size = PowLimbs(na, e);
    // The result is cleared before a is read, so r must not overlap a.
    std::fill(r, r + size, Limb{0});
    na = Normalized(a, na);
    if (e == 0 || (na == 1 && a[0] == 1)) {
      r[0] = 1;
      return;
    }
    if (na == 0) return;
    Buf x(ctx, size), y(ctx, size);
    Limb* cur = x.get();
    Limb* other = y.get();
    std::copy(a, a + na, cur);
    std::size_t len = na;
    // The zero exponent has returned above, as __builtin_clzll needs a nonzero argument. The
    // initial copy of a accounts for the top bit; e = 13 (binary 1101) then runs through the
    // powers 2, 3, 6, 12, 13.
    int bit = 63 - __builtin_clzll(e);
    for (--bit; bit >= 0; --bit) {
      Poll(ctx);
      MulInto(other, cur, len, cur, len, rx, ctx);
      len = Normalized(other, 2 * len);
      std::swap(cur, other);
      if ((e >> bit) & 1) {
        MulInto(other, cur, len, a, na, rx, ctx);
        len = Normalized(other, len + na);
        std::swap(cur, other);
      }
    }
    std::copy(cur, cur + len, r);
  });
}

}  // namespace quelbrim::limbs
