// Multiplication of limb arrays: the basecase against GMP, and every faster
// algorithm (Karatsuba, the transform, the dispatcher with unbalanced
// operands) against the basecase, in every base, at sizes on both sides of
// every threshold; squares; powers; stopping and refused scratch.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/limbs/arith.h"
#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Guarded;
using testing::Operands;
using testing::SameValue;
using testing::Z;

// Fixture run once for each base from 2 to 16. The operand generator is salted with the base, so
// bases draw different limbs, while one seed replays them all.
class LimbsMul : public ::testing::TestWithParam<int> {
 protected:
  Radix rx_ = Radix::ForBase(GetParam());
  Operands ops_{100 + static_cast<uint64_t>(GetParam())};
  // Chosen by whether the radix is 2^64 or a power of the base. It reads rx_, so it must stay
  // declared after it: members are initialized in declaration order.
  const Thresholds& th_ = ThresholdsFor(rx_.binary);
};

TEST_P(LimbsMul, BasecaseAgreesWithGmp) {
  for (std::size_t n : {1, 2, 3, 8, 30}) {
    // m never exceeds n, so the basecase gets its longer factor first; n = 30 gives m = 1, 16 and
    // 30.
    for (std::size_t m : {std::size_t{1}, n / 2 + 1, n}) {
      for (auto shape : testing::kShapes) {
        SCOPED_TRACE(testing::Trace(GetParam(), n, m));
        auto a = ops_.Make(n, rx_, shape);
        // The second factor is R^m - 1, whose limbs are all at their maximum, to push the column
        // sums and carries as high as that side can.
        auto b = ops_.Make(m, rx_, testing::Shape::kAllMax);
        // Guarded fills the whole array with its pattern, the output limbs too, so a routine that
        // added into its output without first setting it would give a wrong value here.
        Guarded r(n + m);
        MulBasecase(r.get(), a.data(), n, b.data(), m, rx_);
        Z za, zb, want;
        testing::ToMpz(za.get(), a.data(), n, rx_);
        testing::ToMpz(zb.get(), b.data(), m, rx_);
        mpz_mul(want.get(), za.get(), zb.get());
        EXPECT_TRUE(SameValue(r.get(), n + m, want.get(), rx_));
        EXPECT_TRUE(r.Intact());
        Guarded s(2 * n);
        SqrBasecase(s.get(), a.data(), n, rx_);
        mpz_mul(want.get(), za.get(), za.get());
        EXPECT_TRUE(SameValue(s.get(), 2 * n, want.get(), rx_));
        EXPECT_TRUE(s.Intact());
      }
    }
  }
}

