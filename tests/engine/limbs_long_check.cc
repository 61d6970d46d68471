// The limb routines at 1e5 to 1e7 digits against GMP: products, squares,
// divisions, roots and base conversions of the sizes the calculator's
// largest numbers reach, on one thread and, at 1e7 digits, on several. Run with the label "long" (make test-long); the
// default test run leaves it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/limbs/workers.h"
#include "tests/engine/limbs_oracle.h"

namespace quelbrim::limbs {
namespace {

using testing::Operands;
using testing::SameValue;
using testing::Z;

struct LongCase {
  std::size_t digits;
  unsigned threads;
};

void PrintTo(const LongCase& c, std::ostream* os) {
  *os << c.digits << " digits, " << c.threads << " threads";
}

// A context on the threads of the case.
class ThreadedContext : public Context {
 public:
  explicit ThreadedContext(Workers& workers) { SetWorkers(&workers); }
};

class LimbsLong : public ::testing::TestWithParam<LongCase> {
 protected:
  std::size_t digits_ = GetParam().digits;
  Workers workers_{GetParam().threads};
};

TEST_P(LimbsLong, ProductsAndSquares) {
  for (int base : {10, 16, 3}) {
    Radix rx = Radix::ForBase(base);
    Operands ops(digits_ + static_cast<std::size_t>(base));
    const std::size_t n = rx.LimbsFor(digits_);
    SCOPED_TRACE(testing::Trace(base, n));
    auto a = ops.Make(n, rx, testing::Shape::kUniform);
    auto b = ops.Make(n - n / 3, rx, testing::Shape::kRunsOfMax);
    Z za, zb, want;
    testing::ToMpz(za.get(), a.data(), a.size(), rx);
    testing::ToMpz(zb.get(), b.data(), b.size(), rx);
    std::vector<Limb> r(a.size() + b.size());
    ThreadedContext ctx(workers_);
    ASSERT_EQ(Mul(r.data(), a.data(), a.size(), b.data(), b.size(), rx, ctx), Status::kOk);
    mpz_mul(want.get(), za.get(), zb.get());
    EXPECT_TRUE(SameValue(r.data(), r.size(), want.get(), rx));
    r.resize(2 * n);
    ASSERT_EQ(Sqr(r.data(), a.data(), n, rx, ctx), Status::kOk);
    mpz_mul(want.get(), za.get(), za.get());
    EXPECT_TRUE(SameValue(r.data(), r.size(), want.get(), rx));
  }
}

TEST_P(LimbsLong, DivisionsAndRoots) {
  for (int base : {10, 16}) {
    Radix rx = Radix::ForBase(base);
    Operands ops(digits_ * 3 + static_cast<std::size_t>(base));
    const std::size_t n = rx.LimbsFor(digits_);
    SCOPED_TRACE(testing::Trace(base, n));
    auto a = ops.Make(2 * n + 3, rx, testing::Shape::kUniform);
    for (std::size_t nb : {n, n / 3 + 1, 3 * n / 2}) {
      auto b = ops.Make(nb, rx, testing::Shape::kRunsOfMax);
      Z za, zb, zq, zr;
      testing::ToMpz(za.get(), a.data(), a.size(), rx);
      testing::ToMpz(zb.get(), b.data(), nb, rx);
      mpz_tdiv_qr(zq.get(), zr.get(), za.get(), zb.get());
      std::vector<Limb> q(a.size() - nb + 1), r(nb);
      ThreadedContext ctx(workers_);
      ASSERT_EQ(DivRem(q.data(), r.data(), a.data(), a.size(), b.data(), nb, rx, ctx), Status::kOk);
      EXPECT_TRUE(SameValue(q.data(), q.size(), zq.get(), rx));
      EXPECT_TRUE(SameValue(r.data(), r.size(), zr.get(), rx));
    }
    const std::size_t m = (a.size() + 1) / 2;
    std::vector<Limb> s(m), rem(m + 1);
    ThreadedContext ctx(workers_);
    ASSERT_EQ(SqrtRem(s.data(), rem.data(), a.data(), a.size(), rx, ctx), Status::kOk);
    Z za, zs, zr;
    testing::ToMpz(za.get(), a.data(), a.size(), rx);
    mpz_sqrtrem(zs.get(), zr.get(), za.get());
    EXPECT_TRUE(SameValue(s.data(), m, zs.get(), rx));
    EXPECT_TRUE(SameValue(rem.data(), m + 1, zr.get(), rx));
  }
}

TEST_P(LimbsLong, BaseConversions) {
  Operands ops(digits_ * 5);
  std::vector<uint8_t> d(digits_);
  for (std::size_t i = 0; i < d.size(); ++i)
    d[i] = static_cast<uint8_t>(i + 1 == d.size() ? 7 : ops.rng()() % 10);
  std::string text;
  for (std::size_t i = d.size(); i-- > 0;) text += static_cast<char>('0' + d[i]);
  Z v;
  mpz_set_str(v.get(), text.c_str(), 10);
  for (int to : {16, 3, 2}) {
    SCOPED_TRACE(testing::Trace(10, digits_, static_cast<std::size_t>(to)));
    std::vector<uint8_t> out(ConvertedDigitsBound(d.size(), 10, to));
    std::size_t on = 0;
    ThreadedContext ctx(workers_);
    ASSERT_EQ(ConvertDigits(d.data(), d.size(), 10, out.data(), &on, to, ctx), Status::kOk);
    char* want = mpz_get_str(nullptr, to, v.get());
    std::string got;
    for (std::size_t i = on; i-- > 0;) got += "0123456789abcdef"[out[i]];
    EXPECT_TRUE(got == want) << "conversion differs";
    free(want);
    std::vector<uint8_t> back(ConvertedDigitsBound(on, to, 10));
    std::size_t bn = 0;
    ASSERT_EQ(ConvertDigits(out.data(), on, to, back.data(), &bn, 10, ctx), Status::kOk);
    EXPECT_EQ(bn, d.size());
    EXPECT_TRUE(std::equal(d.begin(), d.end(), back.begin()));
  }
}

// Products of about 2.1e7 and 4.2e7 digits each: transforms of 2^21 and
// 2^22, whose top level (one, then two) makes its factors as it goes, on
// one thread and on four.
class LimbsLongest : public ::testing::TestWithParam<std::size_t> {};

TEST_P(LimbsLongest, ProductsBeyondTheStoredTwiddles) {
  const Radix rx = Radix::ForBase(10);
  Operands ops(77);
  const std::size_t n = GetParam();
  auto a = ops.Make(n, rx, testing::Shape::kUniform);
  auto b = ops.Make(n - 1000, rx, testing::Shape::kRunsOfMax);
  Z za, zb, want;
  testing::ToMpz(za.get(), a.data(), a.size(), rx);
  testing::ToMpz(zb.get(), b.data(), b.size(), rx);
  mpz_mul(want.get(), za.get(), zb.get());
  for (unsigned threads : {1u, 4u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    Workers workers(threads);
    ThreadedContext ctx(workers);
    std::vector<Limb> r(a.size() + b.size());
    ASSERT_EQ(Mul(r.data(), a.data(), a.size(), b.data(), b.size(), rx, ctx), Status::kOk);
    EXPECT_TRUE(SameValue(r.data(), r.size(), want.get(), rx));
  }
}

INSTANTIATE_TEST_SUITE_P(Lengths, LimbsLongest, ::testing::Values(1'100'000, 2'200'000));

// Every group value v < B^8 of every base, as eight digit bytes: times 1
// on the digit bytes (the paired and the single group paths) and packed to
// limbs and back must give the digits again. The lane divisions are also
// checked exhaustively when the library compiles; this covers the words.
TEST(LimbsDigitGroups, EveryEightDigitValueRoundTrips) {
  constexpr std::size_t kBatch = 1 << 20;  // groups per pass
  for (int base : testing::AllBases()) {
    SCOPED_TRACE(testing::Trace(base, 8));
    const Radix rx = Radix::ForBase(base);
    const uint64_t bound = SmallFactorBound(base);
    std::vector<uint8_t> d(8 * kBatch + 8), out(d.size()), back(d.size());
    std::vector<Limb> l(rx.LimbsFor(d.size()) + 1);
    uint8_t counter[8] = {};  // the next value's digits, counted up like an odometer
    for (uint64_t first = 0; first < bound; first += kBatch) {
      const std::size_t groups = static_cast<std::size_t>(std::min<uint64_t>(kBatch, bound - first));
      for (std::size_t g = 0; g < groups; ++g) {
        std::copy(counter, counter + 8, d.begin() + static_cast<std::ptrdiff_t>(8 * g));
        for (std::size_t i = 0; i < 8 && ++counter[i] == base; ++i) counter[i] = 0;
      }
      // One more group, so that the count is odd and the single path runs too.
      std::fill(d.begin() + static_cast<std::ptrdiff_t>(8 * groups), d.end(), uint8_t{1});
      const std::size_t n = 8 * groups + 8;
      ASSERT_EQ(DigitsTimesSmall(d.data(), n, 1, out.data(), base), 0u);
      ASSERT_TRUE(std::equal(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n), out.begin()));
      std::size_t m = DigitsToLimbs(d.data(), n, l.data(), rx);
      LimbsToDigitsN(l.data(), m, back.data(), n, rx);
      ASSERT_TRUE(std::equal(d.begin(), d.begin() + static_cast<std::ptrdiff_t>(n), back.begin()));
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Digits, LimbsLong,
                         ::testing::Values(LongCase{100'000, 1}, LongCase{1'000'000, 1},
                                           LongCase{10'000'000, 1}, LongCase{10'000'000, 4}),
                         [](const auto& param_info) {
                           return std::to_string(param_info.param.digits) + "digits" +
                                  std::to_string(param_info.param.threads) + "threads";
                         });

}  // namespace
}  // namespace quelbrim::limbs
