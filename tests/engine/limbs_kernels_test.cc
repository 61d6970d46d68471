// The limb radix of every base and the linear kernels (add, subtract,
// multiply and divide by one limb, compare), checked against GMP, with the
// output equal to an input where the kernels allow it.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Guarded;
using testing::Operands;
using testing::SameValue;
using testing::Z;

TEST(LimbsRadix, HoldsTheLargestPowerOfTheBaseThatFitsAWord) {
  for (int base : testing::AllBases()) {
    Radix rx = Radix::ForBase(base);
    SCOPED_TRACE(base);
    EXPECT_EQ(rx.base, base);
    // A power of two shares no bit with its predecessor: 8 & 7 is 0, while 10 & 9 is 8.
    if ((base & (base - 1)) == 0) {
      EXPECT_TRUE(rx.binary);
      EXPECT_EQ(1 << rx.bits, base);
      EXPECT_EQ(rx.Max(), ~Limb{0});
      // In base 8 a digit takes 3 bits, so 21 digits fit in 64 bits and the 22nd needs a second
      // limb.
      EXPECT_EQ(rx.LimbsFor(64 / rx.bits + 1), 2u);
      // The checks below need a radix that fits in a word, but a binary limb uses all 64 bits.
      continue;
    }
    EXPECT_FALSE(rx.binary);
    // 128 bits hold the radix times one more factor of the base, a product that would wrap in 64
    // bits.
    unsigned __int128 r = 1;
    for (int i = 0; i < rx.digits; ++i) r *= static_cast<unsigned>(base);
    EXPECT_EQ(static_cast<Limb>(r), rx.r);
    // One more digit must overflow a word, which proves that no larger power fits. In base 10,
    // 10^19 is below 2^64 and 10^20 is above it.
    EXPECT_GT(r * static_cast<unsigned>(base), static_cast<unsigned __int128>(~Limb{0}));
    EXPECT_EQ(rx.LimbsFor(static_cast<std::size_t>(rx.digits)), 1u);
    EXPECT_EQ(rx.LimbsFor(static_cast<std::size_t>(rx.digits) + 1), 2u);
    EXPECT_EQ(rx.DigitsFor(3), 3u * static_cast<std::size_t>(rx.digits));
  }
  EXPECT_EQ(Radix::ForBase(10).r, 10'000'000'000'000'000'000ULL);
}

class LimbsLinear : public ::testing::TestWithParam<int> {
 protected:
  Radix rx_ = Radix::ForBase(GetParam());
  Operands ops_{static_cast<uint64_t>(GetParam())};

  // Sets z to the radix to the power n, the weight of a carry or borrow that leaves an n-limb
  // number. The tests use it to put the full value back together from the limbs and that carry.
  void Power(mpz_ptr z, std::size_t n) {
    testing::SetRadix(z, rx_);
    mpz_pow_ui(z, z, n);
  }
};

