// The sums and one-limb products of the limb library on each of their
// roads (the processor's own code, the portable code, the plain loops) in
// every base, at every length up to 200 and a few long ones, and in shares
// on 1, 2 and 7 threads: the same limbs and carries as the plain loops and
// as GMP, with the output equal to an input.
#include <gtest/gtest.h>

#include <vector>

#include "engine/limbs/arith.h"
#include "engine/limbs/workers.h"
#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Guarded;
using testing::Operands;
using testing::Shape;
using testing::Z;

constexpr Road kFastRoads[] = {Road::kBest, Road::kPortable};

// The factors every product is tried with: the edges of the short road
// (0, 1, 2^32 - 1 and 2^32, which leaves it), a factorial loop's, and the
// largest limb.
std::vector<Limb> Factors(const Radix& rx, Operands& ops) {
  std::vector<Limb> m = {0, 1, 2, 49999, (Limb{1} << 18) - 1, (Limb{1} << 32) - 1,
                         Limb{1} << 32, rx.Max(), ops.Limb1(rx) >> 32, ops.Limb1(rx)};
  return m;
}

// a * m + carry R^n == want (a * m from GMP).
::testing::AssertionResult ProductLikeGmp(const std::vector<Limb>& a, Limb m, const Limb* r,
                                          Limb carry, const Radix& rx) {
  Z want, got, top;
  testing::ToMpz(want.get(), a.data(), a.size(), rx);
  Z zm;
  testing::SetLimb(zm.get(), m);
  mpz_mul(want.get(), want.get(), zm.get());
  testing::ToMpz(got.get(), r, a.size(), rx);
  testing::SetRadix(top.get(), rx);
  mpz_pow_ui(top.get(), top.get(), a.size());
  Z zc;
  testing::SetLimb(zc.get(), carry);
  mpz_addmul(got.get(), top.get(), zc.get());
  if (mpz_cmp(got.get(), want.get()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "product differs from GMP's";
}

::testing::AssertionResult SumLikeGmp(const std::vector<Limb>& a, const std::vector<Limb>& b,
                                      const Limb* r, Limb carry, const Radix& rx) {
  Z want, zb, got, top;
  testing::ToMpz(want.get(), a.data(), a.size(), rx);
  testing::ToMpz(zb.get(), b.data(), b.size(), rx);
  mpz_add(want.get(), want.get(), zb.get());
  testing::ToMpz(got.get(), r, a.size(), rx);
  testing::SetRadix(top.get(), rx);
  mpz_pow_ui(top.get(), top.get(), a.size());
  mpz_addmul_ui(got.get(), top.get(), carry);
  if (mpz_cmp(got.get(), want.get()) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "sum differs from GMP's";
}

// The sum on one road, in radix R or 2^64.
Limb AddOnRoad(const Radix& rx, Limb* r, const Limb* a, const Limb* b, std::size_t n, Road road) {
  if (rx.binary) return AddNBin(r, a, b, n, road);
  return AddNGen(GenArith(rx), r, a, b, n, road);
}

// The number 1 in n >= 1 limbs.
std::vector<Limb> One(std::size_t n) {
  std::vector<Limb> v{1};
  v.resize(n, 0);
  return v;
}

// Lengths 0 .. 200 and a few long ones; GMP checks a few of them, the
// plain loops all.
std::vector<std::size_t> Lengths() {
  std::vector<std::size_t> n;
  for (std::size_t i = 0; i <= 200; ++i) n.push_back(i);
  for (std::size_t i : {1023, 4096, 4099}) n.push_back(i);
  return n;
}

bool CheckedByGmp(std::size_t n) {
  for (std::size_t c : {1, 3, 4, 5, 8, 63, 64, 65, 200, 4099})
    if (n == c) return true;
  return false;
}

class LimbsLinearRoads : public ::testing::TestWithParam<int> {
 protected:
  Radix rx_ = Radix::ForBase(GetParam());
  Operands ops_{static_cast<uint64_t>(GetParam()) * 7 + 1};
};

TEST_P(LimbsLinearRoads, ProductsByOneLimbMatchThePlainLoopAndGmp) {
  if (rx_.binary) GTEST_SKIP() << "radix 2^64 has one road";
  const GenArith ar(rx_);
  for (std::size_t n : Lengths()) {
    for (Shape shape : {Shape::kUniform, Shape::kAllMax, Shape::kRunsOfZero}) {
      const auto a = ops_.Make(n, rx_, shape);
      for (Limb m : Factors(rx_, ops_)) {
        SCOPED_TRACE(testing::Trace(GetParam(), n) + ", factor " + std::to_string(m));
        std::vector<Limb> want(n);
        const Limb want_carry = Mul1Gen(ar, want.data(), a.data(), n, m, Road::kPlain);
        if (CheckedByGmp(n)) {
          ASSERT_TRUE(ProductLikeGmp(a, m, want.data(), want_carry, rx_));
        }
        for (Road road : kFastRoads) {
          Guarded r(n);
          ASSERT_EQ(Mul1Gen(ar, r.get(), a.data(), n, m, road), want_carry);
          ASSERT_TRUE(std::equal(want.begin(), want.end(), r.get()));
          ASSERT_TRUE(r.Intact());
          std::vector<Limb> in_place = a;
          ASSERT_EQ(Mul1Gen(ar, in_place.data(), in_place.data(), n, m, road), want_carry);
          ASSERT_EQ(in_place, want);
        }
      }
    }
  }
}

// Limbs R / B^j times B^j: each product is R itself, just above the
// estimate of its quotient, and the comparison with R decides the limb.
TEST_P(LimbsLinearRoads, ProductsOfExactlyTheRadixCarryOne) {
  if (rx_.binary) GTEST_SKIP() << "radix 2^64 has one road";
  const GenArith ar(rx_);
  Limb power = 1;
  for (int j = 1; j <= 3; ++j) {
    power *= rx_.base;
    for (std::size_t n : {1, 2, 4, 5, 9}) {
      SCOPED_TRACE(testing::Trace(GetParam(), n) + ", factor " + std::to_string(power));
      const std::vector<Limb> a(n, rx_.r / power);
      std::vector<Limb> want{0};  // R^n + (R^n - 1) / (R - 1) - 1
      want.resize(n, 1);
      for (Road road : {Road::kBest, Road::kPortable, Road::kPlain}) {
        std::vector<Limb> r(n);
        ASSERT_EQ(Mul1Gen(ar, r.data(), a.data(), n, power, road), 1u);
        ASSERT_EQ(r, want);
      }
    }
  }
}

TEST_P(LimbsLinearRoads, SumsMatchThePlainLoopAndGmp) {
  for (std::size_t n : Lengths()) {
    for (auto [sa, sb] : {std::pair{Shape::kUniform, Shape::kUniform},
                          std::pair{Shape::kAllMax, Shape::kAllMax},
                          std::pair{Shape::kRunsOfMax, Shape::kRunsOfZero}}) {
      SCOPED_TRACE(testing::Trace(GetParam(), n));
      const auto a = ops_.Make(n, rx_, sa);
      const auto b = ops_.Make(n, rx_, sb);
      std::vector<Limb> want(n);
      const Limb want_carry = AddOnRoad(rx_, want.data(), a.data(), b.data(), n, Road::kPlain);
      if (CheckedByGmp(n)) {
        ASSERT_TRUE(SumLikeGmp(a, b, want.data(), want_carry, rx_));
      }
      for (Road road : kFastRoads) {
        Guarded r(n);
        ASSERT_EQ(AddOnRoad(rx_, r.get(), a.data(), b.data(), n, road), want_carry);
        ASSERT_TRUE(std::equal(want.begin(), want.end(), r.get()));
        ASSERT_TRUE(r.Intact());
        std::vector<Limb> first = a;  // output equal to either input
        std::vector<Limb> second = b;
        ASSERT_EQ(AddOnRoad(rx_, first.data(), first.data(), b.data(), n, road), want_carry);
        ASSERT_EQ(AddOnRoad(rx_, second.data(), a.data(), second.data(), n, road),
                  want_carry);
        ASSERT_EQ(first, want);
        ASSERT_EQ(second, want);
      }
    }
  }
}

// R^n - 1 plus one, and plus R^n - 1: a carry through every limb, on each
// road, for every length of the four-limb steps and their tail.
TEST_P(LimbsLinearRoads, SumsCarryThroughEveryLimb) {
  for (std::size_t n = 1; n <= 40; ++n) {
    SCOPED_TRACE(testing::Trace(GetParam(), n));
    const std::vector<Limb> all_max(n, rx_.Max());
    const auto one = One(n);
    for (Road road : {Road::kBest, Road::kPortable, Road::kPlain}) {
      std::vector<Limb> r(n);
      ASSERT_EQ(AddOnRoad(rx_, r.data(), all_max.data(), one.data(), n, road), 1u);
      ASSERT_EQ(r, std::vector<Limb>(n, 0));
      ASSERT_EQ(AddOnRoad(rx_, r.data(), one.data(), all_max.data(), n, road), 1u);
      ASSERT_EQ(r, std::vector<Limb>(n, 0));
      ASSERT_EQ(AddOnRoad(rx_, r.data(), all_max.data(), all_max.data(), n, road), 1u);
      std::vector<Limb> doubled(n, rx_.Max());
      doubled[0] = rx_.Max() - 1;
      ASSERT_EQ(r, doubled);
    }
  }
}

// Lengths around the share sizes, and operands whose carries run through
// whole shares: the shares of 1, 2 and 7 threads give the limbs and the
// carry of one thread.
class LimbsLinearShares : public LimbsLinearRoads {
 protected:
  static std::vector<std::size_t> LongLengths() {
    constexpr std::size_t kShare = kLinearShareLimbs;
    return {1, 2 * kShare - 1, 2 * kShare, 2 * kShare + 1, 7 * kShare + 5, 9 * kShare - 3};
  }
  // Limbs of 1, with the first share's top limb 2: a * (R - 1) is R - 1
  // in every limb above the first share, which the first share's carry
  // then runs through.
  std::vector<Limb> Ones(std::size_t n) {
    std::vector<Limb> a(n, 1);
    a[n / 8] = 2;
    return a;
  }
};

TEST_P(LimbsLinearShares, ProductsGiveTheLimbsOfOneThread) {
  for (std::size_t n : LongLengths()) {
    const auto uniform = ops_.Make(n, rx_, Shape::kUniform);
    const auto ones = Ones(n);
    for (const auto* a : {&uniform, &ones}) {
      for (Limb m : {Limb{49999}, (Limb{1} << 32) - 1, rx_.Max()}) {
        SCOPED_TRACE(testing::Trace(GetParam(), n) + ", factor " + std::to_string(m));
        std::vector<Limb> want(n);
        const Limb want_carry = Mul1(want.data(), a->data(), n, m, rx_);
        if (n == 2 * kLinearShareLimbs + 1) {
          ASSERT_TRUE(ProductLikeGmp(*a, m, want.data(), want_carry, rx_));
        }
        for (unsigned threads : {1u, 2u, 7u}) {
          Workers workers(threads);
          Guarded r(n);
          ASSERT_EQ(Mul1(r.get(), a->data(), n, m, rx_, &workers), want_carry);
          ASSERT_TRUE(std::equal(want.begin(), want.end(), r.get())) << threads << " threads";
          ASSERT_TRUE(r.Intact());
          std::vector<Limb> in_place = *a;
          ASSERT_EQ(Mul1(in_place.data(), in_place.data(), n, m, rx_, &workers), want_carry);
          ASSERT_EQ(in_place, want) << threads << " threads";
        }
      }
    }
  }
}

TEST_P(LimbsLinearShares, SumsGiveTheLimbsOfOneThread) {
  for (std::size_t na : LongLengths()) {
    const std::vector<Limb> all_max(na, rx_.Max());
    const auto one = One(na);
    const auto uniform_a = ops_.Make(na, rx_, Shape::kUniform);
    const auto uniform_b = ops_.Make(na, rx_, Shape::kUniform);
    // b as long as a, shorter by a share and a half, and of one limb.
    for (std::size_t nb : {na, na - std::min(na - 1, std::size_t{3000}), std::size_t{1}}) {
      for (auto [a, b] : {std::pair{&all_max, &one}, std::pair{&uniform_a, &uniform_b},
                          std::pair{&all_max, &all_max}}) {
        SCOPED_TRACE(testing::Trace(GetParam(), na, nb));
        std::vector<Limb> want(na);
        const Limb want_carry = Add(want.data(), a->data(), na, b->data(), nb, rx_);
        if (na == 2 * kLinearShareLimbs + 1) {
          const std::vector<Limb> short_b(b->begin(), b->begin() + static_cast<long>(nb));
          ASSERT_TRUE(SumLikeGmp(*a, short_b, want.data(), want_carry, rx_));
        }
        for (unsigned threads : {1u, 2u, 7u}) {
          Workers workers(threads);
          Guarded r(na);
          ASSERT_EQ(Add(r.get(), a->data(), na, b->data(), nb, rx_, &workers), want_carry);
          ASSERT_TRUE(std::equal(want.begin(), want.end(), r.get())) << threads << " threads";
          ASSERT_TRUE(r.Intact());
          std::vector<Limb> in_place = *a;
          ASSERT_EQ(Add(in_place.data(), in_place.data(), na, b->data(), nb, rx_, &workers),
                    want_carry);
          ASSERT_EQ(in_place, want) << threads << " threads";
        }
      }
    }
  }
}

TEST_P(LimbsLinearShares, CopiesGiveEveryLimbAndNoMore) {
  for (std::size_t n : LongLengths()) {
    const auto a = ops_.Make(n, rx_, Shape::kUniform);
    for (unsigned threads : {1u, 2u, 7u}) {
      SCOPED_TRACE(testing::Trace(GetParam(), n) + ", " + std::to_string(threads) + " threads");
      Workers workers(threads);
      Guarded r(n);
      Copy(r.get(), a.data(), n, &workers);
      ASSERT_TRUE(std::equal(a.begin(), a.end(), r.get()));
      ASSERT_TRUE(r.Intact());
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBase, LimbsLinearRoads, ::testing::ValuesIn(testing::AllBases()));
INSTANTIATE_TEST_SUITE_P(EveryBase, LimbsLinearShares, ::testing::ValuesIn(testing::AllBases()));

}  // namespace
}  // namespace quelbrim::limbs
