// The record routines on both of their roads: below the digit counts of
// engine/internal/fast_paths.h the schoolbook loops run, from them on the
// limb kernels. Whatever the road, a result must hold GMP's value, be a
// valid record of the size its routine gives it (Times Sz(a) + Sz(b) + 11;
// the Divd quotient Sz(a) - Sz(b) + 12 and its remainder, a copy of the
// dividend, Sz(a) + 11; the root (Sz + 1) div 2 + 11 and its remainder
// Sz(a) + 11), arrive under the output-handle rule, and leave the Console
// empty. A result computed on the schoolbook road in short pieces must equal
// the one computed whole.
//
// Sizes grow by about 33/32 from one digit to a few thousand, and every
// threshold (the record routines' and the limb kernels' own, in digits) is
// met from both sides, in every base 2 to 16. Operands come from a fixed
// seed; QB_TEST_SEED replays another, and every failure prints the one in
// force.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/internal/fast_paths.h"
#include "engine/limbs/limbs.h"
#include "engine/limbs/thresholds.h"
#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"
#include "tests/engine/record_operands.h"

namespace quelbrim::testing {
namespace {

using namespace record_operands;

std::string Cut(const std::string& s) { return s.size() > 60 ? s.substr(0, 60) + "..." : s; }

// --- The fixture ---

class RecordPaths : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    base_ = GetParam();
    seed_ = TestSeed(kFixedSeed);
    UseBase(base_);
  }

  Operands Draw(uint64_t salt) const {
    return Operands(seed_ + salt * 0x9e37'79b9'7f4a'7c15ULL + static_cast<uint64_t>(base_), base_);
  }
  Num Make(const Mpz& v) { return Num(engine_, RecordOf(engine_, v)); }
  int32_t Digits(const Mpz& v) const { return DigitsIn(v, base_); }
  int64_t Live() { return engine_.heap().LiveBlocks(); }

  std::string Where(const char* what, const Mpz& a, const Mpz& b) const {
    auto describe = [this](const Mpz& v) {
      return std::string(mpz_sgn(v.get()) < 0 ? "-" : "+") + std::to_string(Digits(v)) + " digits";
    };
    return std::string(what) + " in base " + std::to_string(base_) + " of " + describe(a) +
           " and " + describe(b) + ", seed " + std::to_string(seed_) +
           " (QB_TEST_SEED replays it)";
  }

  // Whether p is a valid record of `bytes` bytes holding `expected`.
  ::testing::AssertionResult Holds(const char* what, const BigNum* p, const Mpz& expected,
                                   int32_t bytes) {
    if (p == nullptr) return ::testing::AssertionFailure() << what << ": null; " << ConsoleText();
    if (!engine_.Check(what, p)) return ::testing::AssertionFailure() << ConsoleText();
    Mpz got = ValueOf(p, base_);
    if (mpz_cmp(got, expected) != 0) {
      return ::testing::AssertionFailure()
             << what << " gave " << Cut(DigitsOf(got, base_)) << " sign " << mpz_sgn(got.get())
             << ", GMP " << Cut(DigitsOf(expected, base_)) << " sign " << mpz_sgn(expected.get());
    }
    const int32_t got_bytes = p->Bytes;
    if (bytes >= 0 && got_bytes != bytes) {
      return ::testing::AssertionFailure() << what << ": Bytes " << got_bytes << ", expected "
                                           << bytes << " (Sz " << int32_t{p->Sz} << ")";
    }
    return ::testing::AssertionSuccess();
  }

  // Whether two records hold the same sign and digits.
  static ::testing::AssertionResult SameRecord(const BigNum* a, const BigNum* b) {
    const int32_t sa = a->Sz, sb = b->Sz;
    const int sga = a->Sg, sgb = b->Sg;
    if (sa != sb || sga != sgb) {
      return ::testing::AssertionFailure()
             << "Sz " << sa << " Sg " << sga << " against Sz " << sb << " Sg " << sgb;
    }
    if (std::memcmp(quelbrim::Digits(a), quelbrim::Digits(b), static_cast<std::size_t>(sa)) != 0) {
      return ::testing::AssertionFailure() << "the digits differ";
    }
    return ::testing::AssertionSuccess();
  }

  void CheckProduct(const Mpz& a, const Mpz& b);
  void CheckSquare(const Mpz& a);
  void CheckDivide(const Mpz& a, const Mpz& b);
  void CheckRoot(const Mpz& a);
  void CheckPower(const Mpz& a, int32_t n);

  // The schoolbook road in pieces.
  Num Slice(const BigNum* p, int32_t from, int32_t count);
  Num Placed(const std::vector<std::pair<const BigNum*, int32_t>>& parts, int32_t size);
  Num PiecewiseProduct(const BigNum* a, const BigNum* b);
  void PiecewiseDivision(const BigNum* a, const BigNum* b, Num& quot, Num& rem);

  int base_ = 10;
  uint64_t seed_ = 0;
};

// --- Times ---

void RecordPaths::CheckProduct(const Mpz& a, const Mpz& b) {
  Num x = Make(a), y = Make(b), out = Make(Mpz(-7));
  Num x_copy = Empty(), y_copy = Empty();
  ASSERT_TRUE(engine_.Carr(x, x_copy.h()) && engine_.Carr(y, y_copy.h()));
  Mpz want;
  mpz_mul(want, a, b);
  const int32_t bytes = int32_t{x.get()->Sz} + int32_t{y.get()->Sz} + Sfix;
  const int64_t live = Live();
  ClearConsole();
  ASSERT_TRUE(engine_.Times(x, y, out.h())) << ConsoleText();
  EXPECT_TRUE(Holds("Times", out, want, bytes));
  EXPECT_EQ(Live(), live) << "the old output is released";
  EXPECT_TRUE(SameRecord(x, x_copy)) << "a untouched";
  EXPECT_TRUE(SameRecord(y, y_copy)) << "b untouched";
  // The output handle holding the first, then the second operand.
  ASSERT_TRUE(engine_.Times(x_copy, y, x_copy.h())) << ConsoleText();
  EXPECT_TRUE(SameRecord(x_copy, out)) << "Times into a";
  EXPECT_EQ(int32_t{x_copy.get()->Bytes}, bytes) << "Times into a";
  ASSERT_TRUE(engine_.Times(x, y_copy, y_copy.h())) << ConsoleText();
  EXPECT_TRUE(SameRecord(y_copy, out)) << "Times into b";
  EXPECT_EQ(int32_t{y_copy.get()->Bytes}, bytes) << "Times into b";
  EXPECT_EQ(Live(), live);
  EXPECT_EQ(ConsoleText(), "");
}

void RecordPaths::CheckSquare(const Mpz& a) {
  Num x = Make(a), twin = Empty(), out = Empty();
  ASSERT_TRUE(engine_.Carr(x, twin.h()));
  Mpz want;
  mpz_mul(want, a, a);
  const int32_t bytes = 2 * int32_t{x.get()->Sz} + Sfix;
  ClearConsole();
  ASSERT_TRUE(engine_.Times(x, twin, out.h())) << ConsoleText();  // two records of one value
  EXPECT_TRUE(Holds("Times of equal values", out, want, bytes));
  const int64_t live = Live();
  ASSERT_TRUE(engine_.Times(x, x, x.h())) << ConsoleText();  // squaring in place
  EXPECT_TRUE(SameRecord(x, out)) << "square in place";
  EXPECT_EQ(int32_t{x.get()->Bytes}, bytes) << "square in place";
  EXPECT_EQ(Live(), live) << "the squared record is released";
  EXPECT_EQ(ConsoleText(), "");
}

// Partners of a factor: equal, half and two thirds of its length, and the
// short lengths on both sides of the record thresholds.
std::vector<int32_t> TimesPartners(int32_t n, std::size_t i) {
  const int32_t m = kDefaultRecordThresholds.times_min_operand;
  const int32_t l = kDefaultRecordThresholds.times_long_operand;
  const int32_t shorts[] = {1, 2, m - 1, m, m + 1, l - 1, l, l + 1, 3, m / 2, 8, 9};
  const std::size_t k = std::size(shorts);
  std::vector<int32_t> partners = {n, n / 2 + 1, n - n / 3, shorts[i % k], shorts[(i + 3) % k]};
  for (int32_t& length : partners) length = std::max(length, 1);
  return partners;
}

TEST_P(RecordPaths, TimesMatchesGmpOnBothRoads) {
  Operands ops = Draw(1);
  const std::vector<int32_t> sizes = Ladder(base_, kTopDigits);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int32_t n = sizes[i];
    for (int32_t m : TimesPartners(n, i)) {
      Mpz a = ops.Signed(n, ops.AnyShape()), b = ops.Signed(m, ops.AnyShape());
      SCOPED_TRACE(Where("Times", a, b));
      CheckProduct(a, b);
      CheckProduct(b, a);
      if (HasFailure()) return;
    }
    Mpz a = ops.Signed(n, kShapes[i % std::size(kShapes)]);
    SCOPED_TRACE(Where("square", a, a));
    CheckSquare(a);
    if (HasFailure()) return;
  }
}

