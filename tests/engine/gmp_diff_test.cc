// The engine against GMP on random signed operands in every base: each
// operation's result must equal GMP's and be a valid record. The seed is
// fixed (QB_TEST_SEED replays another) and printed with every failure.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::testing {
namespace {

constexpr uint64_t kFixedSeed = 0x5eed'0b16'1d1f'f000;
// Enough rounds for the special cases picked by remainder: 13 for each of the two modulo 8, and 10
// for each modulo 10.
constexpr int kRounds = 100;
constexpr int kAddMulDigits = 3'000;
constexpr int kDivRootDigits = 1'500;  // division and root are quadratic with a Base factor
constexpr int kTextDigits = 300;

class EngineVsGmp : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    base_ = GetParam();
    // Adding the base gives the bases different operands from one seed.
    seed_ = TestSeed(kFixedSeed) + static_cast<uint64_t>(base_);
    UseBase(base_);
  }

  Num Make(const Mpz& v) { return Num(engine_, FromMpz(engine_, v)); }

  // Whether a produced record is valid and holds `expected`.
  ::testing::AssertionResult Holds(const char* what, const BigNum* p, const Mpz& expected) {
    // The order matters: a null record cannot be checked, and an invalid one should be reported
    // before its digits are converted. Check also catches what the comparison of values would
    // miss, such as a malformed record of the right value.
    if (p == nullptr) return ::testing::AssertionFailure() << what << ": null, " << ConsoleText();
    if (!engine_.Check(what, p)) return ::testing::AssertionFailure() << ConsoleText();
    Mpz got = ToMpz(p, base_);
    if (mpz_cmp(got, expected) != 0) {
      return ::testing::AssertionFailure() << what << " gave " << got.Decimal() << ", GMP "
                                           << expected.Decimal();
    }
    return ::testing::AssertionSuccess();
  }

  std::string Where(int round, const Mpz& a, const Mpz& b) const {
    auto cut = [](const std::string& s) { return s.size() > 80 ? s.substr(0, 80) + "..." : s; };
    // The base is subtracted again, so the printed number is the one to put in QB_TEST_SEED; SetUp
    // adds the base back.
    return "seed " + std::to_string(seed_ - static_cast<uint64_t>(base_)) + " (QB_TEST_SEED), base " +
           std::to_string(base_) + ", round " + std::to_string(round) + ", a = " + cut(a.Decimal()) +
           ", b = " + cut(b.Decimal());
  }

  int base_ = 10;
  uint64_t seed_ = 0;
};

TEST_P(EngineVsGmp, AddSubtractMultiplyCompare) {
  RandomNumbers rng(seed_);
  for (int round = 0; round < kRounds; ++round) {
    Mpz a = rng.Next(base_, kAddMulDigits), b = rng.Next(base_, kAddMulDigits);
    // Random operands would hardly ever cancel, so a zero sum and, in the next line, a zero
    // difference are forced.
    if (round % 8 == 0) mpz_neg(b, a);  // x + -x
    if (round % 8 == 1) b = a;          // x - x
    SCOPED_TRACE(Where(round, a, b));
    // One output handle serves three operations in turn, so each later one replaces the result
    // before it.
    Num x = Make(a), y = Make(b), out = Empty();
    Mpz expected;

    ASSERT_TRUE(engine_.Plus(x, y, out.h())) << ConsoleText();
    mpz_add(expected, a, b);
    EXPECT_TRUE(Holds("Plus", out, expected));
    ASSERT_TRUE(engine_.Minus(x, y, out.h())) << ConsoleText();
    mpz_sub(expected, a, b);
    EXPECT_TRUE(Holds("Minus", out, expected));
    ASSERT_TRUE(engine_.Times(x, y, out.h())) << ConsoleText();
    mpz_mul(expected, a, b);
    EXPECT_TRUE(Holds("Times", out, expected));

    // GMP promises just the sign of a comparison, while CmpNum and CmpMag return exactly -1, 0 or
    // 1.
    auto sign = [](int c) { return (c > 0) - (c < 0); };
    EXPECT_EQ(Engine::CmpNum(x, y), sign(mpz_cmp(a, b)));
    EXPECT_EQ(Engine::CmpMag(x, y), sign(mpz_cmpabs(a, b)));
  }
}

