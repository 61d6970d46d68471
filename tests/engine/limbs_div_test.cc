// Division with remainder and square root of limb arrays against GMP and
// against Knuth's algorithm D, in every base, at sizes on both sides of the
// Newton threshold, for quotients shorter and longer than the divisor.
#include <gtest/gtest.h>

#include "engine/limbs/arith.h"
#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Guarded;
using testing::Operands;
using testing::SameValue;
using testing::Z;

class LimbsDiv : public ::testing::TestWithParam<int> {
 protected:
  // Members are initialised in the order they are declared, so rx_ has to come before th_, which
  // reads rx_.binary.
  Radix rx_ = Radix::ForBase(GetParam());
  // The seed depends on the base alone, so a failing case comes back with the same operands on the
  // next run.
  Operands ops_{200 + static_cast<uint64_t>(GetParam())};
  const Thresholds& th_ = ThresholdsFor(rx_.binary);

  // a / b by DivRem and, for moderate sizes, by the schoolbook routine;
  // both against GMP, with guards around both outputs.
  void Check(const std::vector<Limb>& a, const std::vector<Limb>& b, bool schoolbook) {
    // Callers must pass na >= nb. The sizes are unsigned, and a longer divisor would make na - nb
    // + 1 wrap round.
    const std::size_t na = a.size(), nb = b.size();
    Z za, zb, zq, zr;
    testing::ToMpz(za.get(), a.data(), na, rx_);
    testing::ToMpz(zb.get(), b.data(), nb, rx_);
    mpz_tdiv_qr(zq.get(), zr.get(), za.get(), zb.get());
    Context ctx;
    // A quotient has at most na - nb + 1 limbs and a remainder at most nb: 30 limbs by 10 give
    // room for 21 and 10. The top limbs may be zero, and the comparison covers the full lengths.
    Guarded q(na - nb + 1), r(nb);
    ASSERT_EQ(DivRem(q.get(), r.get(), a.data(), na, b.data(), nb, rx_, ctx), Status::kOk);
    EXPECT_TRUE(SameValue(q.get(), q.size(), zq.get(), rx_)) << "quotient";
    EXPECT_TRUE(SameValue(r.get(), r.size(), zr.get(), rx_)) << "remainder";
    EXPECT_TRUE(q.Intact() && r.Intact());
    // Checked before the schoolbook routine runs on the same context, so that the peak belongs to
    // DivRem alone.
    EXPECT_LE(ctx.PeakBytes(), DivScratchBytes(na, nb));
    if (!schoolbook) return;
    Guarded q2(na - nb + 1), r2(nb);
    ASSERT_EQ(DivRemSchoolbook(q2.get(), r2.get(), a.data(), na, b.data(), nb, rx_, ctx),
              Status::kOk);
    // Quotient and remainder are unique and the lengths are fixed, so the two routines must agree
    // limb for limb.
    EXPECT_TRUE(std::equal(q.get(), q.get() + q.size(), q2.get()));
    EXPECT_TRUE(std::equal(r.get(), r.get() + r.size(), r2.get()));
    EXPECT_TRUE(q2.Intact() && r2.Intact());
  }

  // (b q) / b, (b q - 1) / b and (b q + b - 1) / b: the correction steps.
  void CheckAroundExact(const std::vector<Limb>& q, const std::vector<Limb>& b) {
    Z zb, zq, za;
    testing::ToMpz(zb.get(), b.data(), b.size(), rx_);
    testing::ToMpz(zq.get(), q.data(), q.size(), rx_);
    mpz_mul(za.get(), zb.get(), zq.get());
    for (int delta : {0, -1, 1}) {
      Z z;
      mpz_set(z.get(), za.get());
      if (delta < 0) mpz_sub_ui(z.get(), z.get(), 1);
      if (delta > 0) {
        mpz_add(z.get(), z.get(), zb.get());
        mpz_sub_ui(z.get(), z.get(), 1);
      }
      Check(testing::FromMpz(z.get(), rx_), b, true);
    }
  }
};

TEST_P(LimbsDiv, SmallDivisionsAgreeWithGmp) {
  for (std::size_t na : {1, 2, 3, 4, 7, 12, 30}) {
    // The step grows with nb: for na = 30 the divisors have 1, 2, 3, 5, 7, 10, 14, 19 and 26
    // limbs.
    for (std::size_t nb = 1; nb <= na; nb += 1 + nb / 3) {
      for (auto sa : testing::kShapes) {
        for (auto sb : {testing::Shape::kUniform, testing::Shape::kAllMax, testing::Shape::kTopOnly,
                        testing::Shape::kRunsOfZero}) {
          SCOPED_TRACE(testing::Trace(GetParam(), na, nb));
          Check(ops_.Make(na, rx_, sa), ops_.Make(nb, rx_, sb), true);
        }
      }
    }
  }
}