TEST_P(RecordPaths, TimesByZeroGivesTheZeroRecordOnBothRoads) {
  Operands ops = Draw(2);
  for (int32_t n : {1, kDefaultRecordThresholds.times_min_operand, kDefaultRecordThresholds.times_long_operand,
                    2 * kDefaultRecordThresholds.times_long_operand}) {
    Num x = Make(ops.Signed(n, Shape::kUniform)), zero = Make(Mpz(0)), out = Make(Mpz(3));
    ASSERT_TRUE(engine_.Times(x, zero, out.h())) << ConsoleText();
    EXPECT_TRUE(Holds("x * 0", out, Mpz(0), Sfix));
    ASSERT_TRUE(engine_.Times(zero, x, out.h())) << ConsoleText();
    EXPECT_TRUE(Holds("0 * x", out, Mpz(0), Sfix));
  }
}

// --- Divide ---

void RecordPaths::CheckDivide(const Mpz& a, const Mpz& b) {
  Num x = Make(a), y = Make(b), q = Make(Mpz(5)), r = Make(Mpz(-6));
  Num x_copy = Empty(), y_copy = Empty();
  ASSERT_TRUE(engine_.Carr(x, x_copy.h()) && engine_.Carr(y, y_copy.h()));
  Mpz want_q, want_r, trunc_q, trunc_r;
  mpz_fdiv_qr(want_q, want_r, a, b);
  mpz_tdiv_qr(trunc_q, trunc_r, a, b);
  // The sizes along Divide's road: Divd's records (or a copy of Zero and of
  // a when |a| < |b|), and when the signs differ with a remainder, the
  // quotient made again by Minus (a Sum) and the remainder by Minus (a Dif).
  const int32_t sa = x.get()->Sz, sb = y.get()->Sz;
  int32_t q_bytes = mpz_cmpabs(a, b) < 0 ? Sfix : sa - sb + 12;
  int32_t r_bytes = sa + Sfix;
  if (mpz_sgn(a.get()) == 0) q_bytes = r_bytes = Sfix;
  if (mpz_sgn(a.get()) * mpz_sgn(b.get()) < 0 && mpz_sgn(trunc_r.get()) != 0) {
    q_bytes = std::max(Digits(trunc_q), 1) + 12;
    r_bytes = sb + Sfix;
  }
  const int64_t live = Live();
  ClearConsole();
  ASSERT_TRUE(engine_.Divide(x, y, q.h(), r.h())) << ConsoleText();
  EXPECT_TRUE(Holds("quotient", q, want_q, q_bytes));
  EXPECT_TRUE(Holds("remainder", r, want_r, r_bytes));
  EXPECT_EQ(Live(), live) << "the old outputs are released";
  EXPECT_TRUE(SameRecord(x, x_copy)) << "dividend untouched";
  EXPECT_TRUE(SameRecord(y, y_copy)) << "divisor untouched";
  EXPECT_EQ(ConsoleText(), "");
}

