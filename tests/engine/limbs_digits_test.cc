// The digit-byte kernels: a number times a small factor straight on its
// digit bytes, and unpacking to an exact count of digits, against GMP in
// every base, at lengths around the 8- and 16-digit groups, with runs of
// zeros and of the top digit.
#include <gtest/gtest.h>

#include <string>

#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Operands;
using testing::Z;

// n digits of base b: shape 0 random, 1 runs of b - 1, 2 runs of zeros,
// 3 all b - 1.
std::vector<uint8_t> Shaped(Operands& ops, std::size_t n, int b, int shape) {
  std::vector<uint8_t> d(n);
  for (std::size_t i = 0; i < n; ++i) {
    int v = static_cast<int>(ops.rng()() % static_cast<unsigned>(b));
    if (shape == 1) v = (i / 7) % 2 ? b - 1 : v;
    if (shape == 2) v = (i / 13) % 3 ? 0 : v;
    if (shape == 3) v = b - 1;
    d[i] = static_cast<uint8_t>(v);
  }
  return d;
}

void SetDigits(mpz_ptr z, const uint8_t* d, std::size_t n, int base) {
  std::string s;
  for (std::size_t i = n; i-- > 0;) s += "0123456789abcdef"[d[i]];
  mpz_set_str(z, s.empty() ? "0" : s.c_str(), base);
}

TEST(LimbsDigitsTimesSmall, MatchesGmpInEveryBase) {
  Operands ops(310);
  for (int base : testing::AllBases()) {
    const uint64_t bound = SmallFactorBound(base);
    for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 31, 32, 33, 100, 1001}) {
      for (int shape = 0; shape < 4; ++shape) {
        for (uint64_t m : {uint64_t{0}, uint64_t{1}, uint64_t(base - 1), bound - 1,
                           ops.rng()() % bound}) {
          SCOPED_TRACE(testing::Trace(base, n, static_cast<std::size_t>(m)));
          auto a = Shaped(ops, n, base, shape);
          std::vector<uint8_t> out(n + 1, 0xEE);
          Limb rest = DigitsTimesSmall(a.data(), n, m, out.data(), base);
          EXPECT_EQ(out[n], 0xEE) << "wrote past n digits";
          EXPECT_LT(rest, m == 0 ? 1 : m);
          Z za, got, low, want;
          SetDigits(za.get(), a.data(), n, base);
          mpz_mul_ui(want.get(), za.get(), m);
          SetDigits(low.get(), out.data(), n, base);
          mpz_ui_pow_ui(got.get(), static_cast<unsigned long>(base), n);
          mpz_mul_ui(got.get(), got.get(), rest);
          mpz_add(got.get(), got.get(), low.get());
          EXPECT_EQ(mpz_cmp(got.get(), want.get()), 0);
          // In place gives the same digits.
          Limb rest2 = DigitsTimesSmall(a.data(), n, m, a.data(), base);
          EXPECT_EQ(rest2, rest);
          EXPECT_TRUE(std::equal(a.begin(), a.end(), out.begin()));
        }
      }
    }
  }
}

// DigitsDivSmall of the digits a by d with an incoming rest against GMP,
// into a separate array (nothing written past it) and in place.
void ExpectDivSmallMatchesGmp(std::vector<uint8_t>& a, uint64_t d, uint64_t rest, int base) {
  const std::size_t n = a.size();
  std::vector<uint8_t> q(n + 1, 0xEE);
  const Limb got_rest = DigitsDivSmall(a.data(), n, d, q.data(), rest, base);
  EXPECT_EQ(q[n], 0xEE) << "wrote past n digits";
  Z za, want_q, want_r, got_q;
  SetDigits(za.get(), a.data(), n, base);
  mpz_ui_pow_ui(want_q.get(), static_cast<unsigned long>(base), n);
  mpz_mul_ui(want_q.get(), want_q.get(), rest);
  mpz_add(za.get(), za.get(), want_q.get());
  mpz_fdiv_qr_ui(want_q.get(), want_r.get(), za.get(), d);
  SetDigits(got_q.get(), q.data(), n, base);
  EXPECT_EQ(mpz_cmp(got_q.get(), want_q.get()), 0);
  EXPECT_EQ(got_rest, mpz_get_ui(want_r.get()));
  const Limb rest2 = DigitsDivSmall(a.data(), n, d, a.data(), rest, base);
  EXPECT_EQ(rest2, got_rest);
  EXPECT_TRUE(std::equal(a.begin(), a.end(), q.begin()));
}