TEST_P(LimbsDiv, LargeDivisionsCrossTheNewtonThreshold) {
  // The sizes are built from the threshold, so the cases stay on both sides of it when it is
  // tuned.
  const std::size_t t = th_.div_newton;
  struct Case {
    std::size_t na, nb;
  };
  const Case cases[] = {
      {2 * t - 2, t - 1},     {2 * t, t},          {2 * t + 2, t + 1},   // balanced, both sides
      {3 * t, 2 * t},         {4 * t + 5, 3 * t},  // quotient shorter than the divisor
      {5 * t + 3, t + 7},     {9 * t, 2 * t + 1},  // quotient in several blocks
      {3 * t, 5},             {6 * t, t - 1},      // schoolbook with long dividends
      {2 * t + 40, 2 * t},    {7 * t, 6 * t + 1},  // short quotient over a long divisor
  };
  for (const Case& c : cases) {
    for (auto shape : {testing::Shape::kUniform, testing::Shape::kRunsOfMax,
                       testing::Shape::kAllMax, testing::Shape::kTopOnly}) {
      SCOPED_TRACE(testing::Trace(GetParam(), c.na, c.nb));
      auto a = ops_.Make(c.na, rx_, shape);
      auto b = ops_.Make(c.nb, rx_, shape == testing::Shape::kAllMax ? testing::Shape::kRunsOfMax
                                                                     : testing::Shape::kUniform);
      // The schoolbook work grows with the product of divisor and quotient lengths, so the 9t
      // dividend goes without that second check.
      Check(a, b, c.na < 8 * t);
    }
  }
}

// In a radix B^k Knuth's algorithm D serves divisors below div_newton
// limbs, quotients of fewer than four limbs and areas qn nv below
// (2 div_newton)^2; the blocks, whose estimates leave out low columns and
// whose corrections read the low limbs alone, serve the rest. Shapes on
// both sides of each edge, balanced and far from it, with all-max
// operands (the largest estimates) and exact quotients and their
// neighbours (corrections from both sides).
TEST_P(LimbsDiv, ShapesAroundTheSchoolbookEdgesAgreeWithGmp) {
  const std::size_t t = th_.div_newton;
  struct Case {
    std::size_t qn, nv;
  };
  const Case cases[] = {
      {40, t - 1},     {40, t},         {40, t + 1},           // the divisor's length
      {3, 40},         {4, 40},         {5, 40},               // the quotient's
      {2 * t - 1, 2 * t}, {2 * t, 2 * t}, {4 * t, t + 1},      // the area
      {4 * t - 1, t},  {2 * t + 1, 2 * t},
      {250, t + 1},    {4, 250},        {13, 250},  {132, 132}, {200, 63},  // far from them
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Trace(GetParam(), c.qn + c.nv, c.nv));
    for (auto shape : {testing::Shape::kUniform, testing::Shape::kAllMax, testing::Shape::kTopOnly}) {
      auto a = ops_.Make(c.qn + c.nv, rx_, shape);
      auto b = ops_.Make(c.nv, rx_, shape == testing::Shape::kAllMax ? testing::Shape::kAllMax
                                                                      : testing::Shape::kUniform);
      Check(a, b, true);
    }
    CheckAroundExact(ops_.Make(c.qn, rx_, testing::Shape::kRunsOfMax),
                     ops_.Make(c.nv, rx_, testing::Shape::kRunsOfMax));
    // Divisors R^(nv-1) R/2 + R^k - 1: their top limbs alone are as small
    // as a normalised divisor's can be, so the blocks' estimates of q v - 1
    // (whose quotient is q - 1) come out above, and their corrections turn
    // a negative remainder round.
    for (std::size_t k : {std::size_t{1}, std::size_t{2}, c.nv / 3, c.nv / 2, c.nv - 2}) {
      std::vector<Limb> v(c.nv, 0);
      std::fill(v.begin(), v.begin() + static_cast<std::ptrdiff_t>(k), rx_.Max());
      v[c.nv - 1] = rx_.Max() / 2 + 1;
      Z zv, zu;
      testing::ToMpz(zv.get(), v.data(), c.nv, rx_);
      auto top_q = ops_.Make(c.qn, rx_, testing::Shape::kAllMax);
      testing::ToMpz(zu.get(), top_q.data(), c.qn, rx_);
      mpz_mul(zu.get(), zu.get(), zv.get());
      mpz_sub_ui(zu.get(), zu.get(), 1);
      Check(testing::FromMpz(zu.get(), rx_), v, true);
    }
  }
}

