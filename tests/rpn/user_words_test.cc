// INS and user words: definition, hiding, cutting of the copied fields,
// the argument check of a word, its trails, and ctu inside it.
#include "tests/support/machine_fixture.h"

namespace quelbrim::testing {
namespace {

using UserWordTest = MachineTest;

// The front of the command list is where a successful INS leaves its new word; before any INS it
// is the built-in nop.
const CommandEntry& Head(Machine& m) { return *m.CommandListHead()->Entry; }

TEST_F(UserWordTest, CopiesAndCutsTheFields) {
  // Three fields are longer than INS keeps: sqrt is stored as sqr, the third text is cut to 12
  // characters, and the 40 digits of the last to their first 30.
  MustRun("(sqrt) (1 2) (aaaaaaaaaaaaaaaa) (Words here) "
          "(0123456789012345678901234567890123456789) INS");
  const CommandEntry& e = Head(m_);
  EXPECT_EQ(e.Native, 0);
  EXPECT_EQ(e.TLA, "sqr");
  EXPECT_EQ(e.Code, "1 2");
  EXPECT_EQ(e.Paracheck, "aaaaaaaaaaaa");
  EXPECT_EQ(e.Words, "Words here");
  EXPECT_EQ(e.IO, "012345678901234567890123456789");
  EXPECT_TRUE(Stack().empty());
}

TEST_F(UserWordTest, WordRunsOnTheCallersStack) {
  MustRun("(two) (1 1) () () () INS two two");
  EXPECT_EQ(StackBottomFirst(), "+1 +1 +1 +1");
  // ctu leaves the word's text at once, so the 2 after it is not pushed.
  MustRun("(w) (1 ctu 2) () () () INS cls w");
  EXPECT_EQ(StackBottomFirst(), "+1");
}

TEST_F(UserWordTest, NewestDefinitionHidesOlderOnes) {
  MustRun("(nop) (7) () () () INS nop");
  EXPECT_EQ(StackBottomFirst(), "+7");
  // The closing nop is looked up after INS has run, so the same line already finds the new word;
  // the 7 is left from the line before.
  MustRun("(nop) (8) () () () INS nop");
  EXPECT_EQ(StackBottomFirst(), "+7 +8");
}

TEST_F(UserWordTest, SignatureIsCheckedLikeABuiltIn) {
  MustRun("(chk) (pop) (a) () () INS");
  EXPECT_FALSE(Run("(x) chk"));
  EXPECT_NE(ConsoleText().find(" InFail: \"chk\" Stack type t @ 1 is RPN error, expect a "),
            std::string::npos);
  MustRun("(odd) (pop) (x) () () INS");
  EXPECT_FALSE(Run("5 odd"));
}

TEST_F(UserWordTest, FailingCodeWritesTwoTrails) {
  MustRun("(bad) (1 zz) () () () INS");
  ClearConsole();
  EXPECT_FALSE(Run("bad"));
  // One trail comes from the word's own text, '1 zz', and one from the line that called it.
  EXPECT_EQ(notices_.notices, 2);
  std::string text = ConsoleText();
  EXPECT_NE(text.find(" Operate: \"zz\" unknown, fail in\n** '1 zz' **\n**      ^ \n"
                      " fail in\n** 'bad' **\n**     ^ \n"),
            std::string::npos)
      << text;
}

TEST_F(UserWordTest, HashWordsAnswerToTheBackslash) {
  MustRun("(#ab) (42) () () () INS \\ab #ab");
  EXPECT_EQ(StackBottomFirst(), "+42 +42");
}

TEST_F(UserWordTest, TooFewTextsLeaveEverythingInPlace) {
  EXPECT_FALSE(Run("(a) (b) (c) (d) INS"));
  EXPECT_EQ(StackBottomFirst(), "a b c d");
  EXPECT_EQ(Head(m_).TLA, "nop");
}

TEST_F(UserWordTest, MemoryFailureLeavesTheListSearchable) {
  m_.heap().FailAt(1, false);
  EXPECT_FALSE(Run("(a) (1) () () () INS"));
  EXPECT_NE(ConsoleText().find(" Heap: in PushEmpty,"), std::string::npos);
  MustRun("cls");
  int64_t blocks = m_.heap().LiveBlocks();
  // The five texts are pushed before FailAt is armed, so the count starts at INS itself, and its
  // first and then its second allocation fails. Each time nop must still be found and the block
  // count return to its start, or a half-built entry was left behind.
  for (int nth = 1; nth <= 2; ++nth) {
    MustRun("(a) (1) () () ()");
    ClearConsole();
    m_.heap().FailAt(nth, false);
    EXPECT_FALSE(Run("INS"));
    EXPECT_NE(ConsoleText().find(" Heap: in FINS,"), std::string::npos);
    MustRun("cls nop");
    EXPECT_EQ(m_.heap().LiveBlocks(), blocks);
  }
}

}  // namespace
}  // namespace quelbrim::testing
