// The record routines at 1e5 to 1e7 digits against GMP. Run with the label
// "long" (make test-long); the default test run leaves it out.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::testing {
namespace {

// Runs the engine's multiplication, division, root, power and base conversion on very long
// numbers. RecordLong builds each operand twice from one digit string, as a record and as a GMP
// integer, applies the same operation to both, and lets Holds compare value and allocated size.
// RecordAtImax works at the largest digit count, where it uses operands whose product is known in
// advance instead of GMP. Both fixtures must select the base before they build records.
constexpr uint64_t kFixedSeed = 0x10e6'7ec0'4d00'0001;
constexpr char kDigitChars[] = "0123456789ABCDEF";

// --- Records straight from digit text ---

enum class Shape { kUniform, kRuns, kAllTop };

// n digits in `base`, most significant first, the first one not zero.
std::string DigitText(std::mt19937_64& gen, int base, std::size_t n, Shape shape) {
  std::string text(n, '0');
  std::uniform_int_distribution<int> digit(0, base - 1);
  for (std::size_t i = 0; i < n; ++i) {
    int d = base - 1;
    if (shape == Shape::kUniform) d = digit(gen);
    // Blocks of 997 digits cycle through random, zero and top digits: positions 0 to 996 are
    // random, 997 to 1993 zero, 1994 to 2990 base - 1, and then random again.
    if (shape == Shape::kRuns)
      d = (i / 997) % 3 == 0 ? digit(gen) : (i / 997) % 3 == 1 ? 0 : base - 1;
    text[i] = kDigitChars[d];
  }
  // A random first digit can be zero, which would make the number shorter than the n digits
  // promised.
  if (text[0] == '0') text[0] = '1';
  return text;
}

// The parameter is a pair: the base, then the digit count.
class RecordLong : public EngineTest, public ::testing::WithParamInterface<std::tuple<int, int>> {
 protected:
  void SetUp() override {
    base_ = std::get<0>(GetParam());
    digits_ = static_cast<std::size_t>(std::get<1>(GetParam()));
    seed_ = TestSeed(kFixedSeed);
    // Adding the digit count and the base gives the instances different operands under one seed,
    // and the printed seed_ is still enough to replay any of them.
    gen_.seed(seed_ + digits_ + static_cast<uint64_t>(base_));
    UseBase(base_);
  }

  std::string Trace() const {
    return "base " + std::to_string(base_) + ", " + std::to_string(digits_) + " digits, seed " +
           std::to_string(seed_) + " (QB_TEST_SEED replays it)";
  }

