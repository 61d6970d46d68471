// The control-flow commands: loop bounds and counters, the conditionals,
// texts held off the DataStack while they run, ctu inside a run, the failure
// trails of nested runs, and running out of memory at every step.
#include <gmp.h>

#include <chrono>
#include <string>
#include <thread>

#include "commands/control_flow.h"
#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

using Texts = std::vector<std::string>;
using ControlFlowTest = MachineTest;

struct RunCase {
  const char* line;
  Texts stack;         // top first
  const char* output;  // what the line wrote to the Console
};

class ControlFlowRunTest : public MachineTest,
                           public ::testing::WithParamInterface<RunCase> {};

TEST_P(ControlFlowRunTest, LeavesStackAndOutput) {
  ClearConsole();
  MustRun(GetParam().line);
  EXPECT_EQ(Stack(), GetParam().stack);
  EXPECT_EQ(ConsoleText(), GetParam().output);
}

INSTANTIATE_TEST_SUITE_P(
    Loops, ControlFlowRunTest,
    ::testing::Values(
        // for: inclusive bounds, one pushed counter per pass.
        RunCase{"(wrt) 1 3 for", {}, "+1 +2 +3 "},
        RunCase{"(wrt) 3 1 for", {}, ""},
        RunCase{"(wrt) 1 1 for", {}, "+1 "},
        RunCase{"(wrt) -2 0 for", {}, "-2 -1 0 "},
        // From negative through zero: the counter's record changes sign.
        RunCase{"(wrt) -2 2 for", {}, "-2 -1 0 +1 +2 "},
        RunCase{"() 1 3 for", {"a +3", "a +2", "a +1"}, ""},
        // The counter lives outside the stack, beyond the machine-integer range.
        RunCase{"(pop 99) 1 3 for", {"a +99", "a +99", "a +99"}, ""},
        RunCase{"(wrt) 2147483646 2147483648 for", {},
                "+2,147,483,646 +2,147,483,647 +2,147,483,648 "},
        // Bounds at and beyond 2^62, and of both signs.
        RunCase{"(wrt) 4611686018427387902 4611686018427387904 for", {},
                "+4,611,686,018,427,387,902 +4,611,686,018,427,387,903 "
                "+4,611,686,018,427,387,904 "},
        RunCase{"(wrt) 4611686018427387903 4611686018427387905 for", {},
                "+4,611,686,018,427,387,903 +4,611,686,018,427,387,904 "
                "+4,611,686,018,427,387,905 "},
        RunCase{"(wrt) -4611686018427387905 -4611686018427387903 for", {},
                "-4,611,686,018,427,387,905 -4,611,686,018,427,387,904 "
                "-4,611,686,018,427,387,903 "},
        // A base change inside the loop: the counter and the bound are held
        // off the stack and keep their digits, which count on in the new base.
        RunCase{"(wrt 16 bas) 8 17 for", {},
                "+8 +9 +A +B +C +D +E +F +10 +11 +12 +13 +14 +15 +16 +17 "},
        RunCase{"16 bas (wrt 10 bas) 8 17 for", {}, "+8 +9 +10 +11 "},
        // When the base drops below a digit of the counter, its count takes
        // the base off at every position: 3 + 1 and 13 + 1 in base 3 are
        // 11 and 21, which the new base has, and the loop goes on.
        RunCase{"(3 bas) 3 5 for", {"a +10"}, ""},
        RunCase{"(3 bas wrt) 13 40 for", {}, "+111 +21 +22 "},
        // whl tests the top, does not pop it, and stops at zero.
        RunCase{"5 (dup wrt dec) whl", {"a 0"}, "+5 +4 +3 +2 +1 "},
        RunCase{"0 (dup wrt dec) whl", {"a 0"}, ""},
        RunCase{"-2 (inc) whl", {"a 0"}, ""},
        // exe, ctu ending only the innermost run, try.
        RunCase{"(1 2 ctu 3) exe", {"a +2", "a +1"}, ""},
        RunCase{"(1 2 ctu 3) exe 4", {"a +4", "a +2", "a +1"}, ""},
        RunCase{"((1 ctu 2) exe 3) exe 4", {"a +4", "a +3", "a +1"}, ""},
        RunCase{"(2 (3 wrt) exe) exe", {"a +2"}, "+3 "},
        RunCase{"1 try", {"a +1"}, ""},
        // The conditionals pop both operands before the text runs.
        RunCase{"5 -3 (neg) ifl", {"a -5"}, ""},
        RunCase{"0 (7) if0", {"a +7"}, ""},
        RunCase{"0 (7) no0", {}, ""},
        // The text being run is off the stack: emptying the stack frees nothing
        // that is still being read.
        RunCase{"7 (pop 1) exe", {"a +1"}, ""},
        RunCase{"(cls 5) exe", {"a +5"}, ""},
        RunCase{"(cls 5) 1 3 for", {"a +5"}, ""},
        RunCase{"1 (cls 0) whl", {"a 0"}, ""},
        RunCase{"9 0 (cls 5) if0", {"a +5"}, ""},
        RunCase{"9 1 (cls 5) nog", {"a +9"}, ""}));

