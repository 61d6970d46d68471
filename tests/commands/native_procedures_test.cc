// fac, ncr, hcf and #fn computed natively against the same commands run by
// their pieces: two calculators take the same lines, one with the built-in
// rows, one whose rows of the four run the pieces alone, and must end in the
// same state (DataStack, registers, Q-variables, Console transcript and
// CommandList order) after every line, in every base.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "commands/command_table.h"
#include "commands/number_theory.h"
#include "console/console.h"
#include "rpn/machine.h"
#include "tests/support/engine/gmp_oracle.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

class Transcript : public ConsoleSink {
 public:
  void Appended(std::string_view text) override { text_.append(text); }
  void LineBegun() override { text_ += '\n'; }
  void Notice(std::string_view text) override { text_ += "{" + std::string(text) + "}"; }
  std::string Take() { return std::exchange(text_, {}); }

 private:
  std::string text_;
};

// A copy of the command table whose rows of fac, ncr, hcf and #fn run their
// pieces whatever the state.
std::vector<CommandEntry> PiecesTable() {
  std::span<const CommandEntry> table = CommandTable();
  std::vector<CommandEntry> rows(table.begin(), table.end());
  const std::pair<std::string_view, NativeProc> by_pieces[] = {
      {"fac", FfacPieces}, {"ncr", FncrPieces}, {"hcf", FhcfPieces}, {"#fn", F_fnPieces}};
  for (CommandEntry& row : rows) {
    for (const auto& [name, proc] : by_pieces) {
      if (row.TLA == name) row.Proc = proc;
    }
  }
  return rows;
}

// One calculator, on the built-in table (whose rows the native routines
// recognise) or on the table of the pieces.
class Calculator {
 public:
  explicit Calculator(bool pieces_only)
      : pieces_(pieces_only ? PiecesTable() : std::vector<CommandEntry>()),
        m_(console_, pieces_only ? std::span<const CommandEntry>(pieces_) : CommandTable()) {
    console_.SetSink(&transcript_);
    console_.AddLine("");
  }

  bool Run(std::string_view line) {
    m_.BeginLine();
    return m_.ExecRPN(line, m_.stack());
  }

  // Everything a user can see, as one text.
  std::string State() {
    std::string s = "stack:";
    for (StackNode* n = m_.stack(); n != nullptr; n = n->Next) s += " " + DatumView(m_, n->D);
    s += "\nregisters:";
    for (int i = 0; i < kQregCount; ++i) {
      const BigNum* reg = m_.Register(static_cast<Qreg>(i));
      s += " " + (reg == nullptr ? std::string("nil") : m_.engine().GroupedForm(reg));
    }
    s += "\nq:";
    for (int i = 0; i < 10; ++i) s += " " + DatumView(m_, m_.Qstore(i));
    s += "\nlist:";
    for (const CommandNode* n = m_.CommandListHead(); n != nullptr; n = n->Next) {
      s += " " + std::string(n->Entry->TLA);
    }
    s += "\nconsole:" + transcript_.Take();
    return s;
  }

  Machine& machine() { return m_; }

 private:
  Console console_;
  Transcript transcript_;
  std::vector<CommandEntry> pieces_;
  Machine m_;
};

class NativeProceduresTest : public ::testing::Test {
 protected:
  // Runs the line on both calculators and compares what they show.
  void Both(const std::string& line) {
    const bool native_ok = native_.Run(line);
    const bool pieces_ok = pieces_.Run(line);
    EXPECT_EQ(native_ok, pieces_ok) << line;
    EXPECT_EQ(native_.State(), pieces_.State()) << line;
  }

  Calculator native_{false};
  Calculator pieces_{true};
};

// Registers set to values that no procedure leaves, so that a register the
// pieces leave alone is seen to stay.
const std::string kMarkRegisters = "71 72 add 73 74 sub 75 76 mul 77 78 div 79 pop pop pop pop";

