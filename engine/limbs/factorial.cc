// Factorials, products of factorials and binomial coefficients from their
// prime factorisations. The exponent of each prime comes from Legendre's
// formula; the product of the prime powers is taken bit by bit of the
// exponents, from the top: square what there is, then multiply by the
// primes whose exponent has that bit (Q_b), so that most of the work is a
// few squarings of growing size. Each Q_b packs its primes into limbs and
// multiplies them by a balanced product tree, so that the large products
// meet operands of equal size and run on the fast multiplication.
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

// The exponent of p in n! (Legendre's formula).
uint64_t FactorialExponent(uint64_t n, uint64_t p) {
  uint64_t e = 0;
  for (uint64_t m = n / p; m > 0; m /= p) e += m;
  return e;
}

// The product of the primes whose exponent has bit b.
void BitProduct(LimbVector& out, const std::vector<uint32_t>& primes,
                const std::vector<uint64_t>& exponents, int b, const Radix& rx, Context& ctx) {
  LimbVector factors;
  FactorPacker packer(rx, factors);
  for (std::size_t i = 0; i < primes.size(); ++i) {
    if ((exponents[i] >> b) & 1) packer.Add(primes[i]);
  }
  packer.Flush();
  TreeProduct(out, factors.data(), factors.size(), rx, ctx);
}

// out := the product of primes[i]^exponents[i].
void PrimePowerProduct(LimbVector& out, const std::vector<uint32_t>& primes,
                       const std::vector<uint64_t>& exponents, const Radix& rx, Context& ctx) {
  uint64_t top = 0;
  for (uint64_t e : exponents) top |= e;
  out.assign(1, 1);
  for (int b = top == 0 ? -1 : 63 - __builtin_clzll(top); b >= 0; --b) {
    Poll(ctx);
    if (out.size() > 1 || out[0] != 1) {
      LimbVector square(2 * out.size(), 0);
      MulInto(square.data(), out.data(), out.size(), out.data(), out.size(), rx, ctx);
      square.resize(Normalized(square.data(), square.size()));
      out = std::move(square);
    }
    LimbVector q;
    BitProduct(q, primes, exponents, b, rx, ctx);
    if (q.size() == 1 && q[0] == 1) continue;
    LimbVector product(out.size() + q.size(), 0);
    MulInto(product.data(), out.data(), out.size(), q.data(), q.size(), rx, ctx);
    product.resize(Normalized(product.data(), product.size()));
    out = std::move(product);
  }
}

// The product of the factorials of `args` (each below 2^32) by exponents.
void FactorialsProduct(LimbVector& out, std::initializer_list<uint64_t> args, const Radix& rx,
                       Context& ctx) {
  uint64_t top = 0;
  for (uint64_t a : args) top = a > top ? a : top;
  const std::vector<uint32_t> primes = PrimesUpTo(top);
  std::vector<uint64_t> exponents(primes.size(), 0);
  for (std::size_t i = 0; i < primes.size(); ++i) {
    for (uint64_t a : args) exponents[i] += FactorialExponent(a, primes[i]);
  }
  Poll(ctx);
  PrimePowerProduct(out, primes, exponents, rx, ctx);
}

}  // namespace

Status Factorial(LimbVector& out, uint64_t n, const Radix& rx, Context& ctx) {
  return Guarded([&] { FactorialsProduct(out, {n}, rx, ctx); });
}

Status FactorialProduct(LimbVector& out, uint64_t a, uint64_t b, const Radix& rx, Context& ctx) {
  return Guarded([&] { FactorialsProduct(out, {a, b}, rx, ctx); });
}

Status Binomial(LimbVector& out, uint64_t n, uint64_t r, const Radix& rx, Context& ctx) {
  return Guarded([&] {
    const std::vector<uint32_t> primes = PrimesUpTo(n);
    std::vector<uint64_t> exponents(primes.size(), 0);
    for (std::size_t i = 0; i < primes.size(); ++i) {
      const uint64_t p = primes[i];
      exponents[i] = FactorialExponent(n, p) - FactorialExponent(r, p) -
                     FactorialExponent(n - r, p);
    }
    Poll(ctx);
    PrimePowerProduct(out, primes, exponents, rx, ctx);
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
