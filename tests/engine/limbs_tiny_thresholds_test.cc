// Every algorithm at small sizes: with the thresholds moved down through a
// Context, products, divisions, roots and conversions of a few dozen limbs
// run Karatsuba, the transform, Newton's reciprocal and the
// divide-and-conquer conversion in all their combinations; GMP checks them.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Operands;
using testing::SameValue;
using testing::Z;

// The test sizes, counted in limbs, fall on both sides of these values. At namespace scope the
// table outlives every fixture whose Context is handed its address.
constexpr Thresholds kTiny{
    .karatsuba_mul = 3,
    .karatsuba_sqr = 4,
    .ntt_mul = 9,
    .ntt_sqr = 12,
    .div_newton = 4,
    .convert_dc = 2,
};

// One instance per test and base, so each starts with a new Context and a newly seeded operand
// source.
class LimbsTiny : public ::testing::TestWithParam<int> {
 protected:
  // The same table fills both arguments, so the low values apply whichever of the two is
  // consulted.
  LimbsTiny() { ctx_.SetThresholds(&kTiny, &kTiny); }
  Radix rx_ = Radix::ForBase(GetParam());
  Operands ops_{400 + static_cast<uint64_t>(GetParam())};
  Context ctx_;
};

TEST_P(LimbsTiny, ProductsDivisionsAndRoots) {
  // With the divisor lengths below, na = 5 gives nb = 2, 2, 3, 4 and na = 101 gives 2, 34, 51,
  // 100. nb stays below na, which keeps na - nb + 1 at 2 or more.
  for (std::size_t na : {5, 9, 13, 20, 37, 64, 101}) {
    for (std::size_t nb : {std::size_t{2}, na / 3 + 1, na / 2 + 1, na - 1}) {
      for (auto shape : {testing::Shape::kUniform, testing::Shape::kRunsOfMax,
                         testing::Shape::kAllMax}) {
        SCOPED_TRACE(testing::Trace(GetParam(), na, nb));
        auto a = ops_.Make(na, rx_, shape);
        auto b = ops_.Make(nb, rx_, testing::Shape::kUniform);
        Z za, zb, want, zr;
        testing::ToMpz(za.get(), a.data(), na, rx_);
        testing::ToMpz(zb.get(), b.data(), nb, rx_);
        std::vector<Limb> p(na + nb);
        ASSERT_EQ(Mul(p.data(), a.data(), na, b.data(), nb, rx_, ctx_), Status::kOk);
        mpz_mul(want.get(), za.get(), zb.get());
        EXPECT_TRUE(SameValue(p.data(), p.size(), want.get(), rx_)) << "product";
        // A quotient needs at most na - nb + 1 limbs when the divisor's top limb is not zero, and
        // the remainder is below the divisor, so nb limbs hold it.
        std::vector<Limb> q(na - nb + 1), r(nb);
        ASSERT_EQ(DivRem(q.data(), r.data(), a.data(), na, b.data(), nb, rx_, ctx_), Status::kOk);
        mpz_tdiv_qr(want.get(), zr.get(), za.get(), zb.get());
        EXPECT_TRUE(SameValue(q.data(), q.size(), want.get(), rx_)) << "quotient";
        EXPECT_TRUE(SameValue(r.data(), r.size(), zr.get(), rx_)) << "remainder";
      }
      auto a = ops_.Make(na, rx_, testing::Shape::kRunsOfZero);
      // The root takes half the limbs, rounded up: 9 limbs give 5. The remainder is at most twice
      // the root, hence its extra limb.
      const std::size_t m = (na + 1) / 2;
      std::vector<Limb> s(m), rem(m + 1);
      ASSERT_EQ(SqrtRem(s.data(), rem.data(), a.data(), na, rx_, ctx_), Status::kOk);
      Z za, zs, zr;
      testing::ToMpz(za.get(), a.data(), na, rx_);
      mpz_sqrtrem(zs.get(), zr.get(), za.get());
      EXPECT_TRUE(SameValue(s.data(), m, zs.get(), rx_)) << "root";
      EXPECT_TRUE(SameValue(rem.data(), m + 1, zr.get(), rx_)) << "root remainder";
    }
  }
}

// Quotients of every length up to three divisors and more, so that they go
// in blocks with a shorter first block of every length, against GMP.
TEST_P(LimbsTiny, DivisionsOfEveryQuotientLength) {
  for (std::size_t nb : {12, 40}) {
    auto b = ops_.Make(nb, rx_, testing::Shape::kUniform);
    Z zb;
    testing::ToMpz(zb.get(), b.data(), nb, rx_);
    // For nb = 12, na runs from 13 to 51 and the quotient from 2 to 40 limbs, all against the same
    // divisor.
    for (std::size_t na = nb + 1; na <= 4 * nb + 3; ++na) {
      SCOPED_TRACE(testing::Trace(GetParam(), na, nb));
      auto a = ops_.Make(na, rx_, testing::Shape::kUniform);
      Z za, want, zr;
      testing::ToMpz(za.get(), a.data(), na, rx_);
      std::vector<Limb> q(na - nb + 1), r(nb);
      ASSERT_EQ(DivRem(q.data(), r.data(), a.data(), na, b.data(), nb, rx_, ctx_), Status::kOk);
      mpz_tdiv_qr(want.get(), zr.get(), za.get(), zb.get());
      EXPECT_TRUE(SameValue(q.data(), q.size(), want.get(), rx_)) << "quotient";
      EXPECT_TRUE(SameValue(r.data(), r.size(), zr.get(), rx_)) << "remainder";
    }
  }
}

TEST_P(LimbsTiny, Conversions) {
  for (int to : testing::AllBases()) {
    for (std::size_t n : {30, 200, 999}) {
      SCOPED_TRACE(testing::Trace(GetParam(), n, static_cast<std::size_t>(to)));
      std::vector<uint8_t> d(n);
      std::string text;
      // Digits are stored lowest first. The top one is forced to 1, so the number has exactly n
      // digits.
      for (std::size_t i = 0; i < n; ++i)
        d[i] = static_cast<uint8_t>(i + 1 == n ? 1 : ops_.rng()() % static_cast<unsigned>(GetParam()));
      // GMP reads the highest digit first, so the digits 3, 2, 1 become "123".
      for (std::size_t i = n; i-- > 0;) text += "0123456789abcdef"[d[i]];
      std::vector<uint8_t> out(ConvertedDigitsBound(n, GetParam(), to));
      std::size_t on = 0;
      ASSERT_EQ(ConvertDigits(d.data(), n, GetParam(), out.data(), &on, to, ctx_), Status::kOk);
      Z v;
      mpz_set_str(v.get(), text.c_str(), GetParam());
      // Given a null buffer, GMP allocates the string itself, with malloc by default, so it is
      // freed below.
      char* want = mpz_get_str(nullptr, to, v.get());
      std::string got;
      for (std::size_t i = on; i-- > 0;) got += "0123456789abcdef"[out[i]];
      // Comparing text also checks the digit count: a leading zero in the output would fail.
      EXPECT_EQ(got, want);
      free(want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBase, LimbsTiny, ::testing::ValuesIn(testing::AllBases()));

}  // namespace
}  // namespace quelbrim::limbs