std::vector<std::string> EdgeLines() {
  std::vector<std::string> lines;
  for (const char* x : {"-5", "-1", "0", "1", "2", "3", "5", "16", "17", "21", "34", "100",
                        "257", "600"}) {
    lines.push_back(std::string(x) + " fac");
    lines.push_back(std::string(x) + " #fn");
  }
  const char* pairs[][2] = {
      {"0", "0"},   {"0", "1"},    {"0", "-1"},  {"1", "0"},   {"1", "1"},   {"1", "2"},
      {"5", "2"},   {"10", "3"},   {"3", "5"},   {"5", "-1"},  {"5", "0"},   {"5", "5"},
      {"-3", "-5"}, {"-5", "-3"},  {"-1", "-2"}, {"-2", "-1"}, {"-3", "2"},  {"2", "-3"},
      {"0", "2"},   {"40", "20"},  {"100", "37"}, {"300", "150"}, {"200", "7"}, {"64", "1"},
      {"12", "18"}, {"18", "12"},  {"7", "0"},   {"0", "7"},   {"-4", "6"},  {"4", "-6"},
      {"-4", "-6"}, {"-6", "-4"},  {"6", "-4"},  {"-5", "-5"}, {"-5", "5"},  {"5", "-5"},
      {"0", "-7"},  {"-7", "0"},   {"17", "5"},  {"1071", "462"}, {"-12", "-18"}, {"-18", "12"}};
  for (const auto& p : pairs) {
    lines.push_back(std::string(p[0]) + " " + p[1] + " ncr");
    lines.push_back(std::string(p[0]) + " " + p[1] + " hcf");
  }
  // Large pairs built on the stack: multiples, coprime neighbours, long
  // remainder sequences (consecutive Fibonacci numbers), mixed signs.
  for (const char* pair : {
           "3 300 pow 6 200 pow", "3 300 pow dup 7 mul", "2 400 pow 1 sub 2 400 pow 1 add",
           "1000 #fn", "1000 #fn neg", "1000 #fn swp neg", "7 250 pow neg 49 100 pow neg",
           "5 260 pow 3 mul 5 200 pow 9 mul neg", "10 #fn 3 100 pow mul swp 3 120 pow mul",
           "2 500 pow 3 310 pow", "3 310 pow neg 2 500 pow"}) {
    lines.push_back(std::string(pair) + " hcf");
  }
  return lines;
}

TEST_F(NativeProceduresTest, EdgeArgumentsInEveryBase) {
  const std::vector<std::string> lines = EdgeLines();
  for (int base = 2; base <= 16; ++base) {
    SCOPED_TRACE("base " + std::to_string(base));
    Both(std::to_string(base) + " bas cls " + kMarkRegisters);
    for (const std::string& line : lines) Both("cls " + kMarkRegisters + " " + line);
    Both("10 bas");
  }
}

TEST_F(NativeProceduresTest, RandomArgumentsInEveryBase) {
  std::mt19937_64 gen(20261224);
  std::uniform_int_distribution<int> small(-60, 420);
  std::uniform_int_distribution<int> exponent(1, 400);
  std::uniform_int_distribution<int> factor(2, 99);
  for (int base = 2; base <= 16; ++base) {
    SCOPED_TRACE("base " + std::to_string(base));
    Both(std::to_string(base) + " bas cls");
    for (int i = 0; i < 6; ++i) {
      const std::string n = std::to_string(small(gen)), r = std::to_string(small(gen));
      Both(n + " fac " + n + " #fn " + n + " " + r + " ncr " + n + " " + r + " hcf cls");
      const std::string common = std::to_string(factor(gen)) + " " + std::to_string(exponent(gen)) + " pow";
      const std::string a = std::to_string(factor(gen)) + " " + std::to_string(exponent(gen)) + " pow";
      const std::string b = std::to_string(factor(gen)) + " " + std::to_string(exponent(gen)) + " pow";
      Both(a + " " + common + " mul " + b + " " + common + " mul " + (i % 2 ? "neg " : "") +
           "hcf cls");
    }
    Both("10 bas");
  }
}

// Pairs long enough for the subquadratic steps of hcf (and factorials and
// Fibonacci numbers beyond the fast multiplication's thresholds).
TEST_F(NativeProceduresTest, LongArgumentsInSomeBases) {
  for (int base : {2, 7, 10, 16}) {
    SCOPED_TRACE("base " + std::to_string(base));
    Both(std::to_string(base) + " bas cls");
    for (const char* line : {"3 12000 pow 2 12000 pow 3 3000 pow mul hcf", "20000 #fn hcf",
                             "6 8000 pow 15 8000 pow hcf", "2500 fac 7 3000 pow neg hcf",
                             "3000 fac", "30000 #fn", "900 450 ncr"}) {
      Both(std::string("cls ") + line);
    }
    Both("10 bas");
  }
}

