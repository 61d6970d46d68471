#include "ui/logic/views.h"

#include <gtest/gtest.h>

#include "commands/command_table.h"
#include "tests/ui/logic/fake_window.h"

namespace quelbrim::ui {
namespace {

class ViewsTest : public ::testing::Test {
 protected:
  ViewsTest() : machine_(console_, CommandTable()) {}
  void Run(std::string_view line) { ASSERT_TRUE(machine_.ExecRPN(line, machine_.stack())); }
  const std::vector<std::string>& Memo(ui::Memo m) { return window_.memos[m]; }

  Console console_;
  Machine machine_;
  testing::FakeWindow window_;
};

TEST_F(ViewsTest, NumbersShowEveryDigitGroupedWithTheirSort) {
  struct Case {
    std::string_view literal, view;
  } cases[] = {{"0", "a 0 ;"},
               {"7", "a +7 ;"},
               {"-5", "a -5 ;"},
               {"999", "a +999 ;"},
               {"1000", "a +1,000 ;"},
               {"-1234567", "a -1,234,567 ;"}};
  for (const Case& c : cases) {
    Run(c.literal);
    EXPECT_EQ(ViewDatum(machine_.engine(), machine_.stack()->D), c.view) << c.literal;
  }
}

TEST_F(ViewsTest, OtherSortsShowTheirContent) {
  Run("(abc) /q1 ()");
  EXPECT_EQ(ViewDatum(machine_.engine(), NodeAt(machine_.stack(), 0)->D), "t ");
  EXPECT_EQ(ViewDatum(machine_.engine(), NodeAt(machine_.stack(), 1)->D), "q /q1");
  EXPECT_EQ(ViewDatum(machine_.engine(), NodeAt(machine_.stack(), 2)->D), "t abc");
  Datum flag;
  flag.Sort = 'b';
  flag.Flag = true;
  EXPECT_EQ(ViewDatum(machine_.engine(), flag), "b Boolean");
  Datum empty;
  EXPECT_EQ(ViewDatum(machine_.engine(), empty), "0 ");
  Datum unowned;
  unowned.Sort = 'a';  // a number Datum whose value a command has taken
  EXPECT_EQ(ViewDatum(machine_.engine(), unowned), "a  ;");
}

TEST_F(ViewsTest, StackViewListsTopFirstAndCounts) {
  RefreshStack(machine_, window_);
  EXPECT_TRUE(Memo(Memo::Stack).empty());
  EXPECT_EQ(window_.labels[Label::Label1], "Stack 0");
  Run("1234 -5 0");
  RefreshStack(machine_, window_);
  EXPECT_EQ(Memo(Memo::Stack), (std::vector<std::string>{"a 0 ;", "a -5 ;", "a +1,234 ;"}));
  EXPECT_EQ(window_.labels[Label::Label1], "Stack 3");
  EXPECT_EQ(window_.scrolled_up[Memo::Stack], 3);
}

TEST_F(ViewsTest, RegisterViewAndItsHiddenCopyHoldTheSameSixteenLines) {
  Run("/q3 (abc) def /q4 /q1 def 1234 /q0 fed");
  RefreshRegs(machine_, window_);
  std::vector<std::string> expected = {
      "QA a 0 ;", "QS a 0 ;", "QM a 0 ;",     "QD a 0 ;", "QR a 0 ;", "QP a 0 ;",
      "Q0 a +1,234 ;", "Q1 a 0 ;", "Q2 a 0 ;", "Q3 t abc", "Q4 q /q1", "Q5 a 0 ;",
      "Q6 a 0 ;", "Q7 a 0 ;", "Q8 a 0 ;", "Q9 a 0 ;"};
  EXPECT_EQ(Memo(Memo::RegMemo), expected);
  expected.push_back("");  // the hidden copy keeps its seventeenth design line
  EXPECT_EQ(Memo(Memo::RichEdit1), expected);
  EXPECT_EQ(window_.homed[Memo::RegMemo], 1);
  EXPECT_EQ(window_.homed[Memo::RichEdit1], 1);
}

TEST_F(ViewsTest, RegisterLinesShowTheResults) {
  Run("7 2 div 2 3 add");
  RefreshRegs(machine_, window_);
  EXPECT_EQ(Memo(Memo::RegMemo)[0], "QA a +5 ;");
  EXPECT_EQ(Memo(Memo::RegMemo)[3], "QD a +3 ;");
  EXPECT_EQ(Memo(Memo::RegMemo)[4], "QR a +1 ;");
}

TEST_F(ViewsTest, AMillionDigitsAreAllRendered) {
  constexpr int32_t kDigits = 1'000'000;
  BigNum* big = nullptr;
  ASSERT_TRUE(machine_.engine().Garr(big, Sfix + kDigits));
  big->Sg = 1;
  big->Sz = kDigits;
  for (int32_t i = 1; i <= kDigits; ++i) Ar(big)[i] = static_cast<uint8_t>(i % 10);
  Ar(big)[kDigits] = 1;
  machine_.PutRegister(QM, big);
  RefreshRegs(machine_, window_);
  const std::string& line = Memo(Memo::RegMemo)[2];
  EXPECT_EQ(line.size(), 5 + 1 + 1'000'000 + 333'333 + 2);
  EXPECT_EQ(line.substr(0, 12), "QM a +1,987,");
  EXPECT_EQ(line.substr(line.size() - 6), ",321 ;");
}

}  // namespace
}  // namespace quelbrim::ui
