// The stack and register commands, the Q-variable atoms and listings, the
// argument check and the self-organising command list.
#include "commands/command_table.h"
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

// Runs lines of commands on a machine and checks what they leave on the stack, in the Q variables
// and on the Console. The table of StackCase rows drives one parameterized test, where each row is
// a line, its expected outcome, the stack it leaves and a text to look for. The tests after it
// cover what a single row cannot: registers, listings, halting and the order of the command list.
// Stack() gives views with the top first, while the rows here are written bottom first.
struct StackCase {
  const char* line;
  bool ok;
  const char* stack;  // bottom first, as written
  const char* text;   // a text the Console must hold ("" for none)
};

class StackCommandTest : public MachineTest,
                         public ::testing::WithParamInterface<StackCase> {};

// The stack is compared for failing lines too, so a row also fixes which arguments a refused
// command has already taken.
TEST_P(StackCommandTest, LeavesTheStackAsExpected) {
  const StackCase& c = GetParam();
  EXPECT_EQ(Run(c.line), c.ok) << ConsoleText();
  EXPECT_EQ(StackBottomFirst(), c.stack);
  // An empty text is found at position 0, so rows with "" pass this check whatever the Console
  // holds.
  EXPECT_NE(ConsoleText().find(c.text), std::string::npos) << ConsoleText();
}

// Depth counts from 0 at the top, after the count itself is popped. With 1 2 3 on the stack, 2 oik
// brings the 1 up to give 2 3 1, 2 kio sinks the 3 to give 3 1 2, and 2 dig copies the 1 to the
// top. Failures differ in what they keep: oik and kio lose a count that is too deep, dig leaves
// it.
INSTANTIATE_TEST_SUITE_P(
    Rearranging, StackCommandTest,
    ::testing::Values(
        StackCase{"nop", true, "", ""},
        StackCase{"1 2 3 0 oik", true, "+1 +2 +3", ""},
        StackCase{"1 2 3 2 oik", true, "+2 +3 +1", ""},
        StackCase{"1 2 3 1 oik", true, "+1 +3 +2", ""},
        StackCase{"1 2 3 3 oik", false, "+1 +2 +3", " Foik: data stack underflow,"},
        StackCase{"1 2 3 -5 kio", true, "+1 +2 +3", ""},
        StackCase{"1 2 3 2 kio", true, "+3 +1 +2", ""},
        StackCase{"1 2 3 1 kio", true, "+1 +3 +2", ""},
        StackCase{"1 2 3 3 kio", false, "+1 +2 +3", " Fkio: data stack underflow,"},
        StackCase{"1 2 3 2 dig", true, "+1 +2 +3 +1", ""},
        StackCase{"1 0 dig", true, "+1 +1", ""},
        StackCase{"7 5 dig", false, "+7 +5", " Fdig: data stack underflow,"},
        StackCase{"1 99999999999 oik", false, "+1 +99,999,999,999",
                  " AtoL: Overflow, in PopLI, in Foik,"},
        StackCase{"(abc) dup pop", true, "abc", ""},
        StackCase{"1 (x) swp", true, "x +1", ""},
        StackCase{"1 2 3 cls", true, "", ""},
        StackCase{"pop", false, "", " InFail: \"pop\" Stack  argument underflow,"},
        StackCase{"-1 inc 0 dec", true, "0 -1", ""},
        StackCase{"(t) inc", false, "t", " Fincdec: arg type \"t\","},
        StackCase{"/q2 (hello) def q2", true, "hello", ""},
        StackCase{"(hello) /q2 fed q2", true, "hello", ""},
        StackCase{"5 /q2 def", false, "+5 q /q2",
                  "type a @ 2 is RPN error, expect q "},
        StackCase{"5 7 def", false, "+5 +7", "type a @ 2 is RPN error, expect q "},
        StackCase{"/Q1 5 def", false, "q /Q1 +5", " GetQx: arg name\"/Q1\", in Fdeffed,"},
        StackCase{"/qa 5 def", false, "q /qa +5", " GetQx: arg index \"a\", in Fdeffed,"},
        StackCase{"/q4 9 def /q4 inc q4", true, "+10", ""},
        StackCase{"/q4 (x) def /q4 inc", false, "", " Fincdec: arg type \"t\","},
        StackCase{"1 err 2", false, "+1", " Ferr!, fail in"}));

// A bare q3 pushes the content of the variable, while /q3 pushes its name, so the stack holds both
// forms.
TEST_F(MachineTest, QvarContentAndRegisters) {
  MustRun("/q3 (abc) def q3 /q3 q3");
  EXPECT_EQ(Stack(), (std::vector<std::string>{"t abc", "q /q3", "t abc"}));
  EXPECT_EQ(Q(3), "t abc");
  EXPECT_FALSE(Run("qz"));
  EXPECT_NE(ConsoleText().find(" FetchQvarContent: \"qz\", in PushQvarContent,"),
            std::string::npos);
  EXPECT_EQ(Stack().size(), 3u);  // nothing was pushed by the failing atom
}