// The basecase's columns alone: the low ones exactly (the product modulo
// R^len, len below, at and beyond the product's length), the high ones
// from `first` up below the product by less than (min(na, nb) + 1)
// R^(first + 1), with all-max factors giving the largest carries left out.
TEST_P(LimbsMul, LowAndHighColumnsAgreeWithGmp) {
  struct Case {
    std::size_t na, nb;
  };
  // The last two cases swap the lengths, so both routines meet the longer factor on either side.
  for (const Case c : {Case{1, 1}, Case{2, 5}, Case{9, 9}, Case{14, 40}, Case{40, 14}}) {
    for (auto shape : {testing::Shape::kUniform, testing::Shape::kAllMax}) {
      SCOPED_TRACE(testing::Trace(GetParam(), c.na, c.nb));
      auto a = ops_.Make(c.na, rx_, shape);
      auto b = ops_.Make(c.nb, rx_, shape);
      const std::size_t whole = c.na + c.nb;
      Z za, zb, product, radix;
      testing::ToMpz(za.get(), a.data(), c.na, rx_);
      testing::ToMpz(zb.get(), b.data(), c.nb, rx_);
      mpz_mul(product.get(), za.get(), zb.get());
      testing::SetRadix(radix.get(), rx_);
      // For 2 by 5 limbs the lengths are 1, 5, 6, 7 and 9. From 7 on the modulus exceeds the
      // product, so the whole product is expected, and at 9 the two limbs above it must be written
      // as zeros.
      for (std::size_t len : {std::size_t{1}, c.nb, whole - 1, whole, whole + 2}) {
        Guarded r(len);
        MulLowInto(r.get(), a.data(), c.na, b.data(), c.nb, len, rx_);
        Z modulus, want;
        mpz_pow_ui(modulus.get(), radix.get(), len);
        mpz_mod(want.get(), product.get(), modulus.get());
        EXPECT_TRUE(SameValue(r.get(), len, want.get(), rx_)) << "low " << len;
        EXPECT_TRUE(r.Intact());
      }
      // The step grows with the position: 0, 1, 2, 4, 7, 11, 17, 26, 40. With 9 by 9 limbs the
      // loop ends after 11, since 17 + 1 is not below 18.
      for (std::size_t first = 0; first + 1 < whole; first += 1 + first / 2) {
        Guarded r(whole);
        MulHighInto(r.get(), a.data(), c.na, b.data(), c.nb, first, rx_);
        Z got, gap, bound;
        // The whole array is read, with the limbs below `first` included, so the gap is exactly
        // what the left-out columns would have added.
        testing::ToMpz(got.get(), r.get(), whole, rx_);
        mpz_sub(gap.get(), product.get(), got.get());
        mpz_pow_ui(bound.get(), radix.get(), first + 1);
        // A column sums at most min(na, nb) limb products of at most (R - 1)^2. Over the columns
        // below `first` that is under min(na, nb) R^(first + 1); the added 1 leaves room for one
        // more such unit.
        mpz_mul_ui(bound.get(), bound.get(), std::min(c.na, c.nb) + 1);
        EXPECT_GE(mpz_sgn(gap.get()), 0) << "high from " << first;
        EXPECT_LT(mpz_cmp(gap.get(), bound.get()), 0) << "high from " << first;
        // These limbs held the guard pattern before the call, so zeros here show that the routine
        // clears the part it does not compute.
        for (std::size_t i = 0; i < first; ++i) EXPECT_EQ(r.get()[i], 0u);
        EXPECT_TRUE(r.Intact());
      }
    }
  }
}

TEST_P(LimbsMul, EveryAlgorithmAgreesWithTheBasecase) {
  // Half as far again as the larger transform threshold, so that the ladder has sizes on both
  // sides of it for products and for squares.
  const std::size_t top = std::max(th_.ntt_mul, th_.ntt_sqr) * 3 / 2;
  for (std::size_t n : testing::Ladder(top, th_)) {
    // Every size for the first shapes; a sample for the rarer ones.
    for (auto shape : testing::kShapes) {
      // Of three neighbouring sizes exactly one is a multiple of 3, so the rarer shapes still meet
      // one of t - 1, t and t + 1 at a threshold t.
      if (shape != testing::Shape::kUniform && n % 3 != 0 && n > 40) continue;
      SCOPED_TRACE(testing::Trace(GetParam(), n));
      auto a = ops_.Make(n, rx_, shape);
      auto b = ops_.Make(n, rx_, testing::Shape::kRunsOfMax);
      std::vector<Limb> want(2 * n), want_sq(2 * n);
      // The expected limbs are computed once per size and shape and serve all the algorithms
      // below; the basecase itself is checked against GMP in the tests above.
      MulBasecase(want.data(), a.data(), n, b.data(), n, rx_);
      SqrBasecase(want_sq.data(), a.data(), n, rx_);
      for (auto alg : {MulAlgorithm::kKaratsuba, MulAlgorithm::kNtt}) {
        // Limits the time spent on Karatsuba. As n stops at one and a half times the larger
        // transform threshold, this skips sizes only when ntt_sqr is more than 8/3 of ntt_mul.
        if (alg == MulAlgorithm::kKaratsuba && n > 4 * th_.ntt_mul) continue;
        for (bool square : {false, true}) {
          Context ctx;
          Guarded r(2 * n);
          // The algorithm is named by the caller, not picked by size. b is passed for squares as
          // well, but the expected result is then a * a, so it must have no influence.
          ASSERT_EQ(MulWith(alg, r.get(), a.data(), b.data(), n, square, rx_, ctx), Status::kOk);
          EXPECT_TRUE(std::equal(r.get(), r.get() + 2 * n, (square ? want_sq : want).begin()))
              << "algorithm " << int(alg) << (square ? " square" : "");
          EXPECT_TRUE(r.Intact());
        }
      }
      // One context serves both dispatched calls, so the peak compared below covers the product
      // and the square.
      Context ctx;
      Guarded r(2 * n);
      ASSERT_EQ(Mul(r.get(), a.data(), n, b.data(), n, rx_, ctx), Status::kOk);
      EXPECT_TRUE(std::equal(r.get(), r.get() + 2 * n, want.begin()));
      ASSERT_EQ(Mul(r.get(), a.data(), n, a.data(), n, rx_, ctx), Status::kOk);  // a square
      EXPECT_TRUE(std::equal(r.get(), r.get() + 2 * n, want_sq.begin()));
      EXPECT_TRUE(r.Intact());
      EXPECT_LE(ctx.PeakBytes(), MulScratchBytes(n, n));
    }
  }
}