// The counter counted up in its own record across every carry out of its
// top digit up to four digits, in every base: each pass's pushed copy shows
// the count.
TEST_F(ControlFlowTest, CounterCarriesOutOfItsTopDigitInEveryBase) {
  mpz_t v;
  mpz_init(v);
  for (int base = 2; base <= 16; ++base) {
    const int low = base - 2;
    const int high = base * base * base + 1;
    std::string expected;
    for (int i = low; i <= high; ++i) {
      mpz_set_si(v, i);
      expected += ExpectedGroupedForm(v, base) + " ";
    }
    ClearConsole();
    MustRun(std::to_string(base) + " bas (wrt) " + std::to_string(low) + " " +
            std::to_string(high) + " for 10 bas");
    EXPECT_EQ(ConsoleText(), expected) << "base " << base;
  }
  mpz_clear(v);
}

struct SignCase {
  const char* command;
  bool runs[3];  // for the numbers -4, 0 and 4
};

class ConditionalTest : public MachineTest,
                        public ::testing::WithParamInterface<SignCase> {};

TEST_P(ConditionalTest, RunsTheTextWhenTheSignMatches) {
  const char* numbers[3] = {"-4", "0", "4"};
  for (int i = 0; i < 3; ++i) {
    MustRun("cls " + std::string(numbers[i]) + " (8) " + GetParam().command);
    EXPECT_EQ(Stack(), GetParam().runs[i] ? Texts{"a +8"} : Texts{})
        << GetParam().command << " of " << numbers[i];
  }
}

INSTANTIATE_TEST_SUITE_P(Signs, ConditionalTest,
                         ::testing::Values(SignCase{"if0", {false, true, false}},
                                           SignCase{"no0", {true, false, true}},
                                           SignCase{"ifl", {true, false, false}},
                                           SignCase{"nol", {false, true, true}},
                                           SignCase{"ifg", {false, false, true}},
                                           SignCase{"nog", {true, true, false}}));

// The two lines of a failure trail for `text` whose failing atom ends at
// `pos` (1-based; 0 for the end of the text).
Texts Trail(std::string_view text, std::size_t pos = 0) {
  if (pos == 0) pos = text.size() + 1;
  return {"** '" + std::string(text) + "' **", "**  " + std::string(pos - 1, ' ') + "^ "};
}

