// The number-theory kernels against GMP in every base: factorials, their
// products and binomial coefficients across the product tree's leaves and the
// multiplication thresholds, Fibonacci pairs, and Euclid's remainder
// sequence (its last remainder, its last quotient and its length) on pairs
// that take the subquadratic stretches: random pairs, pairs with a large
// common factor, consecutive Fibonacci numbers, equal and unbalanced pairs.
#include <gtest/gtest.h>

#include <utility>

#include "engine/limbs/theory.h"
#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Operands;
using testing::SameValue;
using testing::Z;

class LimbsTheory : public ::testing::TestWithParam<int> {
 protected:
  Radix rx_ = Radix::ForBase(GetParam());
  Operands ops_{700 + static_cast<uint64_t>(GetParam())};

  LimbVector FromZ(const Z& z) {
    LimbVector v = testing::FromMpz(z.get(), rx_);
    v.resize(Normalized(v.data(), v.size()));
    return v;
  }

  // Euclid's sequence by GMP, one floor division at a time.
  void CheckEuclid(const Z& a, const Z& b) {
    Z u, v, q, r;
    mpz_set(u.get(), a.get());
    mpz_set(v.get(), b.get());
    uint64_t steps = 0;
    while (mpz_sgn(v.get()) != 0) {
      mpz_fdiv_qr(q.get(), r.get(), u.get(), v.get());
      mpz_swap(u.get(), v.get());
      mpz_swap(v.get(), r.get());
      ++steps;
    }
    EuclidEnd end;
    Context ctx;
    ASSERT_EQ(EuclidSequence(end, FromZ(a), FromZ(b), rx_, ctx), Status::kOk);
    EXPECT_TRUE(SameValue(end.g.data(), end.g.size(), u.get(), rx_)) << "g";
    EXPECT_TRUE(SameValue(end.last_quotient.data(), end.last_quotient.size(), q.get(), rx_))
        << "last quotient";
    EXPECT_EQ(end.steps, steps);
  }

  void Random(Z& z, std::size_t limbs) {
    LimbVector v = ops_.Make(limbs, rx_, testing::Shape::kUniform);
    testing::ToMpz(z.get(), v.data(), v.size(), rx_);
  }
};

TEST_P(LimbsTheory, FactorialsAndBinomialsAgreeWithGmp) {
  for (uint64_t n : {0u, 1u, 2u, 3u, 20u, 21u, 34u, 35u, 100u, 333u, 1000u, 4000u, 12000u}) {
    SCOPED_TRACE(n);
    Context ctx;
    LimbVector f;
    ASSERT_EQ(Factorial(f, n, rx_, ctx), Status::kOk);
    Z expected;
    mpz_fac_ui(expected.get(), n);
    EXPECT_TRUE(SameValue(f.data(), f.size(), expected.get(), rx_));
    // mpz_sizeinbase is exact for powers of two and may be one too big
    // otherwise.
    const auto digits = static_cast<uint64_t>(mpz_sizeinbase(expected.get(), GetParam()));
    EXPECT_TRUE(DigitCount(f, rx_) == digits || DigitCount(f, rx_) + 1 == digits);
    for (uint64_t r : {uint64_t{0}, uint64_t{1}, n / 3, n / 2, n}) {
      if (r > n) continue;
      LimbVector c;
      ASSERT_EQ(Binomial(c, n, r, rx_, ctx), Status::kOk);
      Z bin;
      mpz_bin_uiui(bin.get(), n, r);
      EXPECT_TRUE(SameValue(c.data(), c.size(), bin.get(), rx_)) << "C(" << n << ", " << r << ")";
    }
    LimbVector both;
    ASSERT_EQ(FactorialProduct(both, n, n / 3, rx_, ctx), Status::kOk);
    Z third, product;
    mpz_fac_ui(third.get(), n / 3);
    mpz_mul(product.get(), expected.get(), third.get());
    EXPECT_TRUE(SameValue(both.data(), both.size(), product.get(), rx_)) << "n! (n/3)!";
  }
}

TEST_P(LimbsTheory, FibonacciPairsAgreeWithGmp) {
  for (uint64_t a : {1u, 2u, 3u, 4u, 5u, 63u, 64u, 93u, 94u, 1000u, 12345u, 100001u}) {
    Context ctx;
    LimbVector before, at;
    ASSERT_EQ(FibonacciPair(before, at, a, rx_, ctx), Status::kOk);
    Z f, g;
    mpz_fib2_ui(f.get(), g.get(), a);
    EXPECT_TRUE(SameValue(at.data(), at.size(), f.get(), rx_)) << a;
    EXPECT_TRUE(SameValue(before.data(), before.size(), g.get(), rx_)) << a;
  }
}

TEST_P(LimbsTheory, EuclidSequencesAgreeWithGmp) {
  for (std::size_t n : {1u, 2u, 3u, 40u, 119u, 120u, 121u, 200u, 400u, 900u}) {
    SCOPED_TRACE(n);
    Z a, b;
    Random(a, n);
    Random(b, n);
    if (mpz_cmp(a.get(), b.get()) < 0) mpz_swap(a.get(), b.get());
    CheckEuclid(a, b);
    // A common factor of every share of the length.
    for (std::size_t g : {n / 4, n / 2, (3 * n) / 4}) {
      if (g == 0) continue;
      Z common, x, y;
      Random(common, g);
      Random(x, n - g + 1);
      Random(y, n - g + 1);
      if (mpz_cmp(x.get(), y.get()) < 0) mpz_swap(x.get(), y.get());
      mpz_mul(x.get(), x.get(), common.get());
      mpz_mul(y.get(), y.get(), common.get());
      CheckEuclid(x, y);
    }
    // The longest sequence of its size, an unbalanced pair, an equal pair.
    Z f, g;
    mpz_fib2_ui(f.get(), g.get(), static_cast<unsigned long>(n) * 92);
    CheckEuclid(f, g);
    Z big;
    Random(big, 2 * n + 3);
    CheckEuclid(big, a);
    CheckEuclid(a, a);
  }
  // The benchmark's pair: gcd(15^k, 6^k) = 3^k.
  Z six, fifteen;
  mpz_ui_pow_ui(six.get(), 6, 20000);
  mpz_ui_pow_ui(fifteen.get(), 15, 20000);
  CheckEuclid(fifteen, six);
}

INSTANTIATE_TEST_SUITE_P(EveryBase, LimbsTheory, ::testing::ValuesIn(testing::AllBases()));

}  // namespace
}  // namespace quelbrim::limbs