// Divisor lengths for a dividend of n digits: short ones on both sides of
// the divisor threshold, long ones that put the quotient's length on both
// sides of its threshold, half, all and one more than n.
std::vector<int32_t> DivisorLengths(int32_t n) {
  const int32_t d = kDefaultRecordThresholds.divide_divisor;
  const int32_t q = n + 1 - kDefaultRecordThresholds.divide_quotient;  // a quotient at its threshold
  const int32_t lengths[] = {1, 2, d - 1, d, d + 1, q - 1, q, q + 1, n / 2 + 1, n, n + 1};
  std::vector<int32_t> kept;
  for (int32_t m : lengths) {
    if (m >= 1 && m <= n + 1 && std::find(kept.begin(), kept.end(), m) == kept.end()) {
      kept.push_back(m);
    }
  }
  return kept;
}

TEST_P(RecordPaths, FlooredDivisionMatchesGmpOnBothRoads) {
  Operands ops = Draw(3);
  const std::vector<int32_t> sizes = Ladder(base_, kTopDigits);
  int round = 0;
  for (int32_t n : sizes) {
    for (int32_t m : DivisorLengths(n)) {
      // Only a sample of the long divisions that need neither road's edge.
      if (m > 2 * kDefaultRecordThresholds.divide_divisor &&
          m < n - 2 * kDefaultRecordThresholds.divide_quotient && ++round % 3 != 0) {
        continue;
      }
      Mpz a = ops.Signed(n, ops.AnyShape()), b = ops.Signed(m, ops.AnyShape());
      switch (++round % 6) {
        case 0:  // an exact quotient of the signs given
          if (n > m) {
            Mpz f = ops.Signed(n - m, ops.AnyShape());
            mpz_mul(a, b, f);
          }
          break;
        case 1: mpz_neg(a, a); break;
        case 2: mpz_neg(b, b); break;
        default: break;
      }
      SCOPED_TRACE(Where("Divide", a, b));
      CheckDivide(a, b);
      if (HasFailure()) return;
    }
  }
}

TEST_P(RecordPaths, DivisionEdgesOnBothRoads) {
  Operands ops = Draw(4);
  for (int32_t n : {kDefaultRecordThresholds.divide_divisor - 1, kDefaultRecordThresholds.divide_divisor,
                    kDefaultRecordThresholds.divide_quotient + 20, 300}) {
    Mpz b = ops.Signed(n, ops.AnyShape());
    Mpz a = b, neg_b, plus_one, minus_one;
    mpz_neg(neg_b, b);
    mpz_add_ui(plus_one, b, 1);
    mpz_sub_ui(minus_one, b, 1);
    Mpz big = ops.Signed(3 * n, Shape::kAllTop);
    for (const Mpz* dividend : {&a, &neg_b, &plus_one, &minus_one, &big}) {
      SCOPED_TRACE(Where("Divide edge", *dividend, b));
      CheckDivide(*dividend, b);
      CheckDivide(*dividend, neg_b);
      CheckDivide(Mpz(0), b);
      if (HasFailure()) return;
    }
  }
}

// Divisors of one to nine digits (the digit-byte road takes up to eight)
// of every shape, under dividends whose lengths put the quotient around the
// group of eight digits and far past it, of every shape and both signs.
TEST_P(RecordPaths, ShortDivisorsOfEveryShapeOnBothRoads) {
  Operands ops = Draw(5);
  int round = 0;
  for (int32_t m : {1, 2, 7, 8, 9}) {
    for (int32_t extra : {kDefaultRecordThresholds.divide_quotient, 15, 16, 17, 24, 25, 500}) {
      for (Shape shape : kShapes) {
        Mpz b = ops.Signed(m, shape), a = ops.Signed(m + extra - 1, kShapes[++round % 7]);
        if (round % 2 == 0) mpz_neg(a, a);
        SCOPED_TRACE(Where("Divide by a short divisor", a, b));
        CheckDivide(a, b);
        if (HasFailure()) return;
      }
    }
  }
}

// --- Root ---