  // A record and its GMP value from n digits of text.
  struct Operand {
    // Both members must stand for the same number, so a test that changes the sign of one has to
    // change the other.
    Num record;
    Mpz value;
  };
  Operand Make(std::size_t n, Shape shape, int sign = 1) {
    const std::string text = DigitText(gen_, base_, n, shape);
    Operand op{Num(engine_), Mpz()};
    // The text has no sign, so both sides start from the magnitude; the record takes its sign from
    // Sg and the GMP value is negated at the end.
    mpz_set_str(op.value, text.c_str(), base_);
    EXPECT_TRUE(engine_.Garr(op.record.h(), static_cast<int32_t>(n) + Sfix));
    BigNum* p = op.record.get();
    p->Sg = static_cast<int8_t>(sign);
    p->Sz = static_cast<int32_t>(n);
    // The text runs from the most significant digit and the record from the least significant, so
    // the index is reversed. The digits are stored directly, without the engine's own base
    // conversion, so a fault there cannot spoil the operands.
    for (std::size_t i = 0; i < n; ++i) {
      const char c = text[n - 1 - i];
      quelbrim::Digits(p)[i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
    }
    if (sign < 0) mpz_neg(op.value, op.value);
    return op;
  }

  ::testing::AssertionResult Holds(const char* what, const BigNum* p, const Mpz& expected,
                                   int64_t bytes) {
    // The order matters: a null record cannot be examined, and the record must pass Check before
    // its digits are read for the comparison.
    if (p == nullptr) return ::testing::AssertionFailure() << what << ": null; " << ConsoleText();
    if (!engine_.Check(what, p)) return ::testing::AssertionFailure() << ConsoleText();
    if (mpz_cmp(ToMpz(p, base_), expected) != 0) {
      return ::testing::AssertionFailure() << what << " differs from GMP";
    }
    const int64_t got = p->Bytes;
    // A negative bytes value skips the size check, for callers that do not predict the allocation.
    if (bytes >= 0 && got != bytes) {
      return ::testing::AssertionFailure() << what << ": Bytes " << got << ", expected " << bytes;
    }
    return ::testing::AssertionSuccess();
  }

  int base_ = 10;
  std::size_t digits_ = 0;
  uint64_t seed_ = 0;
  std::mt19937_64 gen_;
};

TEST_P(RecordLong, ProductAndSquare) {
  SCOPED_TRACE(Trace());
  Operand a = Make(digits_, Shape::kUniform, -1);
  Operand b = Make(digits_ - digits_ / 3, Shape::kRuns);
  // The lengths are read now because squaring in place later replaces a's record, and the expected
  // size of the square depends on the old Sz.
  const int64_t sa = a.record.get()->Sz, sb = b.record.get()->Sz;
  Num out = Empty();
  ASSERT_TRUE(engine_.Times(a.record, b.record, out.h())) << ConsoleText();
  Mpz want;
  mpz_mul(want, a.value, b.value);
  // The size follows the operand lengths, even if the product has one digit fewer: for 100,000
  // digits, 100,000 + 66,667 + Sfix bytes.
  EXPECT_TRUE(Holds("product", out, want, sa + sb + Sfix));
  // One record is both factors and the output, so its digits must remain readable until the
  // product is complete.
  ASSERT_TRUE(engine_.Times(a.record, a.record, a.record.h())) << ConsoleText();
  mpz_mul(want, a.value, a.value);
  EXPECT_TRUE(Holds("square in place", a.record, want, 2 * sa + Sfix));
}

TEST_P(RecordLong, QuotientAndRoot) {
  SCOPED_TRACE(Trace());
  Operand a = Make(2 * digits_ + 3, Shape::kUniform, -1);
  Operand b = Make(digits_, Shape::kRuns);
  Num q = Empty(), r = Empty();
  ASSERT_TRUE(engine_.Divide(a.record, b.record, q.h(), r.h())) << ConsoleText();
  Mpz want_q, want_r, trunc_q;
  // Divide rounds the quotient down, which differs from truncation here because a is negative and
  // b positive: -7 by 2 gives -4 with remainder 1, not -3 with -1. The truncated quotient is kept
  // only to predict the allocation.
  mpz_fdiv_qr(want_q, want_r, a.value, b.value);
  mpz_tdiv_q(trunc_q, a.value, b.value);
  // Signs differ: with a remainder the quotient comes from Minus (a Sum of
  // |q| and one) and the remainder from Minus (a Dif over the divisor's
  // length); without one both are Divd's records.
  const int64_t sa = a.record.get()->Sz, sb = b.record.get()->Sz;
  const int64_t q_digits = static_cast<int64_t>(DigitsOf(trunc_q, base_).size());
  // This has to be settled before want_r is reused for the root's remainder.
  const bool exact = mpz_sgn(want_r.get()) == 0;
  EXPECT_TRUE(Holds("quotient", q, want_q, exact ? sa - sb + 12 : q_digits + 12));
  EXPECT_TRUE(Holds("remainder", r, want_r, exact ? sa + Sfix : sb + Sfix));

  // Root refuses negative numbers, so the sign is dropped on both sides. The length is unchanged
  // and sa still holds.
  mpz_abs(a.value, a.value);
  a.record.get()->Sg = 1;
  Num s = Empty(), rest = Empty();
  ASSERT_TRUE(engine_.Root(a.record, s.h(), rest.h())) << ConsoleText();
  Mpz want_s;
  mpz_sqrtrem(want_s, want_r, a.value);
  // The root has half the digits, rounded up: sa = 200,003 gives 100,002. Its remainder is
  // expected in a record of the radicand's full length.
  EXPECT_TRUE(Holds("root", s, want_s, (sa + 1) / 2 + Sfix));
  EXPECT_TRUE(Holds("root remainder", rest, want_r, sa + Sfix));
}

TEST_P(RecordLong, PowerAndBaseChange) {
  SCOPED_TRACE(Trace());
  // 7^k of about digits_ digits.
  Num seven = Empty();
  ASSERT_TRUE(engine_.LtoA(7, seven.h()));
  const double digits_per_step = std::log(7.0) / std::log(static_cast<double>(base_));
  // Each factor of 7 adds log 7 / log base digits. In base 10 that is about 0.845, so 100,000
  // digits give k = 118,329; in base 7 it is 1, and the power is a 1 followed by k zeros.
  const auto k = static_cast<int32_t>(static_cast<double>(digits_) / digits_per_step);
  Num out = Empty();
  ASSERT_TRUE(engine_.Power(seven, k, out.h())) << ConsoleText();
  Mpz want;
  mpz_pow_ui(want, Mpz(7), static_cast<unsigned long>(k));
  EXPECT_TRUE(Holds("power", out, want, -1));

  // The digits of another base converted into this one.
  const int from = base_ == 10 ? 16 : 10;
  const std::string text = DigitText(gen_, from, digits_, Shape::kUniform);
  std::vector<uint8_t> digits(text.size());
  // ConvertFrom takes digit values, not characters, with the least significant first.
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[text.size() - 1 - i];
    digits[i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  Num converted = Empty();
  ASSERT_TRUE(engine_.ConvertFrom(digits.data(), static_cast<int32_t>(digits.size()),
                                  static_cast<uint8_t>(from), converted.h()))
      << ConsoleText();
  mpz_set_str(want, text.c_str(), from);
  EXPECT_TRUE(Holds("base change", converted, want, -1));
}

// Test names may hold only letters, digits and underscores, which gives names such as
// Base10Digits100000.
std::string LongName(const ::testing::TestParamInfo<std::tuple<int, int>>& param) {
  return "Base" + std::to_string(std::get<0>(param.param)) + "Digits" +
         std::to_string(std::get<1>(param.param));
}

INSTANTIATE_TEST_SUITE_P(Large, RecordLong,
                         ::testing::Combine(::testing::Values(10, 16),
                                            ::testing::Values(100'000, 1'000'000, 10'000'000)),
                         LongName);
INSTANTIATE_TEST_SUITE_P(OddBase, RecordLong,
                         ::testing::Combine(::testing::Values(7),
                                            ::testing::Values(100'000, 1'000'000)),
                         LongName);

// --- Products at the digit limit ---

// Factors whose lengths add up to imax + 1, a short one and a balanced pair:
// the product fails with " Times: OverCarry," (output and heap as they were)
// exactly when it needs imax + 1 digits; Base^(sa-1) * Base^(sb-1) fits in
// imax digits.
class RecordAtImax : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  // A positive record of n digits: all Base - 1, or a 1 followed by zeros.
  Num Filled(int32_t n, bool all_top) {
    Num p(engine_);
    EXPECT_TRUE(engine_.Garr(p.h(), n + Sfix));
    p.get()->Sg = 1;
    p.get()->Sz = n;
    // Every digit is one byte, so a single memset fills the number; for the power of the base the
    // top digit, at index n - 1, is then set to 1.
    std::memset(quelbrim::Digits(p.get()), all_top ? engine_.Base() - 1 : 0,
                static_cast<std::size_t>(n));
    if (!all_top) quelbrim::Digits(p.get())[n - 1] = 1;
    return p;
  }
};

TEST_P(RecordAtImax, OverCarryExactlyWhenTheProductNeedsTheExtraDigit) {
  UseBase(GetParam());
  for (int32_t sb : {5, 31, 50'000'000}) {
    // The lengths always add up to imax + 1. On a small scale, 99 * 9 = 891 needs all 2 + 1
    // digits, while 10 * 1 = 10 needs one fewer.
    const int32_t sa = imax + 1 - sb;
    SCOPED_TRACE("base " + std::to_string(GetParam()) + ", " + std::to_string(sa) + " by " +
                 std::to_string(sb) + " digits");
    {
      // The inner block releases these huge records before the next pair is built.
      Num a = Filled(sa, true), b = Filled(sb, true), out = N("07");
      // Counted once the operands and the output exist, so a working record left behind by the
      // failed product would show up.
      const int64_t live = engine_.heap().LiveBlocks();
      ClearConsole();
      EXPECT_FALSE(engine_.Times(a, b, out.h()));
      EXPECT_EQ(ConsoleText(), " Times: OverCarry,");
      EXPECT_EQ(engine_.heap().LiveBlocks(), live);
      EXPECT_EQ(G(out), "+7");
    }
    Num a = Filled(sa, false), b = Filled(sb, false), out = N("07");
    ClearConsole();
    ASSERT_TRUE(engine_.Times(a, b, out.h())) << ConsoleText();
    ASSERT_TRUE(engine_.Check("product", out)) << ConsoleText();
    const int32_t sz = out.get()->Sz, bytes = out.get()->Bytes;
    EXPECT_EQ(sz, imax);
    // The allocation still has room for imax + 1 digits although Sz is one less.
    EXPECT_EQ(bytes, sa + sb + Sfix);
    const uint8_t* d = quelbrim::Digits(out.get());
    EXPECT_EQ(d[imax - 1], 1);
    // Together with the top digit of 1 this proves the whole value, Base^(imax-1), without a GMP
    // product of this size.
    EXPECT_EQ(std::count(d, d + imax - 1, 0), imax - 1) << "zeros below the top digit";
  }
}

INSTANTIATE_TEST_SUITE_P(TwoBases, RecordAtImax, ::testing::Values(10, 16),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Base" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace quelbrim::testing
