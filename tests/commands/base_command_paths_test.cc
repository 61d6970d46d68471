// The base command on numbers of every length around the conversion's
// thresholds, and its failures on both roads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "commands/number_base.h"
#include "tests/engine/record_operands.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

using namespace record_operands;

// --- The base command ---

// `bas` on numbers of every length around the conversion's thresholds, on
// the DataStack, in the Q-variables and in the registers: every number
// keeps its value and sign, and changing back gives the very digits.
class BaseCommandPaths : public MachineTest, public ::testing::WithParamInterface<int> {
 protected:
  Engine& E() { return m_.engine(); }
  BigNum* Record(const Mpz& v) { return RecordOf(E(), v); }
  void Push(const Mpz& v) {
    ASSERT_TRUE(m_.PushEmpty(m_.stack()));
    m_.stack()->D.Sort = 'a';
    m_.stack()->D.Num = Record(v);
  }
  void Put(BigNum*& holder, const Mpz& v) {
    ASSERT_TRUE(E().Farr(holder));
    holder = Record(v);
  }
  // Every number held, the stack top first, then Q0..Q9 and QA..QP.
  std::vector<const BigNum*> Held() {
    std::vector<const BigNum*> held;
    for (StackNode* n = m_.stack(); n != nullptr; n = n->Next) held.push_back(n->D.Num);
    for (int i = 0; i < 10; ++i) held.push_back(m_.Qstore(i).Num);
    for (int i = 0; i < kQregCount; ++i) held.push_back(m_.Register(static_cast<Qreg>(i)));
    return held;
  }
};

TEST_P(BaseCommandPaths, EveryLengthKeepsItsValueThroughTheBaseCommand) {
  const int from = GetParam();
  const int to = from == 10 ? 16 : from == 16 ? 7 : from % 2 == 0 ? from + 1 : 10;
  const uint64_t seed = TestSeed(kFixedSeed) + static_cast<uint64_t>(from);
  SCOPED_TRACE("base " + std::to_string(from) + " to " + std::to_string(to) + ", seed " +
               std::to_string(TestSeed(kFixedSeed)) + " (QB_TEST_SEED replays it)");
  m_.engine().SetBase(static_cast<uint8_t>(from));
  ASSERT_TRUE(m_.engine().MakeTen());
  Operands ops(seed, from);
  std::vector<Mpz> values;
  for (int32_t n : Ladder(from, kConvertTop)) {
    if (n < kDefaultRecordThresholds.convert_digits / 4) continue;
    values.push_back(ops.Signed(n, ops.AnyShape()));
  }
  values.push_back(Mpz(0));
  const std::size_t on_stack = values.size() - 10 - kQregCount;
  for (std::size_t i = 0; i < on_stack; ++i) Push(values[i]);
  for (int i = 0; i < 10; ++i)
    Put(m_.Qstore(i).Num, values[on_stack + static_cast<std::size_t>(i)]);
  for (int i = 0; i < kQregCount; ++i)
    m_.PutRegister(static_cast<Qreg>(i), Record(values[on_stack + 10 + static_cast<std::size_t>(i)]));
  for (int i = 0; i < 10; ++i) m_.Qstore(i).Sort = 'a';
  std::vector<std::string> before;
  for (const BigNum* p : Held()) {
    before.emplace_back(reinterpret_cast<const char*>(Digits(p)), static_cast<std::size_t>(p->Sz));
  }
  // The stack is top first, values were pushed bottom first.
  std::vector<const Mpz*> order;
  for (std::size_t i = on_stack; i-- > 0;) order.push_back(&values[i]);
  for (std::size_t i = on_stack; i < values.size(); ++i) order.push_back(&values[i]);

  MustRun(std::to_string(to) + " bas");
  std::vector<const BigNum*> held = Held();
  ASSERT_EQ(held.size(), order.size());
  for (std::size_t i = 0; i < held.size(); ++i) {
    SCOPED_TRACE("number " + std::to_string(i) + " of " +
                 std::to_string(DigitsIn(*order[i], from)) + " digits");
    ASSERT_TRUE(E().Check("converted", held[i])) << ConsoleText();
    Mpz got = ValueOf(held[i], to);
    EXPECT_EQ(mpz_cmp(got, *order[i]), 0);
  }
  MustRun(std::to_string(from) + " bas");
  held = Held();
  for (std::size_t i = 0; i < held.size(); ++i) {
    const std::string digits(reinterpret_cast<const char*>(Digits(held[i])),
                             static_cast<std::size_t>(held[i]->Sz));
    EXPECT_EQ(digits, before[i]) << "number " << i << " after the change back";
    EXPECT_EQ(int{held[i]->Sg}, mpz_sgn(order[i]->get())) << "number " << i;
  }
}

