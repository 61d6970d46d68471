// Random numbers and clocks: the generator's fixed sequence, the order of
// rdd's draws, argument errors, the clock commands on a fixed clock, and cpu's
// counter beyond the machine-integer range with QA and QM kept.
#include <algorithm>
#include <chrono>
#include <thread>

#include "commands/random_clocks.h"
#include "commands/command_table.h"
#include "tests/support/machine_fixture.h"
#include "tests/support/fakes.h"

namespace quelbrim::testing {
namespace {

using Texts = std::vector<std::string>;
using RandomTest = MachineTest;

// An independent model of the generator: one step, mapped below n.
uint32_t ModelDraw(uint32_t& seed, uint32_t n) {
  // Unsigned arithmetic wraps modulo 2^32, which is part of the generator. From seed 0 the first
  // step gives 1 and the second 134775814.
  seed = seed * 0x08088405u + 1u;
  // The upper half of the 64-bit product scales the seed into 0..n-1. Without the cast the product
  // would wrap at 32 bits and the upper half would be lost. For n = 0 the result is 0, though the
  // seed has still moved.
  return static_cast<uint32_t>((static_cast<uint64_t>(seed) * n) >> 32);
}

// The test's clock: every reading zero until the test sets it.
FixedClock ZeroClock() {
  FixedClock clock({2000, 1, 1, 0, 0, 0});
  clock.ticks = 0;
  clock.utc_millis = 0;
  clock.stamp = 0;
  return clock;
}

TEST_F(RandomTest, SequenceAfterStartUpIsFixed) {
  MustRun("10 rnd 10 rnd 10 rnd 10 rnd 10 rnd 10 rnd");
  // The top comes first, so the draws were 0, 0, 8, 2, 2, 6 in time order.
  EXPECT_EQ(Stack(), (Texts{"a +6", "a +2", "a +2", "a +8", "a 0", "a 0"}));
}

TEST_F(RandomTest, ZeroRangeGivesZeroAndStillDraws) {
  MustRun("0 rnd");
  EXPECT_EQ(Stack(), (Texts{"a 0"}));
  // From seed 0 one step gives 0 * 134775813 + 1 = 1, so a zero range uses up a draw. The next
  // step gives 134775814. Its range, 65535, is the largest rnd accepts.
  EXPECT_EQ(m_.Seed(), 1u);
  MustRun("65535 rnd");
  EXPECT_EQ(m_.Seed(), 134775814u);
}

TEST_F(RandomTest, RzeSeedsFromTheUtcTimeOfDay) {
  FixedClock clock = ZeroClock();
  clock.utc_millis = 45'296'789;  // 12:34:56.789
  m_.SetClock(clock);
  MustRun("rze 1000 rnd");
  // rze stores the milliseconds as the seed without drawing, so the model needs just one step from
  // that value to match both the number and the final seed.
  uint32_t seed = 45'296'789;
  uint32_t expected = ModelDraw(seed, 1000);
  EXPECT_EQ(Stack(), (Texts{expected == 0 ? "a 0" : "a +" + std::to_string(expected)}));
  EXPECT_EQ(m_.Seed(), seed);
}

struct ArgErrorCase {
  const char* line;
  const char* text;
  const char* left;  // the argument, still on the stack
};

class RandomArgErrorTest : public MachineTest,
                           public ::testing::WithParamInterface<ArgErrorCase> {};

// The seed must still be its start value 0, which shows the range is checked before any draw.
TEST_P(RandomArgErrorTest, LeavesTheArgumentAndTheSeed) {
  ClearConsole();
  EXPECT_FALSE(Run(GetParam().line));
  EXPECT_EQ(Lines().front(), std::string(GetParam().text) + " fail in");
  EXPECT_EQ(Stack(), (Texts{GetParam().left}));
  EXPECT_EQ(m_.Seed(), 0u);
}

// 65536 and -1 lie just outside the accepted range and get the command's own message. 2147483648
// and -2147483649 lie just outside a signed 32-bit integer, so they already fail in the
// conversion, with a different text.
INSTANTIATE_TEST_SUITE_P(
    Ranges, RandomArgErrorTest,
    ::testing::Values(ArgErrorCase{"65536 rnd", " rnd: arg error,", "a +65,536"},
                      ArgErrorCase{"-1 rnd", " rnd: arg error,", "a -1"},
                      ArgErrorCase{"2147483648 rnd", " AtoL: Overflow, in Frnd,",
                                   "a +2,147,483,648"},
                      ArgErrorCase{"65536 rdd", " rdd: arg error,", "a +65,536"},
                      ArgErrorCase{"-1 rdd", " rdd: arg error,", "a -1"},
                      ArgErrorCase{"-2147483649 rdd", " AtoL: Overflow, in Frdd,",
                                   "a -2,147,483,649"}));

TEST_F(RandomTest, RddOfAtMostTwoIsZero) {
  // For n = 2 the room is 0 or 1, so the digit count is 0 and the number is zero.
  MustRun("0 rdd 1 rdd 2 rdd 2 rdd");
  EXPECT_EQ(Stack(), (Texts{"a 0", "a 0", "a 0", "a 0"}));
}

// The draws come in the order room, sign, digit count, digits from the units
// up; each seed therefore gives one number.
TEST_F(RandomTest, RddDrawsInItsFixedOrder) {
  // The last start value is the largest 32-bit seed, so its first step wraps.
  for (uint32_t start : {0u, 1u, 77u, 123456789u, 4294967295u}) {
    for (uint32_t n : {3u, 5u, 40u, 65535u}) {
      m_.SetSeed(start);
      MustRun("cls " + std::to_string(n) + " rdd");
      uint32_t seed = start;
      // The room is below n and the count below the room, so a number has at most n - 2 digits. A
      // room of 0 still costs a draw for the count.
      uint32_t room = ModelDraw(seed, n);
      // Maps a draw of 0 or 1 to -1 or +1. It is made even when the number turns out to be zero.
      int sign = 2 * static_cast<int>(ModelDraw(seed, 2)) - 1;
      uint32_t count = ModelDraw(seed, room);
      std::string digits;  // most significant first
      for (uint32_t i = 0; i < count; ++i) {
        digits.insert(digits.begin(), static_cast<char>('0' + ModelDraw(seed, 10)));
      }
      // Leading zeros are not stored. If every digit is 0, the search finds nothing and the erase
      // empties the string, which stands for zero.
      digits.erase(0, digits.find_first_not_of('0'));
      const BigNum* got = m_.stack()->D.Num;
      ASSERT_NE(got, nullptr);
      std::string shown;
      // Digits are indexed from 1 at the units, so counting down yields the most significant
      // first.
      for (int32_t i = got->Sz; i >= 1; --i) shown += static_cast<char>('0' + Ar(got)[i]);
      EXPECT_EQ(shown, digits) << "seed " << start << " n " << n;
      // Zero has sign 0, whatever sign was drawn.
      EXPECT_EQ(got->Sg, digits.empty() ? 0 : sign) << "seed " << start << " n " << n;
      EXPECT_EQ(m_.Seed(), seed);
    }
  }
}

TEST_F(RandomTest, RddOfFiveHasAtMostThreeDigitsOfEitherSign) {
  bool negative = false;
  bool positive = false;
  for (int i = 0; i < 300; ++i) {
    MustRun("cls 5 rdd");
    const BigNum* got = m_.stack()->D.Num;
    const int32_t size = got->Sz;  // a copy: the record's fields are packed
    // The room is at most 4, so the count is at most 3.
    EXPECT_LE(size, 3);
    negative |= got->Sg < 0;
    positive |= got->Sg > 0;
  }
  EXPECT_TRUE(negative && positive);
}

bool HasRoutine(std::string_view name) {
  for (const CommandEntry& row : CommandTable()) {
    // A row without a routine counts as missing, so the caller can skip its test instead of
    // failing.
    if (row.TLA == name) return row.Proc != nullptr;
  }
  return false;
}

TEST_F(RandomTest, RddInBaseTwoDrawsBinaryDigits) {
  if (!HasRoutine("bas")) GTEST_SKIP() << "bas is not built yet";
  MustRun("2 bas");
  int32_t longest = 0;
  for (int i = 0; i < 40; ++i) {
    MustRun("cls 1000 rdd");
    const BigNum* got = m_.stack()->D.Num;
    ASSERT_TRUE(m_.engine().Check("rdd", got)) << ConsoleText();
    const int32_t size = got->Sz;  // a copy: the record's fields are packed
    // 1000 - 2, by the same bound as in base ten.
    EXPECT_LE(size, 998);
    for (int32_t d = 1; d <= size; ++d) ASSERT_LT(Ar(got)[d], 2);
    longest = std::max(longest, size);
  }
  // Guards against a run of short numbers that would make the digit checks above nearly empty.
  EXPECT_GT(longest, 10);
}

struct TickCase {
  uint32_t ticks;
  const char* mls;
  const char* tix;
};

class TickTest : public MachineTest, public ::testing::WithParamInterface<TickCase> {};

TEST_P(TickTest, PushesTheTickCountAsASignedInteger) {
  FixedClock clock = ZeroClock();
  clock.ticks = GetParam().ticks;
  m_.SetClock(clock);
  MustRun("mls tix");
  // tix ran last and is on top, so it comes first.
  EXPECT_EQ(Stack(), (Texts{std::string("a ") + GetParam().tix,
                            std::string("a ") + GetParam().mls}));
}

// The tix values equal the signed count divided by 55: 54 gives 0 and 1000 gives 18. 2147483653
// reads as -2147483643, where rounding down instead of toward zero would give -39,045,158.
INSTANTIATE_TEST_SUITE_P(
    Clocks, TickTest,
    ::testing::Values(TickCase{0, "0", "0"}, TickCase{54, "+54", "0"},
                      TickCase{1000, "+1,000", "+18"},
                      TickCase{2147483647u, "+2,147,483,647", "+39,045,157"},
                      // Past 2^31 the count shows negative; tix truncates toward zero.
                      TickCase{2147483653u, "-2,147,483,643", "-39,045,157"},
                      TickCase{4294967295u, "-1", "0"}));

struct StampCase {
  uint64_t stamp;
  const char* shown;
};

class CpuTest : public MachineTest, public ::testing::WithParamInterface<StampCase> {};

TEST_P(CpuTest, PushesTheWholeCounterAndKeepsQaAndQm) {
  FixedClock clock = ZeroClock();
  clock.stamp = GetParam().stamp;
  m_.SetClock(clock);
  // Both registers get known values beforehand, so any use of them by cpu that is not undone shows
  // up below.
  ASSERT_TRUE(m_.Deposit(QA, [this](BigNum*& out) { return m_.engine().LtoA(77, out); }));
  ASSERT_TRUE(m_.Deposit(QM, [this](BigNum*& out) { return m_.engine().LtoA(-88, out); }));
  // The 5 shows that the entry beneath the counter is left alone.
  MustRun("5 cpu");
  EXPECT_EQ(Stack(), (Texts{std::string("a ") + GetParam().shown, "a +5"}));
  EXPECT_EQ(Reg(QA), "+77");
  EXPECT_EQ(Reg(QM), "-88");
}

// The values sit on both sides of 2^32 and at 2^31, where a signed 32-bit reading would turn
// negative. The last is 2^64 - 1, the largest counter value.
INSTANTIATE_TEST_SUITE_P(
    Counters, CpuTest,
    ::testing::Values(StampCase{0, "0"}, StampCase{1, "+1"},
                      StampCase{2147483648u, "+2,147,483,648"},
                      StampCase{4294967295u, "+4,294,967,295"},
                      StampCase{4294967296u, "+4,294,967,296"},
                      StampCase{0x123456789ABCDEF0u, "+1,311,768,467,463,790,320"},
                      StampCase{~uint64_t{0}, "+18,446,744,073,709,551,615"}));

TEST_F(RandomTest, CpuWorksInAnyBase) {
  FixedClock clock = ZeroClock();
  clock.stamp = 0x1'0000'0005u;
  m_.SetClock(clock);
  m_.engine().SetBase(16);
  ASSERT_TRUE(m_.engine().MakeTen());
  MustRun("cpu");
  // These are hexadecimal digits: the counter 2^32 + 5 is 100000005 in base 16.
  EXPECT_EQ(Stack(), (Texts{"a +100,000,005"}));
}

TEST_F(RandomTest, SystemClocksMoveForward) {
  MustRun("cpu mls");
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  MustRun("cpu mls");
  // From the top down the entries are the later mls, the later cpu, the earlier mls and the
  // earlier cpu.
  const BigNum* mls_later = m_.stack()->D.Num;
  const BigNum* cpu_later = m_.stack()->Next->D.Num;
  const BigNum* mls_earlier = m_.stack()->Next->Next->D.Num;
  const BigNum* cpu_earlier = m_.stack()->Next->Next->Next->D.Num;
  EXPECT_GT(cpu_earlier->Sg, 0);
  // The counter must have advanced during the sleep, while the millisecond count below may also be
  // equal.
  EXPECT_GT(Engine::CmpNum(cpu_later, cpu_earlier), 0);
  EXPECT_GE(Engine::CmpNum(mls_later, mls_earlier), 0);
  EXPECT_LT(SystemClock().UtcMillisOfDay(), 86'400'000u);
}

// cpu with each of its allocations failing in turn: a heap failure, QA and QM
// as they were, nothing left behind.
TEST_F(RandomTest, CpuOutOfMemoryRestoresRegisters) {
  FixedClock clock = ZeroClock();
  // Both 32-bit halves are nonzero, so neither half of the conversion is trivial.
  clock.stamp = 0xFFFF'FFFF'0000'0001u;
  m_.SetClock(clock);
  ASSERT_TRUE(m_.Deposit(QA, [this](BigNum*& out) { return m_.engine().LtoA(77, out); }));
  ASSERT_TRUE(m_.Deposit(QM, [this](BigNum*& out) { return m_.engine().LtoA(88, out); }));
  // Taken after the deposits, so the blocks held by QA and QM belong to the baseline.
  const int64_t baseline = m_.heap().LiveBlocks();
  bool succeeded = false;
  // Each pass moves the failure one allocation later, until cpu finishes without reaching it. The
  // limit of 400 only stops a loop that would never succeed.
  for (int64_t nth = 1; nth < 400 && !succeeded; ++nth) {
    ClearConsole();
    m_.heap().FailAt(nth, false);
    succeeded = Run("cpu");
    // Failures are switched off before the checks, so that reading the registers cannot hit one.
    m_.heap().StopFailing();
    if (!succeeded) {
      EXPECT_NE(ConsoleText().find(" in Fcpu2, fail in"), std::string::npos) << ConsoleText();
    }
    EXPECT_EQ(Reg(QA), "+77");
    EXPECT_EQ(Reg(QM), "+88");
    while (m_.stack() != nullptr) ASSERT_TRUE(m_.Pop(m_.stack()));
    // The stack has been emptied first, so the result of the successful pass is not counted as a
    // leak.
    EXPECT_EQ(m_.heap().LiveBlocks(), baseline) << "allocation " << nth;
  }
  // Without this, running into the limit would pass unnoticed.
  EXPECT_TRUE(succeeded);
}

}  // namespace
}  // namespace quelbrim::testing