// A number Datum left without a record (as a failed routine may leave it)
// reads as zero: inc and dec count from there, on the stack and in a cell.
TEST_F(MachineTest, IncAndDecCountARecordlessNumberFromZero) {
  struct Case {
    const char* line;
    const char* top;
  };
  for (const Case& c : {Case{"inc", "a +1"}, Case{"dec", "a -1"}}) {
    SCOPED_TRACE(c.line);
    MustRun("cls");
    ASSERT_TRUE(m_.PushEmpty(m_.stack()));
    m_.stack()->D.Sort = 'a';
    MustRun(c.line);
    EXPECT_EQ(Stack(), std::vector<std::string>{c.top});
  }
  MustRun("cls /q4 0 def");
  ASSERT_EQ(m_.engine().Farr(m_.Qstore(4).Num), true);
  MustRun("/q4 inc");
  EXPECT_EQ(Q(4), "a +1");
}

// The variables first receive a text, a name and a number, so clearing has to replace each kind of
// content with the number 0.
TEST_F(MachineTest, ClqZeroesEveryCell) {
  MustRun("/q1 (x) def /q9 /q1 def 5 /q0 fed clq");
  for (int i = 0; i < 10; ++i) EXPECT_EQ(Q(i), "a 0");
  for (int i = 0; i < kQregCount; ++i) EXPECT_EQ(Reg(i), "0");
}

TEST_F(MachineTest, ListingsReadAsDocumented) {
  MustRun("var");
  // The listing is addressed from the end, because the last entry of Lines() is the empty piece
  // after the final newline.
  EXPECT_EQ(Lines()[Lines().size() - 3], " q[0..9] : 0 0 0 0 0 0 0 0 0 0 ");
  EXPECT_EQ(Lines()[Lines().size() - 2], " q asmdrp: 0 0 0 0 0 0 ");
  ClearConsole();
  MustRun("stk");
  EXPECT_EQ(Lines()[0], " Stack: top  <empty> end");
  ClearConsole();
  MustRun("/q1 (abc) 12345 stk");
  EXPECT_EQ(Lines()[0], " Stack: top +1.2e4 abc /q1 end");
  ClearConsole();
  MustRun("/q1 (a b) def 99 /q2 fed all");
  // The text "a b" is one cell, so the line still lists ten values. ClearConsole leaves the stack
  // alone, which is why the items pushed for stk show up again below.
  EXPECT_EQ(Lines()[0], " q[0..9] : 0 a b +9.9e1 0 0 0 0 0 0 0 ");
  EXPECT_EQ(Lines()[2], " Stack: top +1.2e4 abc /q1 end");
}

TEST_F(MachineTest, HltWritesItsLineAndHalts) {
  EXPECT_THROW((void)Run("1 hlt 2"), HaltRequest);
  EXPECT_NE(ConsoleText().find("\nRPN hlt executed - HALT.\n"), std::string::npos) << ConsoleText();
}

TEST_F(MachineTest, PipWritesBel) {
  MustRun("pip");
  EXPECT_EQ(Lines().back(), "\a");
}

TEST_F(MachineTest, UsedCommandMovesTowardTheHead) {
  // Walks the links from the head, counting from 0, and gives -1 for a name that is not in the
  // list.
  auto position = [this](std::string_view name) {
    int i = 0;
    for (CommandNode* n = m_.CommandListHead(); n != nullptr; n = n->Next, ++i) {
      if (n->Entry->TLA == name) return i;
    }
    return -1;
  };
  EXPECT_EQ(position("hlt"), 86);
  EXPECT_EQ(position("dup"), 23);
  // Two uses move dup two places, from 23 to 21: one step per use, not a jump to the head.
  MustRun("1 dup dup");
  EXPECT_EQ(position("dup"), 21);
  EXPECT_FALSE(Run("(x) 7 def"));  // a failing check does not move it
  EXPECT_EQ(position("def"), 46);
  // /x1 is a name, so it passes the argument check and is refused inside the routine, after the
  // move.
  EXPECT_FALSE(Run("/x1 7 def"));  // a failing routine does
  EXPECT_EQ(position("def"), 45);
}

// Every command of the table is reached by its name, and its signature is
// tested before its routine runs: on an empty DataStack each command that
// takes arguments refuses with the underflow text and changes nothing.
TEST_F(MachineTest, EveryCommandIsFoundByNameAndChecksItsArguments) {
  int checked = 0;
  for (const CommandEntry& e : CommandTable()) {
    // Commands without a signature are skipped: their bare name would run them instead of being
    // refused.
    if (e.Paracheck.empty()) continue;
    MustRun("cls");
    const std::string name(e.TLA);
    EXPECT_FALSE(Run(name)) << name;
    EXPECT_NE(ConsoleText().find(" InFail: \"" + name + "\" Stack  argument underflow,"),
              std::string::npos)
        << name << "\n" << ConsoleText();
    EXPECT_TRUE(Stack().empty()) << name;
    ++checked;
  }
  // Keeps the loop from passing with nothing tested. A new command that takes arguments changes
  // this number.
  EXPECT_EQ(checked, 64);
}

}  // namespace
}  // namespace quelbrim::testing