// A change of base that fails: the trail must not depend on which road a
// number's length sends it down, and the machine keeps the old base and
// every number.
class BaseCommandFailures : public MachineTest {
 protected:
  // Runs the base command on one number of n digits d in the current base.
  std::string Change(int32_t n, uint8_t d, int to, bool interrupted) {
    BigNum* p = nullptr;
    EXPECT_TRUE(m_.engine().Garr(p, n + Sfix));
    p->Sg = -1;
    p->Sz = n;
    std::memset(Digits(p), d, static_cast<std::size_t>(n));
    EXPECT_TRUE(m_.PushEmpty(m_.stack()));
    m_.stack()->D.Sort = 'a';
    m_.stack()->D.Num = p;
    EXPECT_TRUE(m_.PushLongint(to, m_.stack()));
    ClearConsole();
    if (interrupted) m_.engine().RequestInterrupt();
    EXPECT_FALSE(Fbas(m_, m_.stack()));
    m_.engine().ClearInterrupt();
    const std::string trail = ConsoleText();
    EXPECT_EQ(m_.stack()->D.Num, p) << "the number is kept";
    const int32_t sz = m_.stack()->D.Num->Sz;
    EXPECT_EQ(sz, n);
    EXPECT_TRUE(m_.Pop(m_.stack()));
    return trail;
  }
};

// Short numbers convert by Horner's rule, long ones by the fast conversion:
// an interrupt leaves the same trail on both roads.
TEST_F(BaseCommandFailures, AnInterruptLeavesOneTrailWhateverTheLength) {
  const std::string shorter = Change(kDefaultRecordThresholds.convert_digits / 2, 7, 16, true);
  const std::string longer = Change(kDefaultRecordThresholds.convert_digits * 4, 7, 16, true);
  EXPECT_EQ(shorter, " Break: interrupted, in ConvBas,  in ConvertBase, in Fbas,");
  EXPECT_EQ(longer, shorter);
  EXPECT_EQ(m_.engine().Base(), 10);
}

// A result of more than imax digits is refused with the multiplication's
// size text, not as memory exhaustion.
TEST_F(BaseCommandFailures, AResultBeyondImaxDigitsFailsWithTheSizeText) {
  m_.engine().SetBase(16);
  ASSERT_TRUE(m_.engine().MakeTen());
  // 16^n - 1 has 4n binary digits: imax + 1 for n = 25,000,000.
  for (int32_t n : {25'000'000, 30'000'000}) {
    const std::string trail = Change(n, 15, 2, false);
    EXPECT_TRUE(trail.starts_with(" Times: OverSize,") || trail.starts_with(" Times: OverCarry,"))
        << trail;
    EXPECT_TRUE(trail.ends_with(" in ConvBas,  in ConvertBase, in Fbas,")) << trail;
    EXPECT_EQ(trail.find(" Heap:"), std::string::npos) << trail;
    EXPECT_EQ(m_.engine().Base(), 16);
  }
}

INSTANTIATE_TEST_SUITE_P(EveryBase, BaseCommandPaths, ::testing::Range(2, 17),
                         [](const ::testing::TestParamInfo<int>& param) {
                           return "From" + std::to_string(param.param);
                         });

}  // namespace
}  // namespace quelbrim::testing