// Random lines that mix the procedures with the commands around them (which
// move the command list, fill the registers and leave numbers behind), in a
// random base, with user words that hide a name defined along the way.
TEST_F(NativeProceduresTest, RandomLinesOfMixedCommands) {
  std::mt19937_64 gen(TestSeed(424242));
  auto pick = [&gen](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(gen); };
  auto number = [&](bool large) {
    if (!large) return std::to_string(pick(-40, 300));
    return std::to_string(pick(2, 30)) + " " + std::to_string(pick(1, 250)) + " pow" +
           (pick(0, 3) == 0 ? " neg" : "");
  };
  const char* words[] = {"(swp) (1 kio) (**) (s) (s) INS", "(dup) (0 dig) (*) (d) (d) INS",
                         "(mul) (add) (aa) (m) (m) INS"};
  for (int round = 0; round < 12; ++round) {
    Calculator native(false), pieces(true);
    const std::string base = std::to_string(pick(2, 16)) + " bas";
    for (Calculator* c : {&native, &pieces}) ASSERT_TRUE(c->Run(base));
    for (int i = 0; i < 14; ++i) {
      std::string line;
      switch (pick(0, 7)) {
        case 0: line = number(false) + " fac"; break;
        case 1: line = number(false) + " #fn"; break;
        case 2: line = number(false) + " " + number(false) + " ncr"; break;
        case 3: line = number(true) + " " + number(true) + " hcf"; break;
        case 4: line = number(false) + " " + number(false) + " hcf swp pop"; break;
        case 5: line = number(false) + " 3 mul 7 div dup add pop"; break;
        case 6: line = pick(0, 5) == 0 ? words[pick(0, 2)] : "cls"; break;
        default: line = "dup pop"; break;
      }
      const bool native_ok = native.Run(line);
      EXPECT_EQ(native_ok, pieces.Run(line)) << base << ": " << line;
      EXPECT_EQ(native.State(), pieces.State()) << base << ": " << line;
    }
  }
}

// The native road is the one taken: a small part of the pieces' heap
// allocations (the pieces make and drop records at every pass).
TEST_F(NativeProceduresTest, TheNativeRoadIsTaken) {
  for (const char* line : {"2000 fac", "2000 #fn", "600 300 ncr", "3 900 pow 2 900 pow hcf"}) {
    int64_t counts[2] = {0, 0};
    for (Calculator* c : {&native_, &pieces_}) {
      const int64_t before = c->machine().heap().Allocations();
      EXPECT_TRUE(c->Run(line)) << line;
      counts[c == &native_ ? 0 : 1] = c->machine().heap().Allocations() - before;
    }
    EXPECT_LT(counts[0] * 10, counts[1]) << line;
    EXPECT_EQ(native_.State(), pieces_.State()) << line;
  }
}

// A user word that hides a name the pieces call: the pieces run, with it.
TEST_F(NativeProceduresTest, HiddenNamesRunThePieces) {
  const char* words[] = {
      "(mul) (add) (aa) (m) (m) INS",     "(oik) (kio) (a*) (o) (o) INS",
      "(dup) (0 dig) (*) (d) (d) INS",    "(fac) (1 add) (a) (f) (f) INS",
      "(kio) (oik) (a*) (k) (k) INS",     "(add) (mul) (aa) (a) (a) INS",
      "(swp) (1 kio) (**) (s) (s) INS",   "(pop) (wrt) (*) (p) (p) INS",
      "(sub) (add) (aa) (s) (s) INS",     "(for) (pop pop pop 9) (aat) (f) (f) INS"};
  for (const char* word : words) {
    SCOPED_TRACE(word);
    Calculator native(false), pieces(true);
    for (Calculator* c : {&native, &pieces}) ASSERT_TRUE(c->Run(word));
    for (const char* line : {"6 fac", "7 3 ncr", "7 -3 ncr", "84 36 hcf", "-84 36 hcf", "12 #fn"}) {
      std::string full = std::string("cls ") + line;
      EXPECT_EQ(native.Run(full), pieces.Run(full)) << line;
      EXPECT_EQ(native.State(), pieces.State()) << line;
    }
  }
}