// (rest * base^n + a) div d and mod d against GMP: lengths around the
// group of eight, every shape (the top digits give the longest runs of
// the largest dividends), divisors from 1 to base^8 - 1 and a rest from
// above up to d - 1; in place too.
TEST(LimbsDigitsDivSmall, MatchesGmpInEveryBase) {
  Operands ops(312);
  for (int base : testing::AllBases()) {
    const uint64_t bound = SmallFactorBound(base);
    for (std::size_t n : {0, 1, 7, 8, 9, 15, 16, 17, 23, 24, 25, 100, 1001}) {
      for (int shape = 0; shape < 4; ++shape) {
        for (uint64_t d : {uint64_t{1}, uint64_t{2}, uint64_t(base - 1), uint64_t(base),
                           uint64_t(base + 1), bound / base, bound - 1, ops.rng()() % bound + 1}) {
          for (uint64_t rest : {uint64_t{0}, d - 1, ops.rng()() % d}) {
            SCOPED_TRACE(testing::Trace(base, n, static_cast<std::size_t>(d)));
            auto a = Shaped(ops, n, base, shape);
            ExpectDivSmallMatchesGmp(a, d, rest, base);
          }
        }
      }
    }
  }
}

// Below its top n mod 16 digits the division takes sixteen digits a step,
// in one word while d base^16 <= 2^64 and in two above: the divisors on
// both sides of that limit (and the smallest two-word one where base^16
// alone reaches it), lengths around one and two such steps, the largest
// rest and the dividends of all top digits; in place too.
TEST(LimbsDigitsDivSmall, SixteenDigitStepsOnBothSidesOfTheOneWordLimit) {
  Operands ops(313);
  for (int base : testing::AllBases()) {
    Z limit, b16;
    mpz_ui_pow_ui(b16.get(), static_cast<unsigned long>(base), 16);
    mpz_ui_pow_ui(limit.get(), 2, 64);
    mpz_fdiv_q(limit.get(), limit.get(), b16.get());  // the largest one-word divisor, or 0 or 1
    const uint64_t one_word = mpz_get_ui(limit.get());
    std::vector<uint64_t> divisors = {one_word + 1, one_word + 2, SmallFactorBound(base) - 1};
    if (one_word >= 2) divisors.insert(divisors.end(), {one_word, one_word - 1, 2});
    for (std::size_t n : {15, 16, 17, 31, 32, 33, 48, 250}) {
      for (int shape : {0, 3}) {
        for (uint64_t d : divisors) {
          for (uint64_t rest : {uint64_t{0}, d - 1}) {
            SCOPED_TRACE(testing::Trace(base, n, static_cast<std::size_t>(d)));
            auto a = Shaped(ops, n, base, shape);
            ExpectDivSmallMatchesGmp(a, d, rest, base);
          }
        }
      }
    }
  }
}

TEST(LimbsDigitsN, WritesExactlyTheLowDigitsWithZerosAbove) {
  Operands ops(311);
  for (int base : testing::AllBases()) {
    Radix rx = Radix::ForBase(base);
    for (std::size_t n : {1, 8, 9, 16, 17, 40, 41, 64, 65, 333}) {
      for (int shape = 0; shape < 4; ++shape) {
        SCOPED_TRACE(testing::Trace(base, n, static_cast<std::size_t>(shape)));
        auto d = Shaped(ops, n, base, shape);
        d[n - 1] = static_cast<uint8_t>(base - 1);
        std::vector<Limb> l(rx.LimbsFor(n));
        std::size_t m = DigitsToLimbs(d.data(), n, l.data(), rx);
        for (std::size_t count : {std::size_t{0}, n / 2, n - 1, n, n + 1, n + 70}) {
          std::vector<uint8_t> out(count + 1, 0xEE);
          LimbsToDigitsN(l.data(), m, out.data(), count, rx);
          EXPECT_EQ(out[count], 0xEE) << "wrote past " << count << " digits";
          for (std::size_t i = 0; i < count; ++i)
            ASSERT_EQ(out[i], i < n ? d[i] : 0) << "digit " << i << " of " << count;
        }
      }
    }
  }
}

}  // namespace
}  // namespace quelbrim::limbs