TEST_P(LimbsMul, UnbalancedOperandsAgreeWithTheBasecase) {
  // Four times the transform threshold and a little more, so even the longest m, big / 2, lies
  // above that threshold and the lengths still differ by a factor of two.
  const std::size_t big = 4 * th_.ntt_mul + 7;
  for (std::size_t m : {std::size_t{1}, std::size_t{2}, th_.karatsuba_mul - 1, th_.karatsuba_mul,
                        th_.karatsuba_mul + 9, th_.ntt_mul - 1, th_.ntt_mul, th_.ntt_mul + 100,
                        big / 3 + 1, big / 2}) {
    SCOPED_TRACE(testing::Trace(GetParam(), big, m));
    auto a = ops_.Make(big, rx_, testing::Shape::kRunsOfZero);
    auto b = ops_.Make(m, rx_, testing::Shape::kUniform);
    std::vector<Limb> want(big + m);
    MulBasecase(want.data(), a.data(), big, b.data(), m, rx_);
    Context ctx;
    Guarded r(big + m);
    // The short factor goes first here, while the basecase got the long one first: Mul must accept
    // the lengths in either order.
    ASSERT_EQ(Mul(r.get(), b.data(), m, a.data(), big, rx_, ctx), Status::kOk);
    EXPECT_TRUE(std::equal(r.get(), r.get() + big + m, want.begin()));
    EXPECT_TRUE(r.Intact());
    EXPECT_LE(ctx.PeakBytes(), MulScratchBytes(big, m));
  }
}

TEST_P(LimbsMul, PowerAgreesWithGmp) {
  for (uint64_t e : {0u, 1u, 2u, 3u, 10u, 77u, 1000u}) {
    for (std::size_t n : {1, 2, 5}) {
      SCOPED_TRACE(testing::Trace(GetParam(), n, e));
      auto a = ops_.Make(n, rx_, testing::Shape::kUniform);
      // PowLimbs sees only the length and the exponent, not the value, so the result may end in
      // zero limbs at the top. The comparison is by value over the full length, which allows them
      // but no stray limbs.
      std::vector<Limb> r(PowLimbs(n, e));
      Context ctx;
      ASSERT_EQ(Pow(r.data(), a.data(), n, e, rx_, ctx), Status::kOk);
      Z za, want;
      testing::ToMpz(za.get(), a.data(), n, rx_);
      mpz_pow_ui(want.get(), za.get(), e);
      EXPECT_TRUE(SameValue(r.data(), r.size(), want.get(), rx_));
      EXPECT_LE(ctx.PeakBytes(), PowScratchBytes(n, e));
    }
  }
  // The digits 11 in the base itself, a value far below a full limb. For base 2 this is 3^5000,
  // about 7925 bits or 124 limbs, so the power is much shorter than 5000 full limbs would make it.
  const Limb small[] = {static_cast<Limb>(GetParam() + 1)};
  std::vector<Limb> r(PowLimbs(1, 5000));
  Context ctx;
  ASSERT_EQ(Pow(r.data(), small, 1, 5000, rx_, ctx), Status::kOk);
  Z want;
  mpz_ui_pow_ui(want.get(), static_cast<unsigned long>(GetParam() + 1), 5000);
  EXPECT_TRUE(SameValue(r.data(), r.size(), want.get(), rx_));
}