// The pieces' atoms count against the step budget: where they would pass it
// the pieces run and stop at the same atom.
TEST_F(NativeProceduresTest, StepBudgetCountsThePiecesAtoms) {
  for (int64_t budget : {20, 40, 61, 62, 63, 200, 1000}) {
    Calculator native(false), pieces(true);
    native.machine().SetStepBudget(budget);
    pieces.machine().SetStepBudget(budget);
    for (const char* line : {"25 fac", "20 #fn", "30 12 ncr", "3 80 pow 2 90 pow hcf"}) {
      EXPECT_EQ(native.Run(line), pieces.Run(line)) << budget << " " << line;
      EXPECT_EQ(native.State(), pieces.State()) << budget << " " << line;
    }
  }
}

// Nesting near the depth limit: the pieces' own runs would pass it.
TEST_F(NativeProceduresTest, DepthLimitIsThePiecesOwn) {
  for (int limit : {3, 4, 5, 6}) {
    Calculator native(false), pieces(true);
    native.machine().SetDepthLimit(limit);
    pieces.machine().SetDepthLimit(limit);
    for (const char* line : {"(5 fac) exe", "(6 3 ncr) exe", "(12 8 hcf) exe", "(7 #fn) exe",
                             "5 fac", "6 3 ncr"}) {
      EXPECT_EQ(native.Run(line), pieces.Run(line)) << limit << " " << line;
      EXPECT_EQ(native.State(), pieces.State()) << limit << " " << line;
    }
  }
}

// Under a tight heap budget the native routine holds no more than the
// pieces would: where they run out of room it gives the work to them.
TEST_F(NativeProceduresTest, TightBudgetsEndAsThePiecesEnd) {
  for (int base : {2, 10}) {
    for (std::size_t budget : {40'000u, 90'000u, 160'000u, 260'000u, 400'000u, 8'000'000u}) {
      Calculator native(false), pieces(true);
      for (Calculator* c : {&native, &pieces}) {
        ASSERT_TRUE(c->Run(std::to_string(base) + " bas"));
        c->machine().heap().SetBudget(c->machine().heap().LiveBytes() + budget);
      }
      for (const char* line : {"cls 6000 fac", "cls 20000 #fn", "cls 2000 1000 ncr",
                               "cls 3 15000 pow 2 15000 pow hcf"}) {
        EXPECT_EQ(native.Run(line), pieces.Run(line)) << base << " " << budget << " " << line;
        EXPECT_EQ(native.State(), pieces.State()) << base << " " << budget << " " << line;
      }
    }
  }
}

// Every allocation of the native road failed in turn: the routine gives the
// work to the pieces, whose own failures (if any) are the specified ones,
// and nothing leaks.
TEST_F(NativeProceduresTest, AllocationFailuresFallBackToThePieces) {
  for (const char* line : {"40 fac", "30 11 ncr", "3 90 pow 6 70 pow hcf", "150 #fn"}) {
    for (bool persistent : {false, true}) {
      for (int64_t nth = 1; nth <= 40; ++nth) {
        Calculator c(false);
        Heap& heap = c.machine().heap();
        const int64_t blocks = heap.LiveBlocks();
        heap.FailAt(nth, persistent);
        const bool ok = c.Run(line);
        heap.StopFailing();
        const std::string state = c.State();
        if (!ok) {
          EXPECT_NE(state.find("fail in"), std::string::npos) << line << " " << nth;
        }
        EXPECT_TRUE(c.Run("cls clq"));
        EXPECT_EQ(heap.LiveBlocks(), blocks) << line << " " << nth;
      }
    }
  }
}

// An interrupt during the native computation abandons the line as every
// long operation does, leaving the stack as the line had made it.
TEST_F(NativeProceduresTest, InterruptAbandonsTheLine) {
  Calculator c(false);
  std::thread stopper([&c] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    c.machine().engine().RequestInterrupt();
  });
  const bool ok = c.Run("(keep) 20000000 fac");
  stopper.join();
  EXPECT_FALSE(ok);
  const std::string state = c.State();
  EXPECT_NE(state.find(" Break: interrupted,"), std::string::npos) << state;
  EXPECT_NE(state.find("stack: a +20,000,000 t keep\n"), std::string::npos) << state;
}

}  // namespace
}  // namespace quelbrim::testing