Texts Cat(std::initializer_list<Texts> parts) {
  Texts out;
  for (const Texts& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

const Texts kZzzUnknown = {" Operate: \"zzz\" unknown, fail in"};

struct TrailCase {
  const char* line;
  Texts tail;  // the last Console lines
  Texts stack;
};

class ControlFlowTrailTest : public MachineTest,
                             public ::testing::WithParamInterface<TrailCase> {};

TEST_P(ControlFlowTrailTest, ReportsEachLevel) {
  ClearConsole();
  EXPECT_FALSE(Run(GetParam().line));
  EXPECT_EQ(LastLines(GetParam().tail.size()), GetParam().tail) << ConsoleText();
  EXPECT_EQ(Stack(), GetParam().stack);
}

// The trail of a conditional whose text "zzz" fails: only its own name follows.
TrailCase ConditionalTrail(const char* line, const char* name) {
  return {line, Cat({kZzzUnknown, Trail("zzz"), {std::string(" in ") + name + ", fail in"},
                     Trail(line), {""}}),
          {}};
}

INSTANTIATE_TEST_SUITE_P(
    Nested, ControlFlowTrailTest,
    ::testing::Values(
        // The rest of the line after a failing exe is not run.
        TrailCase{"(1 2 zzz) exe 3",
                  Cat({kZzzUnknown, Trail("1 2 zzz"), {" in Fexe, fail in"},
                       Trail("(1 2 zzz) exe 3", 14), {""}}),
                  {"a +2", "a +1"}},
        TrailCase{"((zzz) exe) exe",
                  Cat({kZzzUnknown, Trail("zzz"), {" in Fexe, fail in"}, Trail("(zzz) exe"),
                       {" in Fexe, fail in"}, Trail("((zzz) exe) exe"), {""}}),
                  {}},
        TrailCase{"(zzz) 1 3 for",
                  Cat({kZzzUnknown, Trail("zzz"), {" in Ffor, fail in"},
                       Trail("(zzz) 1 3 for"), {""}}),
                  {"a +1"}},
        // A count up that leaves a digit the new base does not have fails its
        // Check: 6 + 1 is 14 in base 3, -16 + 1 is -15.
        TrailCase{"(3 bas) 6 8 for",
                  Cat({{"  ** Check: bad number (Bad digit); Sum is Sz=2 Sg=1 Ar=1?, By=13",
                        " in Plus, in Ffor, fail in"},
                       Trail("(3 bas) 6 8 for"), {""}}),
                  {"a +20"}},
        TrailCase{"(3 bas) 60 62 for",
                  Cat({{"  ** Check: bad number (Bad digit); Sum is Sz=3 Sg=1 Ar=1?1, By=14",
                        " in Plus, in Ffor, fail in"},
                       Trail("(3 bas) 60 62 for"), {""}}),
                  {"a +2,020"}},
        TrailCase{"(3 bas) -16 -14 for",
                  Cat({{"  ** Check: bad number (Bad digit); Dif is Sz=2 Sg=-1 Ar=1?, By=13",
                        " in Sub, in Plus, in Ffor, fail in"},
                       Trail("(3 bas) -16 -14 for"), {""}}),
                  {"a -121"}},
        TrailCase{"3 (zzz) whl",
                  Cat({kZzzUnknown, Trail("zzz"), {" in Fwhl, fail in"},
                       Trail("3 (zzz) whl"), {""}}),
                  {"a +3"}},
        ConditionalTrail("0 (zzz) if0", "Fif0"), ConditionalTrail("1 (zzz) no0", "Fno0"),
        ConditionalTrail("-1 (zzz) ifl", "FifL"), ConditionalTrail("1 (zzz) nol", "FnoL"),
        ConditionalTrail("1 (zzz) ifg", "FifG"), ConditionalTrail("0 (zzz) nog", "FnoG"),
        // A text left without the number it acts on fails inside the text.
        TrailCase{"-3 (neg) ifl",
                  Cat({{" InFail: \"neg\" Stack  argument underflow, Stack: top  <empty> end",
                         " in Operate, fail in"}, Trail("neg"),
                       {" in FifL, fail in"}, Trail("-3 (neg) ifl"), {""}}),
                  {}},
        // whl never reads a non-number: an empty stack or a text on top fails.
        TrailCase{"1 (pop) whl",
                  Cat({{" Fwhl: no number on top, fail in"}, Trail("1 (pop) whl"), {""}}),
                  {}},
        TrailCase{"1 (pop (x)) whl",
                  Cat({{" Fwhl: no number on top, fail in"}, Trail("1 (pop (x)) whl"), {""}}),
                  {"t x"}}));

TEST_F(ControlFlowTest, FailingRunInsideExeShowsOneNoticePerLevel) {
  EXPECT_FALSE(Run("((zzz) exe) exe"));
  EXPECT_EQ(notices_.notices, 3);
}

TEST_F(ControlFlowTest, WhlWithAnEmptyTextStopsOnInterrupt) {
  std::thread interrupter([this] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    m_.engine().RequestInterrupt();
  });
  bool ok = Run("1 () whl");
  interrupter.join();
  EXPECT_FALSE(ok);
  EXPECT_NE(ConsoleText().find(" Break: interrupted,"), std::string::npos);
}

// Drops everything the stack holds, then counts the machine's live blocks.
int64_t LiveBlocksAfterClearing(Machine& m) {
  while (m.stack() != nullptr) {
    if (!m.Pop(m.stack())) break;
  }
  return m.heap().LiveBlocks();
}

class OutOfMemoryTest : public MachineTest,
                        public ::testing::WithParamInterface<const char*> {};

// Makes each allocation of the line fail in turn: the line either succeeds or
// reports a heap failure, and whatever it held is released.
TEST_P(OutOfMemoryTest, FailsCleanlyAtEveryAllocation) {
  const int64_t baseline = LiveBlocksAfterClearing(m_);
  bool succeeded = false;
  for (int64_t nth = 1; nth < 400 && !succeeded; ++nth) {
    ClearConsole();
    m_.heap().FailAt(nth, false);
    succeeded = Run(GetParam());
    bool injected = m_.heap().InjectedFailureHappened();
    m_.heap().StopFailing();
    if (!succeeded) {
      EXPECT_TRUE(injected) << "allocation " << nth << ":\n" << ConsoleText();
      EXPECT_NE(ConsoleText().find("Heap"), std::string::npos) << ConsoleText();
    }
    EXPECT_EQ(LiveBlocksAfterClearing(m_), baseline) << "allocation " << nth;
  }
  EXPECT_TRUE(succeeded);
}

INSTANTIATE_TEST_SUITE_P(AllocationFailures, OutOfMemoryTest,
                         ::testing::Values("(dup pop) 1 3 for", "(7 wrt) exe",
                                           "2 (dec) whl", "0 (1) if0 1 (2) no0"));

}  // namespace
}  // namespace quelbrim::testing
