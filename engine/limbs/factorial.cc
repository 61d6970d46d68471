// Products of many small factors: ranges, factorials and binomial
// coefficients. The factors are first packed into limbs (consecutive
// factors multiplied while the product stays below R), then multiplied by a
// balanced product tree, so that the large products meet operands of equal
// size and run on the fast multiplication.
#include <algorithm>
#include <utility>

#include "engine/limbs/arith.h"
#include "engine/limbs/theory.h"

namespace quelbrim::limbs {
namespace {

// Below this many packed factors a leaf multiplies them one by one.
constexpr std::size_t kLeafFactors = 16;

// Collects factors into limbs below R; the caller flushes the last one.
class FactorPacker {
 public:
  FactorPacker(const Radix& rx, LimbVector& out) : max_(rx.Max()), out_(out) {}
  void Add(Limb f) {
    if (cur_ > max_ / f) {
      out_.push_back(cur_);
      cur_ = f;
    } else {
      cur_ *= f;
    }
  }
  void Flush() {
    if (cur_ > 1) out_.push_back(cur_);
    cur_ = 1;
  }

 private:
  Limb max_;
  Limb cur_ = 1;
  LimbVector& out_;
};

void LeafProduct(LimbVector& out, const Limb* f, std::size_t n, const Radix& rx) {
  out.assign(n + 1, 0);
  out[0] = f[0];
  std::size_t len = 1;
  for (std::size_t i = 1; i < n; ++i) {
    out[len] = Mul1(out.data(), out.data(), len, f[i], rx);
    ++len;
  }
  out.resize(Normalized(out.data(), len));
}

void TreeProduct(LimbVector& out, const Limb* f, std::size_t n, const Radix& rx, Context& ctx) {
  if (n == 0) {
    out.assign(1, 1);
    return;
  }
  if (n <= kLeafFactors) {
    LeafProduct(out, f, n, rx);
    return;
  }
  Poll(ctx);
  LimbVector left, right;
  TreeProduct(left, f, n / 2, rx, ctx);
  TreeProduct(right, f + n / 2, n - n / 2, rx, ctx);
  out.assign(left.size() + right.size(), 0);
  MulInto(out.data(), left.data(), left.size(), right.data(), right.size(), rx, ctx);
  out.resize(Normalized(out.data(), out.size()));
}

LimbVector PackedRange(uint64_t lo, uint64_t hi, const Radix& rx) {
  LimbVector factors;
  FactorPacker packer(rx, factors);
  for (uint64_t k = std::max<uint64_t>(lo, 2); k <= hi; ++k) packer.Add(k);
  packer.Flush();
  return factors;
}

// The primes up to n by the sieve of Eratosthenes over odd numbers.
std::vector<uint32_t> PrimesUpTo(uint64_t n) {
  std::vector<uint32_t> primes;
  if (n < 2) return primes;
  primes.push_back(2);
  std::vector<bool> composite(n / 2 + 1, false);  // index i stands for 2i + 1
  for (uint64_t i = 1; 2 * i + 1 <= n; ++i) {
    if (composite[i]) continue;
    const uint64_t p = 2 * i + 1;
    primes.push_back(static_cast<uint32_t>(p));
    for (uint64_t j = p * p; j <= n; j += 2 * p) composite[j / 2] = true;
  }
  return primes;
}

// The exponent of p in n! / (r! (n - r)!): the carries when r and n - r are
// added in base p (Legendre's formula, term by term).
unsigned BinomialExponent(uint64_t n, uint64_t r, uint64_t p) {
  unsigned e = 0;
  for (uint64_t q = p; q <= n; q *= p) {
    e += static_cast<unsigned>(n / q - r / q - (n - r) / q);
    if (q > n / p) break;
  }
  return e;
}

}  // namespace

Status RangeProduct(LimbVector& out, uint64_t lo, uint64_t hi, const Radix& rx, Context& ctx) {
  return Guarded([&] {
    LimbVector factors = PackedRange(lo, hi, rx);
    TreeProduct(out, factors.data(), factors.size(), rx, ctx);
  });
}

Status Factorial(LimbVector& out, uint64_t n, const Radix& rx, Context& ctx) {
  return RangeProduct(out, 2, n, rx, ctx);
}

Status Binomial(LimbVector& out, uint64_t n, uint64_t r, const Radix& rx, Context& ctx) {
  return Guarded([&] {
    LimbVector factors;
    FactorPacker packer(rx, factors);
    for (uint32_t p : PrimesUpTo(n)) {
      for (unsigned e = BinomialExponent(n, r, p); e > 0; --e) packer.Add(p);
    }
    packer.Flush();
    Poll(ctx);
    TreeProduct(out, factors.data(), factors.size(), rx, ctx);
  });
}

uint64_t DigitCount(const LimbVector& v, const Radix& rx) {
  if (v.empty()) return 0;
  uint64_t below = (v.size() - 1) * static_cast<uint64_t>(rx.binary ? 64 : rx.digits);
  Limb top = v.back();
  if (rx.binary) {
    const uint64_t bits = below + 64 - static_cast<uint64_t>(__builtin_clzll(top));
    return (bits + static_cast<uint64_t>(rx.bits) - 1) / static_cast<uint64_t>(rx.bits);
  }
  uint64_t digits = below;
  for (; top != 0; top /= rx.base) ++digits;
  return digits;
}

}  // namespace quelbrim::limbs
