/*
 * Renders the machine's stack and registers into the fake window's memos and compares the text
 * line by line. A test runs a line to change the machine, then calls RefreshStack or RefreshRegs,
 * since running alone leaves the memos as they were. Long numbers go over as line sources that
 * make their text on demand from the number's record. The epoch shared with those lines tells
 * whether that record may still be read.
 */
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
  // Inside the class Memo names this method, so the parameter needs ui::Memo; in Memo::Stack the
  // name before :: still finds the type.
  const std::vector<std::string>& Memo(ui::Memo m) { return window_.memos[m]; }

  Console console_;
  Machine machine_;
  testing::FakeWindow window_;
  std::shared_ptr<ViewEpoch> epoch_ = std::make_shared<ViewEpoch>();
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
  // NodeAt counts from the top, so the empty text, pushed last, is node 0.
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
  RefreshStack(machine_, window_, epoch_);
  EXPECT_TRUE(Memo(Memo::Stack).empty());
  EXPECT_EQ(window_.labels[Label::Label1], "Stack 0");
  Run("1234 -5 0");
  RefreshStack(machine_, window_, epoch_);
  EXPECT_EQ(Memo(Memo::Stack), (std::vector<std::string>{"a 0 ;", "a -5 ;", "a +1,234 ;"}));
  EXPECT_EQ(window_.labels[Label::Label1], "Stack 3");
  EXPECT_EQ(window_.scrolled_up[Memo::Stack], 3);
}

TEST_F(ViewsTest, RegisterViewAndItsHiddenCopyHoldTheSameSixteenLines) {
  // def takes the name below the value, fed the value below the name; the line thus sets Q3, Q4
  // and Q0.
  Run("/q3 (abc) def /q4 /q1 def 1234 /q0 fed");
  RefreshRegs(machine_, window_, epoch_);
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
  // div leaves the quotient 3 in QD and the remainder 1 in QR; add leaves 5 in QA.
  Run("7 2 div 2 3 add");
  RefreshRegs(machine_, window_, epoch_);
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
  // Digits start at index 1, lowest first, so the number ends in 321. The top index would get
  // 1,000,000 % 10 = 0, a leading zero, and is therefore set to 1 afterwards.
  for (int32_t i = 1; i <= kDigits; ++i) Ar(big)[i] = static_cast<uint8_t>(i % 10);
  Ar(big)[kDigits] = 1;
  machine_.PutRegister(QM, big);
  RefreshRegs(machine_, window_, epoch_);
  const std::string& line = Memo(Memo::RegMemo)[2];
  // The prefix takes 5 characters and the sign 1; the commas number 999,999 / 3 = 333,333, and the
  // closing blank and semicolon take 2.
  EXPECT_EQ(line.size(), 5 + 1 + 1'000'000 + 333'333 + 2);
  EXPECT_EQ(line.substr(0, 12), "QM a +1,987,");
  EXPECT_EQ(line.substr(line.size() - 6), ",321 ;");
  EXPECT_EQ(window_.source_lines, 2);  // the view and its hidden copy
}

// A number's line made on demand reads, slice by slice, as the grouped form
// the engine writes: every length of the last group, every base, slices
// across the prefix, the commas and the end.
TEST_F(ViewsTest, NumberLinesSliceAsTheGroupedFormReads) {
  for (int base : {10, 16, 2}) {
    Run(std::to_string(base) + " bas");
    for (int32_t digits : {1, 2, 3, 4, 5, 6, 7, 10, 4096, 4097, 4099}) {
      BigNum* num = nullptr;
      ASSERT_TRUE(machine_.engine().Garr(num, Sfix + digits));
      num->Sg = digits % 2 == 0 ? -1 : 1;
      num->Sz = digits;
      for (int32_t i = 1; i <= digits; ++i) Ar(num)[i] = static_cast<uint8_t>((i * 7 + 1) % base);
      // The formula can put a zero on top: with 7 digits in base 10, (7 * 7 + 1) % 10 is 0.
      Ar(num)[digits] = 1;
      const std::string whole = "Q3 a " + machine_.engine().GroupedForm(num) + " ;";
      NumberLine line("Q3 a ", machine_.engine(), num, epoch_);
      ASSERT_EQ(line.Length(), whole.size()) << digits;
      EXPECT_EQ(WholeText(line), whole) << digits;
      // Offset 4 is the prefix's last blank and 6 the first digit after the sign. The last two
      // offsets lie at and past the end, where a slice is empty; substr would throw past the end,
      // hence the guard below.
      for (std::size_t from : {std::size_t{0}, std::size_t{4}, std::size_t{6}, whole.size() / 2,
                               whole.size() - 3, whole.size(), whole.size() + 5}) {
        EXPECT_EQ(line.Slice(from, 7), from < whole.size() ? whole.substr(from, 7) : "")
            << digits << " from " << from;
      }
      EXPECT_TRUE(line.Readable());
      epoch_->Advance();  // a line starts: the record is no longer to be read
      EXPECT_FALSE(line.Readable());
      // The record is freed only after the epoch has moved on, when the line no longer reports it
      // as readable.
      ASSERT_TRUE(machine_.engine().Farr(num));
    }
  }
}

// Only long numbers become lines made on demand; their text is the same.
TEST_F(ViewsTest, LongNumbersOnTheStackAreMadeOnDemand) {
  // Shifting 1 by n places gives n + 1 digits, so the three numbers have 4,096, 4,097 and 4,098,
  // the longest on top.
  Run("1 4095 shl 1 4096 shl 1 4097 shl");
  RefreshStack(machine_, window_, epoch_);
  EXPECT_EQ(window_.source_lines, 2);  // 4,098 and 4,097 digits, not 4,096
  EXPECT_EQ(Memo(Memo::Stack)[0], "a " + machine_.engine().GroupedForm(machine_.stack()->D.Num) + " ;");
  // GroupedLength includes sign and commas: 4,097 digits, 1,365 commas and the sign make 5,463,
  // and the text around them adds 4.
  EXPECT_EQ(Memo(Memo::Stack)[1].size(), 2 + NumberLine::GroupedLength(4097) + 2);
  EXPECT_EQ(Memo(Memo::Stack)[2].size(), 2 + NumberLine::GroupedLength(4096) + 2);
}

}  // namespace
}  // namespace quelbrim::ui
