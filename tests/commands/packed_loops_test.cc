// Loops whose long numbers the machine keeps packed: a loop made only of
// add, mul, dig, dup, swp and pop packs its numbers once it has run a while,
// and every other command, the end of a line (run to its end, failed or
// abandoned) and a routine reading what a text left must find them plain.
// What a user sees must be what the unpacked loop gives: the stack, the
// registers, the Console's listing and the failure texts.
#include <gmp.h>

#include <string>
#include <vector>

#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

using PackedLoopsTest = MachineTest;

enum class Loop { kFactorial, kFibonacci, kDoubling, kNegativeDoubling };

struct LoopCase {
  Loop loop;
  const char* body;  // the line after "B bas", with %d for the pass count
  int passes;
  int register_slot;  // QA = 0, QM = 2
};

// The number the loop leaves on top and the one its register holds.
void Expected(const LoopCase& c, Mpz& top, Mpz& reg) {
  switch (c.loop) {
    case Loop::kFactorial:
      mpz_fac_ui(top, static_cast<unsigned long>(c.passes));
      mpz_set(reg, top);
      return;
    case Loop::kFibonacci:
      mpz_fib_ui(top, static_cast<unsigned long>(c.passes));
      mpz_fib_ui(reg, static_cast<unsigned long>(c.passes) + 1);
      return;
    case Loop::kDoubling:
    case Loop::kNegativeDoubling:
      mpz_ui_pow_ui(top, 2, static_cast<unsigned long>(c.passes));
      if (c.loop == Loop::kNegativeDoubling) mpz_neg(top, top);
      mpz_set(reg, top);
      return;
  }
}

std::string Line(const LoopCase& c) {
  std::string line = c.body;
  line.replace(line.find("%d"), 2, std::to_string(c.passes));
  return line;
}

TEST_F(PackedLoopsTest, LoopsLeaveTheirNumbersAndRegistersInEveryBase) {
  const LoopCase cases[] = {
      {Loop::kFactorial, "1 (mul) 2 %d for", 300, 2},
      {Loop::kFibonacci, "0 1 (pop swp 1 dig add) 1 %d for pop", 700, 0},
      {Loop::kDoubling, "1 (pop dup add) 1 %d for", 400, 0},
      {Loop::kNegativeDoubling, "-1 (pop dup add) 1 %d for", 400, 0},
  };
  for (int base : {2, 3, 7, 8, 10, 16}) {
    for (const LoopCase& c : cases) {
      SCOPED_TRACE("base " + std::to_string(base) + ": " + Line(c));
      MustRun("cls " + std::to_string(base) + " bas");
      MustRun(Line(c));
      Mpz top, reg;
      Expected(c, top, reg);
      EXPECT_EQ(Stack(), std::vector<std::string>{"a " + ExpectedGroupedForm(top, base)});
      EXPECT_EQ(Reg(c.register_slot), ExpectedGroupedForm(reg, base));
      MustRun("10 bas");
    }
  }
}

// The next command of another kind reads the numbers the loop packed: a
// listing, a write, a comparison, a division and a base change.
TEST_F(PackedLoopsTest, OtherCommandsFindPlainNumbers) {
  Mpz f;
  mpz_fac_ui(f, 200);
  const std::string grouped = ExpectedGroupedForm(f, 10);
  ClearConsole();
  MustRun("1 (mul) 2 200 for dup wrt");
  EXPECT_EQ(ConsoleText(), grouped + " ");
  MustRun("dup 1 sub 1 add cmp");
  EXPECT_EQ(Stack(), std::vector<std::string>{"a 0"});
  Mpz q;
  mpz_fdiv_q_ui(q, f, 7);
  MustRun("pop 1 (mul) 2 200 for 7 div");
  EXPECT_EQ(Stack(), std::vector<std::string>{"a " + ExpectedGroupedForm(q, 10)});
  MustRun("cls 1 (mul) 2 200 for 16 bas");
  EXPECT_EQ(Stack(), std::vector<std::string>{"a " + ExpectedGroupedForm(f, 16)});
}

// A line that fails inside or after a packed loop lists and leaves plain
// numbers, as the same stack made without the loop does.
TEST_F(PackedLoopsTest, AFailingLineListsPlainNumbers) {
  Mpz f;
  mpz_fac_ui(f, 100);
  const std::string decimal = f.Decimal();
  EXPECT_FALSE(Run("1 (mul) 2 100 for (x) add"));
  const std::vector<std::string> looped_stack = Stack();
  const std::string looped = ConsoleText();
  MustRun("cls");
  ClearConsole();
  EXPECT_FALSE(Run(decimal + " (x) add"));
  EXPECT_EQ(Stack(), looped_stack);
  // The listing up to the failure trail, which shows each line's own text.
  auto listing = [](const std::string& text) { return text.substr(0, text.find(" in Operate")); };
  EXPECT_EQ(listing(ConsoleText()), listing(looped));
  EXPECT_NE(looped.find("+9.3e157"), std::string::npos);
}

TEST_F(PackedLoopsTest, AnAbandonedLineLeavesPlainNumbers) {
  m_.SetStepBudget(2000);
  EXPECT_FALSE(Run("1 (mul) 2 100000 for"));
  m_.SetStepBudget(0);
  const std::vector<std::string> stack = Stack();
  ASSERT_EQ(stack.size(), 2U);  // the product and the pass's counter
  MustRun("pop dup 1 add swp sub");
  EXPECT_EQ(Stack(), std::vector<std::string>{"a +1"});
}

// A word defined by INS is not one of the commands that keep packed
// numbers, even under the name of one: a loop calling it reads plain ones.
TEST_F(PackedLoopsTest, AUserWordInTheLoopReadsPlainNumbers) {
  MustRun("1 (mul) 2 90 for");
  MustRun("(mlt) (0 add mul) (aa) (x) (x) INS");
  MustRun("(mlt) 91 150 for");
  Mpz f;
  mpz_fac_ui(f, 150);
  EXPECT_EQ(Stack(), std::vector<std::string>{"a " + ExpectedGroupedForm(f, 10)});
  MustRun("cls (add) (mul) (aa) (x) (x) INS 1 (add) 2 150 for");
  EXPECT_EQ(Stack(), std::vector<std::string>{"a " + ExpectedGroupedForm(f, 10)});
}

}  // namespace
}  // namespace quelbrim::testing
