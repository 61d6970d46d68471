// Texts run from their cut form (the program cache, the bodies of for and
// whl) against the same texts read atom by atom at every run. Each line runs
// on two fresh calculators, one of each kind; everything a user can see must
// agree: the result, every Console line, the DataStack, the Q-variables, the
// registers, and the order of the command list, which moves at every use.
// The lines change what their loops run while they run: words defined by
// INS that hide a command or an older word, texts in Q-variables redefined,
// malformed atoms, ctu, the backslash, failures, an abandoned line.
// The same lines also run on a calculator whose engine takes a fresh block
// for every result instead of writing into the record the register or Datum
// holds: there the record sizes and the heap's counts must agree too.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "commands/command_table.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

struct Calculator {
  Calculator(bool cut, bool reuse) : m(console, CommandTable()) {
    console.SetSink(&notices);
    console.AddLine("");
    m.SetCutPrograms(cut);
    m.engine().SetReuseOutputs(reuse);
  }

  // What a user can see after the line: result, Console, DataStack,
  // variables, registers and the command list in its present order.
  std::string Run(const std::string& line, int64_t step_budget) {
    m.SetStepBudget(step_budget);
    m.BeginLine();
    bool ok = m.ExecRPN(line, m.stack());
    std::string seen = ok ? "ok\n" : "failed\n";
    for (const std::string& l : console.Lines()) seen += l + "\n";
    seen += "stack:";
    for (const StackNode* n = m.stack(); n != nullptr; n = n->Next) {
      seen += " [" + DatumView(m, n->D) + "]";
    }
    seen += "\nq:";
    for (int i = 0; i < 10; ++i) seen += " [" + DatumView(m, m.Qstore(i)) + "]";
    seen += "\nregisters:";
    for (int i = 0; i < kQregCount; ++i) {
      const BigNum* r = m.Register(static_cast<Qreg>(i));
      seen += " " + m.engine().GroupedForm(r) + " (" + std::to_string(r->Bytes) + " bytes)";
    }
    seen += "\nrecords:";
    for (const StackNode* n = m.stack(); n != nullptr; n = n->Next) {
      if (n->D.Sort == 'a' && n->D.Num != nullptr) seen += " " + std::to_string(n->D.Num->Bytes);
    }
    seen += "\nheap: " + std::to_string(m.heap().LiveBlocks()) + " blocks, " +
            std::to_string(m.heap().LiveBytes()) + " bytes";
    seen += "\nlist:";
    for (const CommandNode* n = m.CommandListHead(); n != nullptr; n = n->Next) {
      seen += " " + std::string(n->Entry->TLA) + (n->Entry->Native ? "" : "'");
    }
    return seen + "\nnotices: " + std::to_string(notices.notices) + "\n";
  }

  Console console;
  NoticeCounter notices;
  Machine m;
};

struct ProgramLine {
  const char* line;
  int64_t step_budget = 0;
};

void PrintTo(const ProgramLine& row, std::ostream* os) { *os << '"' << row.line << '"'; }

class CutPrograms : public ::testing::TestWithParam<ProgramLine> {};

TEST_P(CutPrograms, CannotBeToldFromTextsReadAtEveryRun) {
  Calculator cut(true, true);
  Calculator read(false, true);
  Calculator fresh(true, false);
  const ProgramLine& row = GetParam();
  // Twice: the second run finds the texts of the first in the cache.
  for (int run = 1; run <= 2; ++run) {
    const std::string seen = cut.Run(row.line, row.step_budget);
    EXPECT_EQ(seen, read.Run(row.line, row.step_budget)) << "run " << run;
    EXPECT_EQ(seen, fresh.Run(row.line, row.step_budget)) << "fresh records, run " << run;
  }
}