INSTANTIATE_TEST_SUITE_P(EveryBase, LimbsMul, ::testing::ValuesIn(testing::AllBases()));

// Factors read from their digit bytes by the transform: the product of the
// packed factors, from the size where that road opens, in radix and in the
// binary bases whose digits fill whole limbs (base 8 keeps its packing).
TEST(LimbsMulFed, DigitFactorsGiveThePackedProduct) {
  Operands ops(150);
  for (int base : {10, 7, 2, 16}) {
    const Radix rx = Radix::ForBase(base);
    const std::size_t per_limb = rx.binary ? 64 / static_cast<std::size_t>(rx.bits)
                                           : static_cast<std::size_t>(rx.digits);
    // 2^17 limbs' worth of digits: 2^21 digits in base 16, with 16 to a limb, and 2^23 in base 2,
    // with 64.
    const std::size_t n = (std::size_t{1} << 17) * per_limb;
    // The first factor fills its limbs exactly, then ends in a partly filled limb, then in a limb
    // of one digit. At nb = n it is also the shorter one, since the other has n + 3 digits.
    for (std::size_t nb : {n, n + 5, 2 * n + 1}) {
      SCOPED_TRACE(testing::Trace(base, n, nb));
      std::vector<uint8_t> da(nb), db(n + 3);
      for (auto& d : da) d = static_cast<uint8_t>(ops.rng()() % static_cast<unsigned>(base));
      for (auto& d : db) d = static_cast<uint8_t>(base - 1 - static_cast<int>(ops.rng()() % 2));
      // At 2n + 1 digits the top limb holds this digit alone, so a zero here would make that limb
      // zero and the factor shorter than its LimbsFor length.
      da.back() = 1;
      Context ctx;
      // Asked before MulDigits is called, so that a size or base the digit road does not take
      // fails here and not as a wrong product.
      ASSERT_TRUE(FedProductFits(da.size(), db.size(), rx, ctx));
      std::vector<Limb> la(rx.LimbsFor(da.size())), lb(rx.LimbsFor(db.size()));
      ASSERT_EQ(DigitsToLimbs(da.data(), da.size(), la.data(), rx), la.size());
      ASSERT_EQ(DigitsToLimbs(db.data(), db.size(), lb.data(), rx), lb.size());
      std::vector<Limb> want(la.size() + lb.size()), got(want.size());
      ASSERT_EQ(Mul(want.data(), la.data(), la.size(), lb.data(), lb.size(), rx, ctx),
                Status::kOk);
      ASSERT_EQ(MulDigits(got.data(), da.data(), da.size(), db.data(), db.size(), rx, ctx),
                Status::kOk);
      EXPECT_EQ(got, want);
      EXPECT_EQ(ctx.LiveBytes(), 0u);
    }
  }
  Context ctx;
  // 2^24 octal digits are 786432 limbs of bits, well past the 2^17 limbs accepted above, so it is
  // the base that refuses; the next line refuses by size.
  EXPECT_FALSE(FedProductFits(std::size_t{1} << 24, std::size_t{1} << 24, Radix::ForBase(8), ctx));
  EXPECT_FALSE(FedProductFits(1000, 1000, Radix::ForBase(10), ctx));
}