void RecordPaths::CheckRoot(const Mpz& a) {
  Num x = Make(a), root = Make(Mpz(5)), rem = Make(Mpz(-6));
  Mpz want_s, want_r;
  mpz_sqrtrem(want_s, want_r, a);
  const int32_t sa = x.get()->Sz;
  const int32_t root_bytes = sa == 0 ? Sfix : (sa + 1) / 2 + Sfix;
  const int32_t rem_bytes = sa + Sfix;
  Num x_copy = Empty();
  ASSERT_TRUE(engine_.Carr(x, x_copy.h()));
  const int64_t live = Live();
  ClearConsole();
  ASSERT_TRUE(engine_.Root(x, root.h(), rem.h())) << ConsoleText();
  EXPECT_TRUE(Holds("root", root, want_s, root_bytes));
  EXPECT_TRUE(Holds("root remainder", rem, want_r, rem_bytes));
  EXPECT_EQ(Live(), live) << "the old outputs are released";
  EXPECT_TRUE(SameRecord(x, x_copy)) << "radicand untouched";
  Num x2 = Empty(), other = Empty();
  ASSERT_TRUE(engine_.Carr(x, x2.h()));
  ASSERT_TRUE(engine_.Root(x2, x2.h(), other.h())) << ConsoleText();
  EXPECT_TRUE(SameRecord(x2, root)) << "root into a";
  EXPECT_TRUE(SameRecord(other, rem)) << "remainder beside";
  EXPECT_EQ(int32_t{x2.get()->Bytes}, root_bytes);
  EXPECT_EQ(int32_t{other.get()->Bytes}, rem_bytes);
  ASSERT_TRUE(engine_.Root(x, other.h(), x.h())) << ConsoleText();
  EXPECT_TRUE(SameRecord(x, rem)) << "remainder into a";
  EXPECT_TRUE(SameRecord(other, root)) << "root beside";
  EXPECT_EQ(int32_t{x.get()->Bytes}, rem_bytes);
  EXPECT_EQ(int32_t{other.get()->Bytes}, root_bytes);
  EXPECT_EQ(ConsoleText(), "");
}

TEST_P(RecordPaths, RootMatchesGmpOnBothRoads) {
  Operands ops = Draw(5);
  const std::vector<int32_t> sizes = Ladder(base_, kTopDigits);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int32_t n = sizes[i];
    Mpz a = ops.Magnitude(n, kShapes[i % std::size(kShapes)]);
    SCOPED_TRACE(Where("Root", a, Mpz(0)));
    CheckRoot(a);
    // A perfect square, one less (the largest remainder of the root below)
    // and the square of a power of the base.
    Mpz s = ops.Magnitude((n + 1) / 2, ops.AnyShape()), square, below;
    mpz_mul(square, s, s);
    mpz_sub_ui(below, square, 1);
    CheckRoot(square);
    CheckRoot(below);
    if (HasFailure()) return;
  }
  CheckRoot(Mpz(0));
}

// Radicands of whole limbs (2 and 3 pairs) whose top limb is R/4 rounded
// down while they are still at least a quarter of R^2m: in the odd radices
// no scale normalises them in their own length, and their roots once looped
// for ever. Every base gets them; only the odd radices take the other road.
TEST_P(RecordPaths, RootJustAboveAQuarterOfWholeLimbs) {
  const limbs::Radix rx = limbs::Radix::ForBase(base_);
  Mpz radix;
  if (rx.binary) {
    mpz_ui_pow_ui(radix, 2, 64);
  } else {
    mpz_set_ui(radix, rx.r);
  }
  for (unsigned long pairs : {2, 3}) {
    Mpz low, least, top;
    mpz_pow_ui(low, radix, 2 * pairs - 1);
    mpz_pow_ui(least, radix, 2 * pairs);
    mpz_cdiv_q_ui(least, least, 4);
    mpz_fdiv_q_ui(top, radix, 4);
    mpz_mul(top, top, low);
    mpz_add(top, top, low);
    mpz_sub_ui(top, top, 1);
    for (const Mpz* a : {&least, &top}) {
      SCOPED_TRACE(Where("Root", *a, Mpz(0)));
      CheckRoot(*a);
    }
  }
}

// --- Power ---

void RecordPaths::CheckPower(const Mpz& a, int32_t n) {
  Num x = Make(a), out = Make(Mpz(9));
  Mpz want;
  mpz_pow_ui(want, a, static_cast<unsigned long>(n));
  // The result is the record of the last Times: t * a for odd n (t being
  // a^(n-1)), t * t for even n (t = a^(n/2)); a zero factor gives a copy
  // of Zero.
  Mpz t;
  if (n % 2 == 1) {
    mpz_pow_ui(t, a, static_cast<unsigned long>(n - 1));
  } else {
    mpz_pow_ui(t, a, static_cast<unsigned long>(n / 2));
  }
  int32_t bytes =
      n % 2 == 1 ? std::max(Digits(t), 1) + Digits(a) + Sfix : 2 * std::max(Digits(t), 1) + Sfix;
  if (mpz_sgn(want.get()) == 0) bytes = Sfix;
  const int64_t live = Live();
  ClearConsole();
  ASSERT_TRUE(engine_.Power(x, n, out.h())) << ConsoleText();
  EXPECT_TRUE(Holds("Power", out, want, bytes));
  EXPECT_EQ(Live(), live) << "the old output is released";
  ASSERT_TRUE(engine_.Power(x, n, x.h())) << ConsoleText();
  EXPECT_TRUE(Holds("Power into a", x, want, bytes));
  EXPECT_EQ(Live(), live) << "the operand's record is released";
  EXPECT_EQ(ConsoleText(), "");
}