TEST_P(LimbsDiv, QuotientBlocksAroundTheirChoicesAgreeWithGmp) {
  // Divisors long enough for the reciprocal's Newton step to take the
  // wrapped product, one of them a little longer than a transform length
  // (its corrections wrap below it and find their low limbs apart);
  // quotients on both sides of one block, two blocks of half the divisor,
  // and the longer splits.
  for (std::size_t nv : {2 * th_.ntt_mul + 10, CyclicLength(2 * th_.ntt_mul) + 5}) {
    for (std::size_t qn : {nv / 2, nv / 2 + 1, nv - 1, nv, nv + 1, 2 * nv, 2 * nv + 1, 3 * nv}) {
      for (auto sb :
           {testing::Shape::kUniform, testing::Shape::kAllMax, testing::Shape::kTopOnly}) {
        for (auto sa : {testing::Shape::kUniform, testing::Shape::kAllMax}) {
          SCOPED_TRACE(testing::Trace(GetParam(), qn + nv, nv));
          Check(ops_.Make(qn + nv, rx_, sa), ops_.Make(nv, rx_, sb), false);
        }
      }
    }
  }
}

TEST_P(LimbsDiv, ExactDivisionsAndTheirNeighbours) {
  // (b q) / b, (b q - 1) / b and (b q + b - 1) / b hit the correction steps.
  const std::size_t t = th_.div_newton;
  for (std::size_t nb : {std::size_t{2}, t, 2 * t + 3}) {
    SCOPED_TRACE(testing::Trace(GetParam(), nb));
    auto b = ops_.Make(nb, rx_, testing::Shape::kUniform);
    CheckAroundExact(ops_.Make(nb + 3, rx_, testing::Shape::kUniform), b);
  }
}

TEST_P(LimbsDiv, SquareRootsAgreeWithGmp) {
  const std::size_t t = th_.div_newton;
  for (std::size_t n : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{4},
                        std::size_t{5}, std::size_t{9}, std::size_t{16}, std::size_t{31},
                        2 * t - 1, 2 * t, 4 * t + 1, 8 * t,
                        // divisions in blocks of half the divisor, with the
                        // wrapped Newton step
                        4 * th_.ntt_mul + 1, 8 * th_.ntt_mul + 2}) {
    for (auto shape : testing::kShapes) {
      SCOPED_TRACE(testing::Trace(GetParam(), n));
      auto a = ops_.Make(n, rx_, shape);
      const std::size_t m = (n + 1) / 2;
      Context ctx;
      Guarded s(m), rem(m + 1);
      ASSERT_EQ(SqrtRem(s.get(), rem.get(), a.data(), n, rx_, ctx), Status::kOk);
      Z za, zs, zr;
      testing::ToMpz(za.get(), a.data(), n, rx_);
      mpz_sqrtrem(zs.get(), zr.get(), za.get());
      EXPECT_TRUE(SameValue(s.get(), m, zs.get(), rx_)) << "root";
      EXPECT_TRUE(SameValue(rem.get(), m + 1, zr.get(), rx_)) << "remainder";
      EXPECT_TRUE(s.Intact() && rem.Intact());
      EXPECT_LE(ctx.PeakBytes(), SqrtScratchBytes(n));
    }
  }
}

TEST_P(LimbsDiv, SquareRootsOfSquaresAndOfTheirPredecessors) {
  for (std::size_t m : {1, 2, 7, 40, 333}) {
    SCOPED_TRACE(testing::Trace(GetParam(), m));
    auto x = ops_.Make(m, rx_, testing::Shape::kRunsOfMax);
    Z zx, zsq;
    testing::ToMpz(zx.get(), x.data(), m, rx_);
    mpz_mul(zsq.get(), zx.get(), zx.get());
    // A square x * x has the root x and remainder 0. One less has the root x - 1 and the remainder
    // 2x - 2, the largest that root allows: 100 gives 10 r 0, and 99 gives 9 r 18.
    for (int delta : {0, -1}) {
      Z z;
      mpz_set(z.get(), zsq.get());
      if (delta < 0) mpz_sub_ui(z.get(), z.get(), 1);
      auto a = testing::FromMpz(z.get(), rx_);
      // Sized from the limbs of the number itself, since the square of m limbs may fill 2m limbs
      // or one fewer.
      const std::size_t k = (a.size() + 1) / 2;
      std::vector<Limb> s(k), rem(k + 1);
      Context ctx;
      ASSERT_EQ(SqrtRem(s.data(), rem.data(), a.data(), a.size(), rx_, ctx), Status::kOk);
      Z zs, zr;
      mpz_sqrtrem(zs.get(), zr.get(), z.get());
      EXPECT_TRUE(SameValue(s.data(), k, zs.get(), rx_));
      EXPECT_TRUE(SameValue(rem.data(), k + 1, zr.get(), rx_));
    }
  }
  // The top limb of the operand may be zero, and zero itself has the root 0 and the remainder 0.
  std::vector<Limb> zero(3, 0), s(2), rem(3);
  Context ctx;
  ASSERT_EQ(SqrtRem(s.data(), rem.data(), zero.data(), 3, rx_, ctx), Status::kOk);
  EXPECT_EQ(s, std::vector<Limb>(2, 0));
  EXPECT_EQ(rem, std::vector<Limb>(3, 0));
}