TEST_P(EngineVsGmp, FlooredDivisionAndRoot) {
  // A different constant in each of the later tests keeps them from replaying the number stream of
  // another.
  RandomNumbers rng(seed_ ^ 0xd1);
  for (int round = 0; round < kRounds; ++round) {
    Mpz a = rng.Next(base_, kDivRootDigits), b = rng.Next(base_, kDivRootDigits);
    // Divide refuses a zero divisor and GMP cannot take one either, so it becomes 1 in even rounds
    // and -1 in odd ones.
    if (mpz_sgn(b.get()) == 0) mpz_set_si(b, round % 2 == 0 ? 1 : -1);
    if (round % 10 == 0) mpz_mul(a, b, Mpz(static_cast<long>(round + 1)));  // exact quotients
    if (round % 10 == 1) mpz_add(a, a, b);
    SCOPED_TRACE(Where(round, a, b));
    Num x = Make(a), y = Make(b), q = Empty(), r = Empty();
    Mpz eq, er;

    ASSERT_TRUE(engine_.Divide(x, y, q.h(), r.h())) << ConsoleText();
    // The fdiv form rounds the quotient down, as Divide does; the remainder takes the sign of b.
    mpz_fdiv_qr(eq, er, a, b);
    EXPECT_TRUE(Holds("quotient", q, eq));
    EXPECT_TRUE(Holds("remainder", r, er));

    Mpz magnitude;
    // Root refuses negative numbers, so it gets the magnitude of a.
    mpz_abs(magnitude, a);
    // A squared operand makes the remainder exactly zero, which random numbers seldom do.
    if (round % 10 == 2) mpz_mul(magnitude, magnitude, magnitude);  // perfect squares
    Num m = Make(magnitude), root = Empty(), rem = Empty();
    ASSERT_TRUE(engine_.Root(m, root.h(), rem.h())) << ConsoleText();
    mpz_sqrtrem(eq, er, magnitude);
    EXPECT_TRUE(Holds("root", root, eq));
    EXPECT_TRUE(Holds("root remainder", rem, er));
  }
}

TEST_P(EngineVsGmp, Power) {
  RandomNumbers rng(seed_ ^ 0x90);
  for (int round = 0; round < kRounds; ++round) {
    // 25 digits raised to at most 60 keep the result near 1,500 digits. The exponent may be 0,
    // where both sides give 1.
    Mpz a = rng.Next(base_, 25);
    const auto n = static_cast<int32_t>(rng.Uniform(0, 60));
    // The exponent is reported in the place of b.
    SCOPED_TRACE(Where(round, a, Mpz(n)));
    Num x = Make(a), out = Empty();
    Mpz expected;
    ASSERT_TRUE(engine_.Power(x, n, out.h())) << ConsoleText();
    mpz_pow_ui(expected, a, static_cast<unsigned long>(n));
    EXPECT_TRUE(Holds("Power", out, expected));
  }
}

TEST_P(EngineVsGmp, TextBothWays) {
  RandomNumbers rng(seed_ ^ 0x7e);
  for (int round = 0; round < kRounds; ++round) {
    Mpz a = rng.Next(base_, kAddMulDigits);
    SCOPED_TRACE(Where(round, a, Mpz()));
    Num x = Make(a), back = Empty();
    const std::string form = engine_.GroupedForm(x);
    EXPECT_EQ(form, ExpectedGroupedForm(a, base_));
    // The grouped form reads back (with its sign letter and commas).
    ASSERT_TRUE(engine_.StoA(form, back.h())) << ConsoleText();
    EXPECT_TRUE(Holds("StoA of the grouped form", back, a));
    // GMP's own text, in lower case, read as a literal of the base.
    std::string literal = "0" + DigitsOf(a, base_);
    // Lower case makes the reader accept a to f, while the grouped form above covers the capitals.
    for (char& c : literal) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (mpz_sgn(a.get()) < 0) literal.insert(0, "-");
    ASSERT_TRUE(engine_.StoA(literal, back.h())) << ConsoleText();
    EXPECT_TRUE(Holds("StoA", back, a));
  }
}

// The text is decimal in every round, but the record is made in the base under test, so S10toA has
// to convert.
TEST_P(EngineVsGmp, DecimalText) {
  RandomNumbers rng(seed_ ^ 0x10);
  for (int round = 0; round < kRounds; ++round) {
    Mpz a = rng.Next(10, kTextDigits);
    SCOPED_TRACE(Where(round, a, Mpz()));
    std::string text = DigitsOf(a, 10);
    // Going from the end keeps an insertion from shifting places still to come. Stopping at i = 2
    // puts the leftmost comma after the first digit, and none lands behind the last.
    for (std::size_t i = text.size(); i > 1; --i) {  // commas anywhere, sometimes
      if (rng.Uniform(0, 9) == 0) text.insert(i - 1, ",");
    }
    // The sign goes in after the commas, so it stays in front; a number that is not negative gets
    // a plus about half the time.
    if (mpz_sgn(a.get()) < 0) text.insert(0, "-");
    else if (rng.Uniform(0, 1) == 1) text.insert(0, "+");
    Num out = Empty();
    ASSERT_TRUE(engine_.S10toA(text, out.h())) << ConsoleText();
    EXPECT_TRUE(Holds("S10toA", out, a)) << text;
  }
}

// Range leaves out its end, so the bases run from 2 to 16.
INSTANTIATE_TEST_SUITE_P(EveryBase, EngineVsGmp, ::testing::Range(2, 17),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return "Base" + std::to_string(param_info.param);
                         });

}  // namespace
}  // namespace quelbrim::testing