TEST_P(RecordPaths, PowerMatchesGmpOnBothRoads) {
  Operands ops = Draw(6);
  const std::vector<int32_t> sizes = Ladder(base_, kTopDigits);
  const int32_t lengths[] = {1, 2, 3, 5, 9, 17, 40, 120};
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int32_t target = sizes[i];
    const int32_t length = lengths[i % std::size(lengths)];
    if (length > target) continue;
    Mpz a = ops.Signed(length, kShapes[i % std::size(kShapes)]);
    const int32_t n = std::max(1, target / length);
    SCOPED_TRACE(Where("Power", a, Mpz(n)));
    CheckPower(a, n);
    CheckPower(a, n + 1);
    if (HasFailure()) return;
  }
  Mpz base_value(base_), minus_one(-1);
  for (int32_t n : {0, 1, 2, 1000, 1001}) {
    CheckPower(base_value, n);
    CheckPower(minus_one, n);
    CheckPower(Mpz(0), n);
  }
}

// --- The schoolbook road in pieces ---

// The `count` digits of p from position from + 1 on, as a positive record.
Num RecordPaths::Slice(const BigNum* p, int32_t from, int32_t count) {
  const int32_t sz = p->Sz;
  count = std::max(0, std::min(count, sz - from));
  Num s(engine_);
  EXPECT_TRUE(engine_.Garr(s.h(), count + Sfix));
  s.get()->Sg = count > 0 ? 1 : 0;
  s.get()->Sz = count;
  std::memcpy(quelbrim::Digits(s.get()), quelbrim::Digits(p) + from,
              static_cast<std::size_t>(count));
  Engine::Trim(s.get());
  return s;
}

// The positive parts laid side by side, each at its digit offset; the parts
// must not overlap.
Num RecordPaths::Placed(const std::vector<std::pair<const BigNum*, int32_t>>& parts, int32_t size) {
  Num s(engine_);
  EXPECT_TRUE(engine_.Garr(s.h(), size + Sfix));
  s.get()->Sg = 1;
  s.get()->Sz = size;
  uint8_t* d = quelbrim::Digits(s.get());
  std::memset(d, 0, static_cast<std::size_t>(size));
  for (const auto& [part, offset] : parts) {
    const int32_t sz = part->Sz;
    EXPECT_LE(offset + sz, size);
    std::memcpy(d + offset, quelbrim::Digits(part), static_cast<std::size_t>(sz));
  }
  Engine::Trim(s.get());
  return s;
}

// a * b from products of short pieces, each on the schoolbook road: the
// pieces of a row of a times one piece of b are laid side by side in two
// records (even and odd pieces, which do not overlap) and added; the rows
// are added at their offsets.
Num RecordPaths::PiecewiseProduct(const BigNum* a, const BigNum* b) {
  const auto& t = kDefaultRecordThresholds;
  const int32_t short_piece = std::max(1, std::min(t.times_min_operand, t.times_long_operand) - 1);
  const int32_t long_piece = std::max(short_piece, t.times_long_operand - 1);
  EXPECT_FALSE(internal::UseFastTimes(kDefaultRecordThresholds, long_piece, short_piece));
  const int32_t sa = a->Sz, sb = b->Sz;
  Num acc(engine_);
  EXPECT_TRUE(engine_.NewZero(acc.h()));
  for (int32_t j = 0; j < sb; j += short_piece) {
    Num bj = Slice(b, j, short_piece);
    std::vector<Num> products;
    std::vector<std::pair<const BigNum*, int32_t>> even, odd;
    for (int32_t i = 0; i < sa; i += long_piece) {
      Num ai = Slice(a, i, long_piece);
      products.emplace_back(engine_);
      EXPECT_TRUE(engine_.Times(ai, bj, products.back().h())) << ConsoleText();
      ((i / long_piece) % 2 == 0 ? even : odd).emplace_back(products.back().get(), i);
    }
    const int32_t row_size = sa + short_piece + long_piece;
    Num row = Placed(even, row_size), odd_row = Placed(odd, row_size);
    EXPECT_TRUE(engine_.Plus(row, odd_row, row.h())) << ConsoleText();
    Num shifted = Placed({{row.get(), j}}, row_size + j);
    EXPECT_TRUE(engine_.Plus(acc, shifted, acc.h())) << ConsoleText();
  }
  if (acc.get()->Sz > 0) acc.get()->Sg = static_cast<int8_t>(a->Sg * b->Sg);
  return acc;
}

// |a| div |b| and |a| mod |b| for a short b, by long division in chunks whose
// divisions each stay on the schoolbook road.
void RecordPaths::PiecewiseDivision(const BigNum* a, const BigNum* b, Num& quot, Num& rem) {
  const auto& t = kDefaultRecordThresholds;
  const int32_t sb = b->Sz;
  const int32_t chunk = t.divide_quotient - 2;  // a partial quotient has at most chunk digits
  ASSERT_GE(chunk, 1);
  ASSERT_FALSE(internal::UseFastDivide(kDefaultRecordThresholds, sb + chunk, sb));
  Num divisor = Slice(b, 0, sb);  // |b|
  const int32_t sa = a->Sz;
  std::vector<Num> parts;
  std::vector<std::pair<const BigNum*, int32_t>> placed;
  Num r(engine_);
  ASSERT_TRUE(engine_.NewZero(r.h()));
  int32_t top = sa;
  while (top > 0) {
    const int32_t from = std::max(0, top - chunk);
    // partial = r * Base^(top - from) + the digits from..top-1 of a.
    Num low = Slice(a, from, top - from);
    Num high = Placed({{r.get(), top - from}}, int32_t{r.get()->Sz} + top - from);
    Num partial(engine_);
    ASSERT_TRUE(engine_.Plus(high, low, partial.h())) << ConsoleText();
    ASSERT_FALSE(internal::UseFastDivide(kDefaultRecordThresholds, partial.get()->Sz, sb));
    parts.emplace_back(engine_);
    Num next_r(engine_);
    ASSERT_TRUE(engine_.Divide(partial, divisor, parts.back().h(), next_r.h())) << ConsoleText();
    placed.emplace_back(parts.back().get(), from);
    r = std::move(next_r);
    top = from;
  }
  quot = Placed(placed, sa);
  rem = std::move(r);
}

