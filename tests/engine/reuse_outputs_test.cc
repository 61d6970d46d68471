// Results written into the record the output handle already holds
// (Engine::SetReuseOutputs, as the machine runs its engine). An engine that
// reuses and one that takes a fresh block for every result are given the
// same operands and the same old output; their results must agree in value
// (GMP's), sign, digit count and size (the size a fresh record of the
// routine has), the heap must count the same bytes, and neither may write a
// word (Increment, a loop counter's step, against Plus of One). Lengths meet the short roads (15 and 16 digits) and the vector
// blocks (32 and 64 positions) from both sides, with the carries and
// borrows that run out of them, in every base 2 to 16.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/support/engine/engine_fixture.h"
#include "tests/support/engine/gmp_oracle.h"

namespace quelbrim::testing {
namespace {

using Routine = std::function<bool(Engine&, const BigNum*, const BigNum*, BigNum*&)>;

struct NamedRoutine {
  const char* name;
  Routine run;
};

const std::vector<NamedRoutine>& Routines() {
  static const std::vector<NamedRoutine> routines = {
      {"Plus", [](Engine& e, const BigNum* a, const BigNum* b, BigNum*& o) { return e.Plus(a, b, o); }},
      {"Minus", [](Engine& e, const BigNum* a, const BigNum* b, BigNum*& o) { return e.Minus(a, b, o); }},
      {"Carr", [](Engine& e, const BigNum* a, const BigNum*, BigNum*& o) { return e.Carr(a, o); }},
      {"Increment", [](Engine& e, const BigNum* a, const BigNum*, BigNum*& o) {
         // The first step makes a sum's record, the second counts in it.
         return e.Carr(a, o) && e.Increment(o) && e.Increment(o);
       }},
  };
  return routines;
}

// B^n - 1, the largest number of n digits.
Mpz Largest(int base, int n) {
  Mpz v;
  mpz_ui_pow_ui(v, static_cast<unsigned long>(base), static_cast<unsigned long>(n));
  mpz_sub_ui(v, v, 1);
  return v;
}

Mpz Plus(const Mpz& v, long d) {
  Mpz r;
  if (d >= 0) mpz_add_ui(r, v, static_cast<unsigned long>(d));
  if (d < 0) mpz_sub_ui(r, v, static_cast<unsigned long>(-d));
  return r;
}

Mpz Negated(const Mpz& v) {
  Mpz r;
  mpz_neg(r, v);
  return r;
}

class ReuseOutputs : public EngineTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    base_ = GetParam();
    UseBase(base_);
    fresh_.SetBase(static_cast<uint8_t>(base_));
    ASSERT_TRUE(fresh_.MakeTen());
    engine_.SetReuseOutputs(true);
  }

  // Operand pairs around each limit: the largest value of n digits with 1
  // (the carry runs out of the short form), B^n with -1 and 1 (the borrow
  // runs through it), equal magnitudes, and zero.
  std::vector<std::pair<Mpz, Mpz>> Pairs() const {
    std::vector<std::pair<Mpz, Mpz>> pairs;
    for (int n : {1, 2, 14, 15, 16, 17, 31, 32, 33, 63, 64, 65, 66}) {
      Mpz top = Largest(base_, n);
      Mpz power = Plus(top, 1);
      pairs.emplace_back(top, Mpz(1));
      pairs.emplace_back(Mpz(1), top);
      pairs.emplace_back(power, Mpz(-1));
      pairs.emplace_back(power, Mpz(1));
      pairs.emplace_back(Negated(top), Mpz(-1));
      pairs.emplace_back(top, top);
      pairs.emplace_back(top, Negated(Plus(top, -1)));
      pairs.emplace_back(Mpz(0), top);
    }
    return pairs;
  }

  // Old outputs: none, one with room, one a digit short, one far larger.
  std::vector<Mpz> OldOutputs(const Mpz& a, const Mpz& b) const {
    Mpz larger;
    mpz_abs(larger, mpz_cmpabs(a, b) >= 0 ? a.get() : b.get());
    Mpz room;
    mpz_mul_ui(room, larger, static_cast<unsigned long>(base_ * base_));
    mpz_add_ui(room, room, 1);
    Mpz huge;
    mpz_ui_pow_ui(huge, static_cast<unsigned long>(base_), 400);
    return {Mpz(-2), room, Mpz(base_ - 1), huge};
  }