const ProgramLine kLines[] = {
    {"0 (add) 1 50 for wrt"},
    {"0 1 (pop swp 1 dig add) 1 60 for pop wrt"},
    {"1 (mul) 2 30 for wrt stk"},
    // Register deposits into records with room, a digit short, far larger.
    {"999999 1 add 5 5 add 123456789 neg 1 sub 1,000,000,000,000 -1 add qa qs stk"},
    {"99999999999999999999 1 add 1 1 add 7 -7 add 1 (dup add) 1 70 for qa stk"},
    {"5 (dup wrt dec) whl"},
    // A word defined while the loop runs hides the word the loop's text found.
    {"(w) (10) () (w) (w) INS (pop w (w) (20) () (w) (w) INS) 1 3 for stk"},
    // ... and a built-in command.
    {"(pop 1 2 add (add) (mul) (aa) () () INS) 1 3 for stk 3 4 add"},
    // A word that calls a word defined later, and itself through exe.
    {"(f) (g) () () () INS (g) (7) () () () INS (pop f) 1 3 for stk"},
    {"(c) (dup no0 dec) () () () INS (dup (c) exe) (n) () () () INS 3 (c) exe stk"},
    // A text in a Q-variable redefined by the text that runs it.
    {"/q1 (1) def (pop q1 exe /q1 (2 3 add) def) 1 3 for stk q1"},
    {"/q2 (pop 9) def (q2 exe) 1 4 for stk"},
    // ctu, the backslash, Qvar atoms and literals in the loop's text.
    {"(pop 1 ctu 2) 1 3 for stk"},
    {"(86400 \\dw pop) 1 2 for stk"},
    {"(/q3 swp def q3 qa 0FF -1,000 (x y) pop pop pop pop) 1 3 for stk var"},
    // Failures inside loops: an unknown name, a signature mismatch, a
    // malformed atom cut from the text, a failing command, nesting.
    {"(pop zzz) 1 2 for"},
    {"(pop (x) add) 1 2 for"},
    // ... and one that meets a text only after passes that found it sound.
    {"0 (dup 2 cmp (pop (t)) if0 add) 1 3 for"},
    {"0 (dup 3 cmp (pop (t)) if0 swp pop) 1 4 for"},
    {"((abc)) 1 4 sbs 1 2 for"},
    {"((abc)) 2 4 sbs 1 2 for"},
    {"(pop 1 0 div) 1 2 for"},
    {"((1 0 div) exe) 1 2 for"},
    {"((pop) 1 2 for) 1 3 for stk"},
    // A line abandoned in the middle of a loop (the step budget).
    {"0 (add) 1 1000 for", 120},
    {"(r) (r) () () () INS (pop r) 1 2 for", 500},
};

INSTANTIATE_TEST_SUITE_P(Lines, CutPrograms, ::testing::ValuesIn(kLines));

// Numbers at the edges of the short paths (the one-block adder takes up to
// 15 digits, the fixed copy 16) in every base: the largest values of 14, 15
// and 16 digits plus one, their negatives, sums that carry out of 15 and 16
// digits, loop counters that count across both edges, and register deposits
// that go from the short form to the long one and back.
std::vector<std::string> ShortEdgeLines(int base) {
  const std::string top(1, "0123456789ABCDEF"[base - 1]);
  auto largest = [&](int digits) {
    std::string s = "0";
    for (int i = 0; i < digits; ++i) s += top;
    return s;
  };
  const std::string m14 = largest(14), m15 = largest(15), m16 = largest(16);
  const std::string b = std::to_string(base) + " bas ";
  return {
      b + m14 + " 1 add qa " + m15 + " 1 add qa " + m16 + " 1 add qa stk",
      b + m15 + " " + m15 + " add " + m16 + " " + m16 + " add " + m15 + " " + m14 + " add stk",
      b + m15 + " neg -1 add " + m16 + " neg " + m15 + " neg add -1 " + m15 + " neg add stk",
      b + m15 + " -1 add " + m15 + " neg 1 add " + m16 + " " + m16 + " neg add qa stk",
      b + "0 (add) " + m15 + " 3 sub " + m15 + " 3 add for qa stk",
      b + "(pop) " + m16 + " 2 sub " + m16 + " 2 add for " + "0 (add) " + m14 + " " + m14 +
          " 4 add for stk",
      b + m15 + " " + m15 + " add 1 1 add " + m16 + " dup dup add add 5 5 add qa " +
          "1 " + m15 + " add qa stk",
      b + "(dup add) 1 70 for 0 (add) -3 3 for stk qa",
      b + "0 (add (add) (sub) (aa) () () INS) " + m15 + " 1 sub " + m15 + " 2 add for stk qa qs",
      // Literals in the loop's text, in the base and decimal, at the edges
      // of the short copy: 15, 16 and 17 digits, signed and grouped.
      b + "(pop " + m15 + " " + m16 + " " + largest(17) + " 01" + top + " -15" +
          " 0 -0 +0) 1 3 for stk",
      b + "0 (add 1 add 99999999999999 add 999999999999999 add 9999999999999999 add) 1 4 for stk",
      b + "0 (add -1,000,000 add +65,535 add 1" + std::string(60, '7') + " sub) 1 3 for stk",
      // A base change between passes: the same digits mean another number.
      b + "(pop 011 12 0" + top + " 16 bas 011 12 " + std::to_string(base) + " bas) 1 3 for stk",
      b + "(pop 0101 10 bas 0101 2 bas 0101 16 bas 0101) 1 2 for stk",
  };
}