TEST_P(LimbsLinear, AddAndSubtractCarryLikeGmp) {
  for (std::size_t n : {1, 2, 3, 7, 20, 33}) {
    for (auto sa : testing::kShapes) {
      for (auto sb : {testing::Shape::kAllMax, testing::Shape::kUniform, testing::Shape::kTopOnly}) {
        SCOPED_TRACE(testing::Trace(GetParam(), n));
        auto a = ops_.Make(n, rx_, sa);
        auto b = ops_.Make(n, rx_, sb);
        Z za, zb, want, rn;
        testing::ToMpz(za.get(), a.data(), n, rx_);
        testing::ToMpz(zb.get(), b.data(), n, rx_);
        Power(rn.get(), n);

        Guarded r(n);
        Limb carry = AddN(r.get(), a.data(), b.data(), n, rx_);
        mpz_add(want.get(), za.get(), zb.get());
        Z got;
        testing::ToMpz(got.get(), r.get(), n, rx_);
        // The identity checked is a + b = r + carry * radix^n, so a wrong carry fails as surely as
        // a wrong limb.
        mpz_addmul_ui(got.get(), rn.get(), carry);
        EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0);
        EXPECT_TRUE(r.Intact());

        std::vector<Limb> s = a;  // output equal to the first input
        Limb borrow = SubN(s.data(), s.data(), b.data(), n, rx_);
        mpz_sub(want.get(), za.get(), zb.get());
        testing::ToMpz(got.get(), s.data(), n, rx_);
        // A borrow counts negatively: a - b = r - borrow * radix^n. With one decimal digit, 3 - 5
        // gives 8 and a borrow of 1, and 8 - 10 is -2.
        mpz_submul_ui(got.get(), rn.get(), borrow);
        EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0);
        EXPECT_EQ(borrow != 0, mpz_cmp(za.get(), zb.get()) < 0);
        // GMP promises only the sign of its comparison, so it is mapped to the exact 1, 0 or -1
        // expected from Compare.
        EXPECT_EQ(Compare(a.data(), b.data(), n), mpz_cmp(za.get(), zb.get()) > 0   ? 1
                                                  : mpz_cmp(za.get(), zb.get()) < 0 ? -1
                                                                                    : 0);
      }
    }
  }
}

TEST_P(LimbsLinear, LongerAndSingleLimbOperandsPropagateTheirCarry) {
  for (std::size_t n : {1, 2, 5, 17}) {
    // The second operand is never longer than the first: for n = 5 it has 1, 3 and 5 limbs.
    for (std::size_t m : {std::size_t{1}, n / 2 + 1, n}) {
      SCOPED_TRACE(testing::Trace(GetParam(), n, m));
      // With each limb at its maximum, a carry from the low limbs has to travel through the whole
      // number, past the end of the shorter operand.
      auto a = ops_.Make(n, rx_, testing::Shape::kAllMax);
      auto b = ops_.Make(m, rx_, testing::Shape::kUniform);
      Z za, zb, want, got, rn;
      testing::ToMpz(za.get(), a.data(), n, rx_);
      testing::ToMpz(zb.get(), b.data(), m, rx_);
      Power(rn.get(), n);
      std::vector<Limb> r = a;
      Limb carry = Add(r.data(), r.data(), n, b.data(), m, rx_);
      testing::ToMpz(got.get(), r.data(), n, rx_);
      mpz_addmul_ui(got.get(), rn.get(), carry);
      mpz_add(want.get(), za.get(), zb.get());
      EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0);
      EXPECT_EQ(carry, 1u);  // all-max plus anything non-zero carries out

      r = a;
      // The largest n-limb value is at least b, so no borrow can come out.
      EXPECT_EQ(Sub(r.data(), r.data(), n, b.data(), m, rx_), 0u);
      mpz_sub(want.get(), za.get(), zb.get());
      EXPECT_TRUE(SameValue(r.data(), n, want.get(), rx_));

      r = a;
      // Adding 1 to all-max limbs turns them to zero with a carry of 1. Taking 1 from that zero
      // borrows through each limb and restores a, so the two calls test each other.
      EXPECT_EQ(Add1(r.data(), r.data(), n, 1, rx_), 1u);
      EXPECT_TRUE(std::all_of(r.begin(), r.end(), [](Limb x) { return x == 0; }));
      EXPECT_EQ(Sub1(r.data(), r.data(), n, 1, rx_), 1u);
      EXPECT_EQ(r, a);
      // The top limb of a is not zero, so an operand with fewer limbs is smaller whatever its
      // limbs hold.
      EXPECT_EQ(CompareN(b.data(), m, a.data(), n), m < n ? -1 : mpz_cmp(zb.get(), za.get()) < 0 ? -1 : 1);
    }
  }
}