  void Compare(const NamedRoutine& r, const Mpz& a, const Mpz& b, const Mpz* old) {
    const std::string where = std::string(r.name) + " in base " + std::to_string(base_) + " of " +
                              a.Decimal() + " and " + b.Decimal() +
                              (old ? " into a record of " + old->Decimal() : " into null");
    Num ra(engine_, FromMpz(engine_, a)), rb(engine_, FromMpz(engine_, b));
    Num fa(fresh_, FromMpz(fresh_, a)), fb(fresh_, FromMpz(fresh_, b));
    Num out(engine_, old ? FromMpz(engine_, *old) : nullptr);
    Num fresh_out(fresh_, old ? FromMpz(fresh_, *old) : nullptr);
    const std::size_t reuse_before = engine_.heap().LiveBytes();
    const std::size_t fresh_before = fresh_.heap().LiveBytes();
    ASSERT_TRUE(r.run(engine_, ra, rb, out.h())) << where << ConsoleText();
    ASSERT_TRUE(r.run(fresh_, fa, fb, fresh_out.h())) << where;
    ASSERT_TRUE(engine_.Check("reused", out)) << where << ConsoleText();
    EXPECT_EQ(ToMpz(out, base_).Decimal(), ToMpz(fresh_out, base_).Decimal()) << where;
    // Copied out of the packed header: gtest binds references.
    EXPECT_EQ(int{out.get()->Sg}, int{fresh_out.get()->Sg}) << where;
    EXPECT_EQ(int32_t{out.get()->Sz}, int32_t{fresh_out.get()->Sz}) << where;
    EXPECT_EQ(int32_t{out.get()->Bytes}, int32_t{fresh_out.get()->Bytes}) << where;
    EXPECT_EQ(engine_.heap().LiveBytes() - reuse_before, fresh_.heap().LiveBytes() - fresh_before)
        << where;
    EXPECT_EQ(ConsoleText(), "") << where;
    EXPECT_TRUE(fresh_lines_.Lines().empty()) << where;
  }

  // The output handle holding an operand: a := a op b and b := a op b.
  void CompareIntoOperand(const NamedRoutine& r, const Mpz& a, const Mpz& b) {
    const std::string where = std::string(r.name) + " into an operand in base " +
                              std::to_string(base_) + " of " + a.Decimal() + " and " + b.Decimal();
    for (bool into_a : {true, false}) {
      Num ra(engine_, FromMpz(engine_, a)), rb(engine_, FromMpz(engine_, b));
      Num want(fresh_);
      Num fa(fresh_, FromMpz(fresh_, a)), fb(fresh_, FromMpz(fresh_, b));
      ASSERT_TRUE(r.run(fresh_, fa, fb, want.h())) << where;
      BigNum*& target = into_a ? ra.h() : rb.h();
      ASSERT_TRUE(r.run(engine_, ra, rb, target)) << where << ConsoleText();
      ASSERT_TRUE(engine_.Check("reused", target)) << where << ConsoleText();
      EXPECT_EQ(ToMpz(target, base_).Decimal(), ToMpz(want, base_).Decimal()) << where;
      EXPECT_EQ(int32_t{target->Bytes}, int32_t{want.get()->Bytes}) << where;
    }
  }

  int base_ = 10;
  RecordedLines fresh_lines_;
  Engine fresh_{fresh_lines_};
};

TEST_P(ReuseOutputs, AgreeWithFreshRecordsAtEveryLimit) {
  for (const auto& [a, b] : Pairs()) {
    for (const NamedRoutine& r : Routines()) {
      Compare(r, a, b, nullptr);
      for (const Mpz& old : OldOutputs(a, b)) Compare(r, a, b, &old);
      CompareIntoOperand(r, a, b);
      if (::testing::Test::HasFailure()) return;  // one broken case says enough
    }
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBase, ReuseOutputs, ::testing::Range(2, 17),
                         [](const ::testing::TestParamInfo<int>& param_info) {
                           return "Base" + std::to_string(param_info.param);
                         });

}  // namespace
}  // namespace quelbrim::testing