TEST_P(RecordPaths, ProductInSchoolbookPiecesEqualsProductWhole) {
  Operands ops = Draw(7);
  const std::vector<int32_t> sizes = Ladder(base_, kPiecesTop, 1, false);
  for (std::size_t i = 0; i < sizes.size(); i += 2) {
    const int32_t n = sizes[i];
    for (int32_t m : {n, n / 3 + 1, kDefaultRecordThresholds.times_min_operand + 1}) {
      Mpz a = ops.Signed(n, ops.AnyShape()), b = ops.Signed(m, ops.AnyShape());
      SCOPED_TRACE(Where("Times in pieces", a, b));
      Num x = Make(a), y = Make(b), whole = Empty();
      ASSERT_TRUE(engine_.Times(x, y, whole.h())) << ConsoleText();
      Num pieces = PiecewiseProduct(x, y);
      EXPECT_TRUE(SameRecord(whole, pieces));
      if (HasFailure()) return;
    }
  }
}

TEST_P(RecordPaths, DivisionInSchoolbookPiecesEqualsDivisionWhole) {
  Operands ops = Draw(8);
  const std::vector<int32_t> sizes = Ladder(base_, kPiecesTop, 1, false);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int32_t n = sizes[i];
    // A short divisor: long division in chunks on the schoolbook road.
    const int32_t m =
        1 + static_cast<int32_t>(i) % std::max(1, kDefaultRecordThresholds.divide_divisor - 1);
    if (m <= n) {
      Mpz a = ops.Magnitude(n, ops.AnyShape()), b = ops.Magnitude(m, ops.AnyShape());
      SCOPED_TRACE(Where("Divide in pieces", a, b));
      Num x = Make(a), y = Make(b), q = Empty(), r = Empty(), pq = Empty(), pr = Empty();
      ASSERT_TRUE(engine_.Divide(x, y, q.h(), r.h())) << ConsoleText();
      PiecewiseDivision(x, y, pq, pr);
      EXPECT_TRUE(SameRecord(q, pq)) << "quotient";
      EXPECT_TRUE(SameRecord(r, pr)) << "remainder";
    }
    // A long divisor: the quotient and remainder put back together on the
    // schoolbook road give the dividend, and the remainder lies below |b|
    // with the divisor's sign.
    const int32_t mb = std::max(1, n / 2 + static_cast<int32_t>(i % 7));
    Mpz a = ops.Signed(n, ops.AnyShape()), b = ops.Signed(std::min(mb, n), ops.AnyShape());
    SCOPED_TRACE(Where("Divide rebuilt in pieces", a, b));
    Num x = Make(a), y = Make(b), q = Empty(), r = Empty();
    ASSERT_TRUE(engine_.Divide(x, y, q.h(), r.h())) << ConsoleText();
    Num product = PiecewiseProduct(q, y), back = Empty();
    ASSERT_TRUE(engine_.Plus(product, r, back.h())) << ConsoleText();
    EXPECT_TRUE(SameRecord(back, x));
    EXPECT_LT(Engine::CmpMag(r, y), 0);
    EXPECT_TRUE(r.get()->Sg == 0 || r.get()->Sg == y.get()->Sg);
    if (HasFailure()) return;
  }
}

TEST_P(RecordPaths, RootSquaredInSchoolbookPiecesGivesTheRadicand) {
  Operands ops = Draw(9);
  const std::vector<int32_t> sizes = Ladder(base_, kPiecesTop, 1, false);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    Mpz a = ops.Magnitude(sizes[i], kShapes[i % std::size(kShapes)]);
    SCOPED_TRACE(Where("Root rebuilt in pieces", a, Mpz(0)));
    Num x = Make(a), s = Empty(), r = Empty();
    ASSERT_TRUE(engine_.Root(x, s.h(), r.h())) << ConsoleText();
    Num square = PiecewiseProduct(s, s), back = Empty(), twice = Empty();
    ASSERT_TRUE(engine_.Plus(square, r, back.h())) << ConsoleText();
    EXPECT_TRUE(SameRecord(back, x));
    ASSERT_TRUE(engine_.Plus(s, s, twice.h())) << ConsoleText();
    EXPECT_LE(Engine::CmpNum(r, twice), 0) << "the remainder is at most 2 root";
    EXPECT_GE(int{r.get()->Sg}, 0);
    if (HasFailure()) return;
  }
}

// --- Base change ---