TEST_P(LimbsLinear, MultiplyAndDivideByOneLimbLikeGmp) {
  for (std::size_t n : {1, 2, 9, 40}) {
    for (auto shape : testing::kShapes) {
      SCOPED_TRACE(testing::Trace(GetParam(), n));
      auto a = ops_.Make(n, rx_, shape);
      auto acc = ops_.Make(n, rx_, testing::Shape::kRunsOfMax);
      Z za, zacc, zm, want, got, rn;
      testing::ToMpz(za.get(), a.data(), n, rx_);
      testing::ToMpz(zacc.get(), acc.data(), n, rx_);
      Power(rn.get(), n);
      // The last factor has its low bit set to keep it from being zero, because the same m is the
      // divisor for DivRem1 below.
      for (Limb m : {Limb{1}, Limb{2}, rx_.Max(), ops_.Limb1(rx_) | 1}) {
        testing::SetLimb(zm.get(), m);
        std::vector<Limb> r = a;
        Limb hi = Mul1(r.data(), r.data(), n, m, rx_);
        testing::ToMpz(got.get(), r.data(), n, rx_);
        mpz_addmul_ui(got.get(), rn.get(), hi);
        mpz_mul(want.get(), za.get(), zm.get());
        EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0);

        // Each kernel overwrites r, so it is loaded again before the next one. The runs of max
        // limbs in acc push the sums towards their largest carries.
        r = acc;
        hi = AddMul1(r.data(), a.data(), n, m, rx_);
        testing::ToMpz(got.get(), r.data(), n, rx_);
        mpz_addmul_ui(got.get(), rn.get(), hi);
        mpz_mul(want.get(), za.get(), zm.get());
        mpz_add(want.get(), want.get(), zacc.get());
        EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0);

        r = acc;
        Limb out = SubMul1(r.data(), a.data(), n, m, rx_);
        testing::ToMpz(got.get(), r.data(), n, rx_);
        Z hiz;
        testing::SetLimb(hiz.get(), out);
        // The limb returned is what has to be borrowed from above: acc - a * m = r - out *
        // radix^n. With one decimal digit, 5 - 9 * 9 = -76 gives r = 4 and out = 8, since 4 - 80 =
        // -76.
        mpz_submul(got.get(), rn.get(), hiz.get());
        mpz_mul(want.get(), za.get(), zm.get());
        mpz_sub(want.get(), zacc.get(), want.get());
        EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0);

        Guarded q(n);
        // The quotient keeps all n limbs, with zeros on top where it is shorter, and the remainder
        // is below m, so one limb holds it.
        Limb rem = DivRem1(q.get(), a.data(), n, m, rx_);
        Z zq, zr;
        mpz_tdiv_qr(zq.get(), zr.get(), za.get(), zm.get());
        EXPECT_TRUE(SameValue(q.get(), n, zq.get(), rx_));
        EXPECT_EQ(mpz_cmp_ui(zr.get(), 0) == 0, rem == 0);
        testing::ToMpz(got.get(), &rem, 1, rx_);
        EXPECT_EQ(mpz_cmp(got.get(), zr.get()), 0);
        EXPECT_TRUE(q.Intact());
        r = a;  // quotient over its own dividend
        EXPECT_EQ(DivRem1(r.data(), r.data(), n, m, rx_), rem);
        EXPECT_TRUE(SameValue(r.data(), n, zq.get(), rx_));
      }
    }
  }
}

TEST(LimbsNormalized, IgnoresOnlyTopZeros) {
  const Limb a[] = {0, 5, 0, 0};
  // For {0, 5, 0, 0} the two top zeros are dropped, but the zero below the 5 is part of the value,
  // so the length is 2. Looking at the first limb alone leaves nothing, hence 0.
  EXPECT_EQ(Normalized(a, 4), 2u);
  EXPECT_EQ(Normalized(a, 1), 0u);
  // Lengths 4 and 2 describe the same number, so CompareN must look past top zeros before it goes
  // by length.
  EXPECT_EQ(CompareN(a, 4, a, 2), 0);
}

// Runs each LimbsLinear test once for each base in AllBases.
INSTANTIATE_TEST_SUITE_P(EveryBase, LimbsLinear, ::testing::ValuesIn(testing::AllBases()));

}  // namespace
}  // namespace quelbrim::limbs