TEST(LimbsMulControl, AStopAbandonsATransformProduct) {
  Radix rx = Radix::ForBase(10);
  Operands ops(1);
  const std::size_t n = 20000;
  auto a = ops.Make(n, rx, testing::Shape::kUniform);
  std::vector<Limb> r(2 * n);
  // Set before the first call, so the outcome does not depend on timing. The context works on this
  // flag through its address, so the flag has to outlive it.
  std::atomic<bool> stop{true};
  Context ctx(&stop);
  EXPECT_EQ(Mul(r.data(), a.data(), n, a.data(), n, rx, ctx), Status::kInterrupted);
  EXPECT_EQ(Pow(r.data(), a.data(), 1, 5000, rx, ctx), Status::kInterrupted);
  // An abandoned call must still give back its scratch, or the context could not be reused as it
  // is below once the flag is cleared.
  EXPECT_EQ(ctx.LiveBytes(), 0u);
  stop = false;
  EXPECT_EQ(Mul(r.data(), a.data(), n, a.data(), n, rx, ctx), Status::kOk);
}

TEST(LimbsMulControl, ScratchBeyondTheLimitIsRefused) {
  Radix rx = Radix::ForBase(7);
  Operands ops(2);
  const std::size_t n = 5000;
  auto a = ops.Make(n, rx, testing::Shape::kUniform);
  std::vector<Limb> r(2 * n);
  Context tight(nullptr, 1000);
  EXPECT_EQ(Mul(r.data(), a.data(), n, a.data(), n, rx, tight), Status::kNoMemory);
  EXPECT_EQ(tight.LiveBytes(), 0u);
  // The limit is exactly the promised bound, so this fails if MulScratchBytes promises less than
  // the product takes.
  Context enough(nullptr, MulScratchBytes(n, n));
  EXPECT_EQ(Mul(r.data(), a.data(), n, a.data(), n, rx, enough), Status::kOk);
  // Small products need no scratch at all.
  EXPECT_EQ(Mul(r.data(), a.data(), 10, a.data() + 10, 10, rx, tight), Status::kOk);
}

// The wrapped product a * b mod (R^k - 1) against GMP, with operands of
// every shape up to k limbs (all-top-digit ones make the carry go round),
// squares included; R^k - 1 may stand for 0.
TEST(LimbsWrappedProduct, AgreesWithGmp) {
  Operands ops(3);
  for (int base : {10, 16, 7}) {
    const Radix rx = Radix::ForBase(base);
    for (std::size_t k : {CyclicLength(4), CyclicLength(100), CyclicLength(4000),
                          CyclicLength(20000)}) {
      for (auto shape : testing::kShapes) {
        SCOPED_TRACE(testing::Trace(base, k));
        auto a = ops.Make(k, rx, shape);
        auto b = ops.Make(k - 1, rx, testing::Shape::kAllMax);
        for (bool square : {false, true}) {
          // One limb more than the k that hold the result; only the first k are read as its value.
          std::vector<Limb> r(k + 1);
          Context ctx;  // no stop, no limit: nothing unwinds
          // A null second factor of length 0 asks for the square of a, which is why the GMP side
          // below takes a twice.
          NttMulCyclic(r.data(), a.data(), k, square ? nullptr : b.data(), square ? 0 : b.size(),
                       k, rx, ctx);
          Z za, zb, mod, got, want;
          testing::ToMpz(za.get(), a.data(), k, rx);
          testing::ToMpz(zb.get(), square ? a.data() : b.data(), square ? k : b.size(), rx);
          testing::SetRadix(mod.get(), rx);
          mpz_pow_ui(mod.get(), mod.get(), k);
          mpz_sub_ui(mod.get(), mod.get(), 1);
          mpz_mul(want.get(), za.get(), zb.get());
          // R^k counts as 1 here, so a product hi R^k + lo becomes hi + lo: the upper limbs are
          // added back at the bottom.
          mpz_mod(want.get(), want.get(), mod.get());
          testing::ToMpz(got.get(), r.data(), k, rx);
          // With all limbs of a at their maximum, a is R^k - 1 and the expected value is 0. The
          // routine may leave R^k - 1 instead, and this reduction makes the two equal.
          mpz_mod(got.get(), got.get(), mod.get());
          EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0) << (square ? "square" : "product");
        }
      }
    }
  }
}

}  // namespace
}  // namespace quelbrim::limbs