// The digits of `text` (most significant first) least significant first.
std::vector<uint8_t> DigitValues(const std::string& text) {
  std::vector<uint8_t> d(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[text.size() - 1 - i];
    d[i] = static_cast<uint8_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return d;
}

// The other bases in turn, one for each size.
int OtherBase(int base, std::size_t i) {
  const int from = 2 + static_cast<int>(i % 14);
  return from >= base ? from + 1 : from;
}

TEST_P(RecordPaths, ConvertFromMatchesGmpFromEveryBase) {
  const std::vector<int32_t> sizes = Ladder(base_, kConvertTop);
  for (std::size_t i = 0; i < sizes.size(); ++i) {
    const int from = OtherBase(base_, i);
    Operands ops(seed_ + i * 31 + static_cast<uint64_t>(base_), from);
    std::string text = ops.Text(sizes[i], kShapes[i % std::size(kShapes)]);
    if (i % 5 == 0) text = "000" + text;  // leading zero digits add nothing
    Mpz want;
    mpz_set_str(want, text.c_str(), from);
    SCOPED_TRACE("ConvertFrom base " + std::to_string(from) + " to " + std::to_string(base_) +
                 ", " + std::to_string(text.size()) + " digits " + Cut(text) + ", seed " +
                 std::to_string(seed_) + " (QB_TEST_SEED replays it)");
    const std::vector<uint8_t> digits = DigitValues(text);
    Num out = Empty();
    ClearConsole();
    ASSERT_TRUE(engine_.ConvertFrom(digits.data(), static_cast<int32_t>(digits.size()),
                                    static_cast<uint8_t>(from), out.h()))
        << ConsoleText();
    EXPECT_TRUE(Holds("ConvertFrom", out, want, -1));
    EXPECT_EQ(ConsoleText(), "");
    if (HasFailure()) return;
  }
  const std::vector<uint8_t> zeros(300, 0);
  Num out = Empty();
  ASSERT_TRUE(engine_.ConvertFrom(zeros.data(), 300, base_ == 10 ? 16 : 10, out.h()));
  EXPECT_TRUE(Holds("ConvertFrom of zeros", out, Mpz(0), -1));
}

// Into a power-of-two base the conversion keeps its powers transformed when
// the budget has room for them as well; a budget with room for the plain
// conversion only gives the same record, no refusal and nothing left held.
class BinaryRecordPaths : public RecordPaths {};

TEST_P(BinaryRecordPaths, ConvertFromWithoutRoomToKeepPowersGivesTheSameRecord) {
  for (std::size_t n : {6000, 40000}) {
    Operands ops(seed_ + n, 10);
    const std::string text = ops.Text(static_cast<int32_t>(n), kShapes[n % std::size(kShapes)]);
    const std::vector<uint8_t> digits = DigitValues(text);
    SCOPED_TRACE(std::to_string(n) + " decimal digits " + Cut(text));
    Num roomy = Empty(), tight = Empty();
    ASSERT_TRUE(engine_.ConvertFrom(digits.data(), static_cast<int32_t>(n), 10, roomy.h()))
        << ConsoleText();
    const std::size_t plain = limbs::ConvertedDigitsBound(n, 10, base_) +
                              limbs::ConvertScratchBytes(n, 10, base_) + 4096;
    const std::size_t kept = limbs::ConvertKeptScratchBytes(n, 10, base_);
    ASSERT_GT(kept, 0u);
    Heap& heap = engine_.heap();
    const std::size_t live = heap.LiveBytes(), budget = heap.Budget();
    heap.SetBudget(live + plain + kept / 2);
    ClearConsole();
    const bool ok = engine_.ConvertFrom(digits.data(), static_cast<int32_t>(n), 10, tight.h());
    heap.SetBudget(budget);
    ASSERT_TRUE(ok) << ConsoleText();
    EXPECT_EQ(ConsoleText(), "");
    EXPECT_TRUE(SameRecord(tight, roomy));
    EXPECT_EQ(heap.ReservedBytes(), 0u);
  }
}

INSTANTIATE_TEST_SUITE_P(PowersOfTwo, BinaryRecordPaths, ::testing::Values(2, 4, 8, 16),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Base" + std::to_string(param.param);
                         });

// Horner's rule in the current base over chunks of old digits with the
// products in schoolbook pieces: acc := acc * from^k + chunk.
TEST_P(RecordPaths, ConvertFromEqualsHornerInSchoolbookPieces) {
  const std::vector<int32_t> sizes =
      Ladder(base_, kPiecesTop, kDefaultRecordThresholds.convert_digits - 2, false);
  for (std::size_t i = 0; i < sizes.size(); i += 3) {
    const int from = OtherBase(base_, i * 5);
    Operands ops(seed_ + i * 37 + static_cast<uint64_t>(base_), from);
    const std::string text = ops.Text(sizes[i], kShapes[i % std::size(kShapes)]);
    SCOPED_TRACE("Horner from base " + std::to_string(from) + ", " + Cut(text));
    int chunk = 0;
    int32_t power = 1;
    while (power <= 0x7fff'ffff / from) {
      power *= from;
      ++chunk;
    }
    Num step = Empty(), acc = Empty();
    ASSERT_TRUE(engine_.LtoA(power, step.h()));
    ASSERT_TRUE(engine_.NewZero(acc.h()));
    const std::size_t first = text.size() % static_cast<std::size_t>(chunk);
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t length = at == 0 && first != 0 ? first : static_cast<std::size_t>(chunk);
      int32_t value = 0;
      for (std::size_t j = at; j < at + length; ++j) {
        value = value * from + (text[j] <= '9' ? text[j] - '0' : text[j] - 'A' + 10);
      }
      Num scaled = PiecewiseProduct(acc, step);
      Num part = Empty();
      ASSERT_TRUE(engine_.LtoA(value, part.h()));
      ASSERT_TRUE(engine_.Plus(scaled, part, acc.h()));
      at += length;
    }
    const std::vector<uint8_t> digits = DigitValues(text);
    Num out = Empty();
    ASSERT_TRUE(engine_.ConvertFrom(digits.data(), static_cast<int32_t>(digits.size()),
                                    static_cast<uint8_t>(from), out.h()))
        << ConsoleText();
    EXPECT_TRUE(SameRecord(out, acc));
    if (HasFailure()) return;
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBase, RecordPaths, ::testing::Range(2, 17),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Base" + std::to_string(param.param);
                         });

