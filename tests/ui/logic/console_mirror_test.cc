/*
 * Checks that a ConsoleMirror carries a Console's lines into the window's memo. Tests write to the
 * Console, call Sync() or trigger a notice, then compare the fake window's memo with the model or
 * with literal lines.
 */
#include "ui/logic/console_mirror.h"

#include <gtest/gtest.h>

#include "tests/ui/logic/fake_window.h"

namespace quelbrim::ui {
namespace {

// mirror_ comes last: it is built from the other two and destroyed before them.
class ConsoleMirrorTest : public ::testing::Test {
 protected:
  ConsoleMirrorTest() : mirror_(console_, window_) {}
  std::vector<std::string> Model() {
    return {console_.Lines().begin(), console_.Lines().end()};
  }
  const std::vector<std::string>& Memo() { return window_.memos[Memo::Console]; }

  Console console_;
  testing::FakeWindow window_;
  ConsoleMirror mirror_;
};

TEST_F(ConsoleMirrorTest, SyncBringsTheMemoToTheModel) {
  console_.ConsoleAppend("one");
  console_.ConsoleNewLine();
  console_.ConsoleAppend("two");
  EXPECT_TRUE(Memo().empty());  // nothing shows before the sync
  mirror_.Sync();
  EXPECT_EQ(Memo(), Model());
  console_.ConsoleAppend(" more");
  // The line break inside one append must split it: " more" ends the second line and "three" opens
  // a third.
  console_.ConsoleAppend("\r\nthree");
  mirror_.Sync();
  EXPECT_EQ(Memo(), (std::vector<std::string>{"one", "two more", "three"}));
  EXPECT_GE(window_.ended[Memo::Console], 1);
}

TEST_F(ConsoleMirrorTest, FollowsTheLineCapAcrossManyLinesBetweenSyncs) {
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 37; ++i) {
      console_.ConsoleAppend("line " + std::to_string(round) + "." + std::to_string(i));
      console_.ConsoleNewLine();
    }
    mirror_.Sync();
    EXPECT_EQ(Memo(), Model()) << round;
  }
  // 3 rounds of 37 make 111 lines, yet 41 remain. The second round already passes that size, so
  // old lines leave the model between two syncs.
  EXPECT_EQ(Memo().size(), 41u);
}

TEST_F(ConsoleMirrorTest, TheNoticeShowsAfterTheMemoHasTheTrail) {
  console_.ConsoleAppend(" fail in");
  // The test makes no Sync() call, so the notice itself has to bring the memo up to date before
  // the message is shown.
  console_.SeeConsole();
  ASSERT_EQ(window_.messages, std::vector<std::string>{"See Console"});
  EXPECT_EQ(window_.console_at_message[0], (std::vector<std::string>{" fail in", ""}));
}

TEST_F(ConsoleMirrorTest, InvalidateRewritesLinesAddedBehindItsBack) {
  console_.AddLine("banner");
  mirror_.Invalidate();
  mirror_.Sync();
  EXPECT_EQ(Memo(), std::vector<std::string>{"banner"});
}

TEST_F(ConsoleMirrorTest, DetachesFromTheConsoleWhenDestroyed) {
  {
    Console other;
    // Declared after `other`, so it is destroyed while that Console still exists. The check below
    // the block shows that mirror_ stayed attached to its own Console.
    ConsoleMirror temporary(other, window_);
    EXPECT_EQ(other.Sink(), &temporary);
  }
  EXPECT_EQ(console_.Sink(), &mirror_);
}

}  // namespace
}  // namespace quelbrim::ui