// For an odd R, a number whose top limb is R/4 rounded down and which is
// still at least R^2m / 4 has no scale that normalises it in its own length
// (a scale of 2 overflows it); such roots once looped for ever.
TEST_P(LimbsDiv, SquareRootsJustAboveAQuarterOfTheirLength) {
  for (std::size_t m : {1, 2, 5, 40}) {
    SCOPED_TRACE(testing::Trace(GetParam(), m));
    Z radix, low, quarter_top, least;
    testing::SetRadix(radix.get(), rx_);
    mpz_pow_ui(low.get(), radix.get(), 2 * m - 1);                // R^(2m-1)
    mpz_fdiv_q_ui(quarter_top.get(), radix.get(), 4);              // R/4 rounded down
    mpz_mul(quarter_top.get(), quarter_top.get(), low.get());
    mpz_pow_ui(least.get(), radix.get(), 2 * m);
    mpz_cdiv_q_ui(least.get(), least.get(), 4);                    // R^2m / 4 rounded up
    Z all_low_max;
    mpz_add(all_low_max.get(), quarter_top.get(), low.get());
    mpz_sub_ui(all_low_max.get(), all_low_max.get(), 1);
    for (mpz_srcptr z : {static_cast<mpz_srcptr>(least.get()), static_cast<mpz_srcptr>(all_low_max.get())}) {
      auto a = testing::FromMpz(z, rx_);
      const std::size_t k = (a.size() + 1) / 2;
      std::vector<Limb> s(k), rem(k + 1);
      Context ctx;
      ASSERT_EQ(SqrtRem(s.data(), rem.data(), a.data(), a.size(), rx_, ctx), Status::kOk);
      Z zs, zr;
      mpz_sqrtrem(zs.get(), zr.get(), z);
      EXPECT_TRUE(SameValue(s.data(), k, zs.get(), rx_)) << "root";
      EXPECT_TRUE(SameValue(rem.data(), k + 1, zr.get(), rx_)) << "remainder";
      EXPECT_LE(ctx.PeakBytes(), SqrtScratchBytes(a.size()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBase, LimbsDiv, ::testing::ValuesIn(testing::AllBases()));

TEST(LimbsDivControl, AStopAbandonsDivisionAndRoot) {
  Radix rx = Radix::ForBase(10);
  Operands ops(3);
  auto a = ops.Make(4000, rx, testing::Shape::kUniform);
  auto b = ops.Make(1500, rx, testing::Shape::kUniform);
  // Room for 4000 - 1500 + 1 quotient limbs, a root of 4000 / 2 limbs and a remainder one limb
  // longer.
  std::vector<Limb> q(2501), r(1500), s(2000), rem(2001);
  std::atomic<bool> stop{true};
  Context ctx(&stop);
  EXPECT_EQ(DivRem(q.data(), r.data(), a.data(), 4000, b.data(), 1500, rx, ctx),
            Status::kInterrupted);
  // The flag stays set, so the root on the same context is abandoned too.
  EXPECT_EQ(SqrtRem(s.data(), rem.data(), a.data(), 4000, rx, ctx), Status::kInterrupted);
  EXPECT_EQ(ctx.LiveBytes(), 0u);
  // 64 bytes are eight limbs, too little for dividing by 1500 limbs. The status must name memory,
  // as this context has no stop flag.
  Context none(nullptr, 64);
  EXPECT_EQ(DivRem(q.data(), r.data(), a.data(), 4000, b.data(), 1500, rx, none),
            Status::kNoMemory);
}

}  // namespace
}  // namespace quelbrim::limbs