class ShortEdges : public ::testing::TestWithParam<int> {};

TEST_P(ShortEdges, CannotBeToldFromTheGeneralPaths) {
  for (const std::string& line : ShortEdgeLines(GetParam())) {
    SCOPED_TRACE(line);
    Calculator cut(true, true);
    Calculator read(false, true);
    Calculator fresh(true, false);
    const std::string seen = cut.Run(line, 0);
    EXPECT_EQ(seen.substr(0, 3), "ok\n") << seen;
    EXPECT_EQ(seen, read.Run(line, 0));
    EXPECT_EQ(seen, fresh.Run(line, 0)) << "fresh records";
  }
}

INSTANTIATE_TEST_SUITE_P(Bases, ShortEdges, ::testing::Range(2, 17));

// Literals converted once and copied after: with each allocation failing in
// turn, and under budgets around the room the conversion takes on its way,
// a loop of literals must end exactly as the same text read at every run.
const char* const kLiteralLoops[] = {
    "0 (pop 12 011 add -1,000 add 99999999999999999999 add 0777 add) 1 3 for stk",
    "0 (add 1 add) 1 4 for 16 bas 0 (add 0FF add 10 add) 1 3 for stk",
};

TEST(KeptLiterals, AllocationFailuresAsInTextsReadAtEveryRun) {
  for (const char* line : kLiteralLoops) {
    Calculator counting(false, true);
    const int64_t before = counting.m.heap().Allocations();
    counting.Run(line, 0);
    const int64_t count = counting.m.heap().Allocations() - before;
    {
      Calculator cut(true, true);
      const int64_t cut_before = cut.m.heap().Allocations();
      cut.Run(line, 0);
      EXPECT_EQ(cut.m.heap().Allocations() - cut_before, count) << line;
    }
    for (bool persistent : {false, true}) {
      for (int64_t nth = 1; nth <= count + 1; ++nth) {
        SCOPED_TRACE(std::string(line) + ": allocation " + std::to_string(nth) +
                     (persistent ? " and all after it" : " alone"));
        Calculator cut(true, true);
        Calculator read(false, true);
        cut.m.heap().FailAt(nth, persistent);
        read.m.heap().FailAt(nth, persistent);
        const std::string seen = cut.Run(line, 0);
        EXPECT_EQ(seen, read.Run(line, 0));
        if (::testing::Test::HasFailure()) return;
      }
    }
  }
}

TEST(KeptLiterals, BudgetRefusalsAsInTextsReadAtEveryRun) {
  constexpr std::size_t kStoARecord = 65'535 + Sfix;
  for (const char* line : kLiteralLoops) {
    for (std::size_t room : {kStoARecord - 100, kStoARecord + 200, 2 * kStoARecord - 100,
                             2 * kStoARecord + 300, 2 * kStoARecord + 3000}) {
      SCOPED_TRACE(std::string(line) + ": room " + std::to_string(room));
      Calculator cut(true, true);
      Calculator read(false, true);
      for (Calculator* c : {&cut, &read}) {
        Heap& heap = c->m.heap();
        heap.SetBudget(heap.LiveBytes() + heap.ReservedBytes() + heap.OutsideBytes() + room);
      }
      EXPECT_EQ(cut.Run(line, 0), read.Run(line, 0));
    }
  }
}

}  // namespace
}  // namespace quelbrim::testing