// --- Failures ---

// A record header claiming `sz` digits, for failures decided before any
// digit is read.
Num Header(Engine& e, int32_t sz) {
  Num p(e);
  EXPECT_TRUE(e.Garr(p.h(), Sfix + 1));
  p.get()->Sg = 1;
  p.get()->Sz = sz;
  return p;
}

// The failures decided before a road is chosen and those of a refused
// working record: the same text on both sides of the thresholds, the
// outputs kept, nothing leaked.
struct FailureCase {
  const char* name;
  int refused_allocation;  // 0: none
  const char* text;
  bool (*call)(Engine& e, const BigNum* a, const BigNum* b, BigNum*& first, BigNum*& second);
};

constexpr FailureCase kFailures[] = {
    {"Divide by zero", 0, " Divide: by 0,",
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& q, BigNum*& r) {
       return e.Divide(a, Zero(), q, r);
     }},
    {"Root of a negative number", 0, " Root: of <0 !,",
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& s, BigNum*& r) {
       BigNum* negative = nullptr;
       if (!e.Carr(a, negative)) return true;
       Engine::Negate(negative);
       const bool ok = e.Root(negative, s, r);
       (void)e.Farr(negative);
       return ok;
     }},
    {"Power with a negative exponent", 0, " Power: arg<0,",
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& out, BigNum*&) {
       return e.Power(a, -1, out);
     }},
    {"Times without its working record", 1, " Heap: in Garr, in Times,",
     [](Engine& e, const BigNum* a, const BigNum* b, BigNum*& out, BigNum*&) {
       return e.Times(a, b, out);
     }},
    {"Divide without its quotient record", 1, " Heap: in Garr, in Divd, in Divide,",
     [](Engine& e, const BigNum* a, const BigNum* b, BigNum*& q, BigNum*& r) {
       return e.Divide(a, b, q, r);
     }},
    {"Divide without the dividend's copy", 2, " Heap: in Garr, in Carr, in Divd, in Divide,",
     [](Engine& e, const BigNum* a, const BigNum* b, BigNum*& q, BigNum*& r) {
       return e.Divide(a, b, q, r);
     }},
    {"Root without its root record", 1, " Heap: in Garr, in Root,",
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& s, BigNum*& r) {
       return e.Root(a, s, r);
     }},
    {"Root without the radicand's copy", 2, " Heap: in Garr, in Carr, in Root,",
     [](Engine& e, const BigNum* a, const BigNum*, BigNum*& s, BigNum*& r) {
       return e.Root(a, s, r);
     }},
};

class RecordFailures : public EngineTest, public ::testing::WithParamInterface<int> {};

TEST_P(RecordFailures, SameTextsOnBothRoads) {
  UseBase(GetParam());
  const auto& t = kDefaultRecordThresholds;
  const int32_t large = 2 * std::max({t.times_min_operand, t.times_long_operand, t.divide_divisor,
                                      t.divide_quotient, t.root_digits}) +
                        5;
  Operands ops(TestSeed(kFixedSeed), GetParam());
  for (const FailureCase& c : kFailures) {
    for (int32_t n : {3, large}) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(n) + " digits in base " +
                   std::to_string(GetParam()));
      Num a(engine_, RecordOf(engine_, ops.Magnitude(2 * n, Shape::kUniform)));
      Num b(engine_, RecordOf(engine_, ops.Magnitude(n, Shape::kUniform)));
      Num first = N("05"), second = N("06");
      const int64_t live = engine_.heap().LiveBlocks();
      ClearConsole();
      if (c.refused_allocation > 0) engine_.heap().FailAt(c.refused_allocation, false);
      EXPECT_FALSE(c.call(engine_, a, b, first.h(), second.h()));
      engine_.heap().StopFailing();
      EXPECT_EQ(ConsoleText(), c.text);
      EXPECT_EQ(engine_.heap().LiveBlocks(), live);
      EXPECT_EQ(G(first), "+5");
      EXPECT_EQ(G(second), "+6");
    }
  }
}

TEST_P(RecordFailures, OverSizeOnBothRoads) {
  UseBase(GetParam());
  // A short factor and a balanced pair whose lengths add up to imax + 2.
  for (int32_t short_length : {2, kDefaultRecordThresholds.times_min_operand, 50'000'001}) {
    Num a = Header(engine_, imax + 2 - short_length), b = Header(engine_, short_length);
    Num out = N("07");
    const int64_t allocations = engine_.heap().Allocations();
    ClearConsole();
    EXPECT_FALSE(engine_.Times(a, b, out.h()));
    EXPECT_FALSE(engine_.Times(b, a, out.h()));
    EXPECT_EQ(ConsoleText(), " Times: OverSize, Times: OverSize,");
    EXPECT_EQ(engine_.heap().Allocations(), allocations) << "no memory is taken";
    EXPECT_EQ(G(out), "+7");
  }
}

INSTANTIATE_TEST_SUITE_P(TwoBases, RecordFailures, ::testing::Values(10, 16),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "Base" + std::to_string(param.param);
                         });


}  // namespace
}  // namespace quelbrim::testing
