/*
 * Fills a fresh command history and reads it back by age, where entry 1 is the newest line and an
 * entry with nothing behind it reads as an empty text.
 */
#include "ui/logic/history.h"

#include <gtest/gtest.h>

namespace quelbrim::ui {
namespace {

TEST(CommandHistoryTest, KeepsTheNineNewestLinesNewestFirst) {
  CommandHistory history;
  for (int n = 1; n <= 10; ++n) history.Remember("line " + std::to_string(n));
  EXPECT_EQ(history.Entry(1), "line 10");
  EXPECT_EQ(history.Entry(9), "line 2");
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(history.Entry(n), "line " + std::to_string(11 - n));
}

TEST(CommandHistoryTest, KeepsDuplicatesAndWholeTexts) {
  CommandHistory history;
  std::string long_line(300, 'x');
  history.Remember(long_line);
  history.Remember("1 2 add");
  history.Remember("1 2 add");
  EXPECT_EQ(history.Entry(1), "1 2 add");
  EXPECT_EQ(history.Entry(2), "1 2 add");
  EXPECT_EQ(history.Entry(3), long_line);
  EXPECT_EQ(history.Entry(4), "");
}

TEST(CommandHistoryTest, EntriesOutsideOneToNineAreEmpty) {
  CommandHistory history;
  history.Remember("a");
  EXPECT_EQ(history.Entry(0), "");
  EXPECT_EQ(history.Entry(10), "");
  history.Clear();
  EXPECT_EQ(history.Entry(1), "");
}

}  // namespace
}  // namespace quelbrim::ui
