/*
 * Drives the window's logic through a fake window that records captions, memos, edit texts, drawn
 * cells, notices and repaints, so no real widgets are needed. Most cases enter a line or click a
 * palette cell, then compare the stack view, the labels and the history with exact texts. A line
 * can still be running when the key press or click that started it returns, so cases that call a
 * handler directly call Settle() before they look at the results. The later cases leave the line
 * running on purpose to check what Enter, Stop, Esc and pasting do meanwhile.
 */
#include "ui/logic/window_logic.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tests/ui/logic/fake_window.h"

namespace quelbrim::ui::testing {
namespace {

using Lines = std::vector<std::string>;

// Palette cells are addressed as column, then row, both from 0. These positions follow the
// palette's layout and must move with it.
constexpr int kAddColumn = 16, kAddRow = 1;
constexpr int kDupColumn = 3, kDupRow = 1;
constexpr int kKeyRow = 7;
// The key row's columns: blank, minus, 0..9 at 2..11, A..F at 12..17, ( ).
constexpr int KeyColumn(char key) {
  // The parentheses are tested first because both sort below '0': '(' would otherwise land on 2 +
  // 40 - 48 = -6. 'A' gives 12 and '5' gives 7. Nothing checks the range, so pass only the
  // characters of the key row; a lower-case 'a' would give 44.
  return key == '(' ? 18 : key == ')' ? 19 : key >= 'A' ? 12 + key - 'A' : 2 + key - '0';
}

TEST_F(WindowLogicTest, FirstPaintSetsTheCaptionTheBaseAndTheBanner) {
  EXPECT_EQ(window_.caption,
            "QUELBRIM   Olvek integer RPN calculator    " + std::string(QB_CONTACT) +
                " >= 2000-02-18");
  EXPECT_EQ(LabelText(Label::BaseLbl), "Base 10");
  EXPECT_EQ(window_.memos[Memo::Console],
            (Lines{"Uses DORNAX: " + std::string(QB_CONTACT) + " >= 2000-02-18",
                   " compiled with Harbek Quintel.", ""}));
  logic_.FormPaint();
  EXPECT_EQ(console_.LineCount(), 3u);  // later paints leave the Console alone
  // The views keep their design texts until a line runs.
  EXPECT_EQ(StackView(), (Lines{"x", "y", "z", "..."}));
  // A design text as well: once a line has run, the first row holds a register, such as "QA a 0
  // ;".
  EXPECT_EQ(window_.memos[Memo::RegMemo].front(), "Add");
}

TEST_F(WindowLogicTest, ActivationSetsEightHundredBySixHundred) {
  logic_.FormActivate();
  EXPECT_EQ(window_.width, 800);
  EXPECT_EQ(window_.height, 600);
}

TEST_F(WindowLogicTest, PaintDrawsEveryCellWithBlanksAround) {
  // Drops what earlier paints recorded, so that the count below belongs to a single paint.
  window_.drawn.clear();
  logic_.FormPaint();
  // An exact total of 133 texts: a cell drawn twice or left out fails here even when its position
  // and ink are right.
  EXPECT_EQ(window_.drawn.size(), 87u + 6 + 20 + 20);
  const DrawnText& first = window_.drawn.front();
  EXPECT_EQ(first.x, 8);
  EXPECT_EQ(first.y, 447);
  EXPECT_EQ(first.text, " nop ");
  EXPECT_EQ(InkOf(0, 4), Ink::Silver);  // OUT
  EXPECT_EQ(InkOf(1, 4), Ink::Silver);  // KEY
  EXPECT_EQ(InkOf(6, 4), Ink::Black);   // hlt, in command-line mode
}

TEST_F(WindowLogicTest, EnteredLineRunsIsRememberedAndRefreshesTheViews) {
  Enter("1234 -5 0");
  // The top of the stack comes first, so the 0 entered last leads. Positive numbers carry a plus
  // sign and grouped digits, and zero has no sign.
  EXPECT_EQ(StackView(), (Lines{"a 0 ;", "a -5 ;", "a +1,234 ;"}));
  EXPECT_EQ(LabelText(Label::Label1), "Stack 3");
  EXPECT_EQ(window_.memos[Memo::RegMemo][6], "Q0 a 0 ;");
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "");
  EXPECT_EQ(logic_.History().Entry(1), "1234 -5 0");
  EXPECT_GE(window_.repaints, 1);
}

TEST_F(WindowLogicTest, EmptyLineIsNotRememberedButRefreshes) {
  Enter("");
  EXPECT_EQ(logic_.History().Entry(1), "");
  EXPECT_TRUE(StackView().empty());
  EXPECT_EQ(LabelText(Label::Label1), "Stack 0");
  EXPECT_EQ(window_.memos[Memo::RegMemo][0], "QA a 0 ;");
}

TEST_F(WindowLogicTest, LongLineIsRememberedWholeButRunsItsFirst255Characters) {
  // The 7 is character 255, the last one that runs, and the 8 is character 300. If the cut came
  // one character earlier the stack would be empty, and without a cut it would hold two numbers.
  std::string line(254, ' ');
  line += "7";
  line.append(44, ' ').append("8");
  ASSERT_EQ(line.size(), 300u);
  Enter(line);
  EXPECT_EQ(logic_.History().Entry(1), line);
  EXPECT_EQ(StackView(), Lines{"a +7 ;"});
}

TEST_F(WindowLogicTest, FailingLineShowsOneNoticeWithTheTrailInTheConsole) {
  Enter("1 0 div");
  ASSERT_EQ(window_.messages, Lines{"See Console"});
  // The Console as it stood when the notice appeared, not as it is now. This proves that the trail
  // was written before the user is told to look at it.
  const Lines& at_notice = window_.console_at_message[0];
  ASSERT_GE(at_notice.size(), 4u);
  EXPECT_EQ(at_notice[at_notice.size() - 3], "** '1 0 div' **");
  // The failed division leaves both operands in place, the divisor 0 on top.
  EXPECT_EQ(StackView(), (Lines{"a 0 ;", "a +1 ;"}));
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "");
  EXPECT_TRUE(window_.errors.empty());
}

TEST_F(WindowLogicTest, LastRecallsTheNewestLineWithoutRunningIt) {
  Enter("1 2 add");
  logic_.CmdLastClick();
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "1 2 add");
  EXPECT_EQ(StackView(), Lines{"a +3 ;"});
}

TEST_F(WindowLogicTest, SpinEditIsHeldWithinOneToNine) {
  for (int n = 1; n <= 10; ++n) Enter(std::to_string(n));
  window_.TypeSpin(0);
  EXPECT_EQ(window_.spin, 1);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "10");
  window_.TypeSpin(12);
  EXPECT_EQ(window_.spin, 9);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "2");
  window_.TypeSpin(-999);  // a text that is not a number
  EXPECT_EQ(window_.spin, 1);
  window_.TypeSpin(4);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "7");
}

TEST_F(WindowLogicTest, SpinValueNamesTheNextOlderLineAfterAnotherIsEntered) {
  Enter("1");
  Enter("2");
  window_.TypeSpin(2);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "1");
  Enter("3");
  // Entries count back from the newest line, so entering "3" moved "2" into second place. The text
  // must be looked up again even though the value is the same.
  window_.TypeSpin(2);  // unchanged value, shown again
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "2");
  window_.TypeSpin(5);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "");  // never filled
}

TEST_F(WindowLogicTest, ModeSwitchMovesTheFocusAndKeepsBothTexts) {
  window_.edits[Edit::CmdLin].text = "3 4";
  window_.SelectImmediate(true);
  EXPECT_FALSE(window_.edits[Edit::CmdLin].enabled);
  EXPECT_TRUE(window_.edits[Edit::ImmLin].enabled);
  EXPECT_EQ(window_.focused, Edit::ImmLin);
  window_.edits[Edit::ImmLin].text = "12";
  window_.SelectImmediate(false);
  EXPECT_TRUE(window_.edits[Edit::CmdLin].enabled);
  EXPECT_FALSE(window_.edits[Edit::ImmLin].enabled);
  EXPECT_EQ(window_.focused, Edit::CmdLin);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "3 4");
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "12");
}

// Switching modes disables the edit box, not the button's action: the line still runs, and is
// remembered like any other command line.
TEST_F(WindowLogicTest, CmdEnterStillRunsTheDisabledCommandLineInImmediateMode) {
  window_.SelectImmediate(true);
  window_.edits[Edit::CmdLin].text = "5";
  logic_.CmdEnterClick();
  Settle();
  EXPECT_EQ(StackView(), Lines{"a +5 ;"});
  EXPECT_EQ(logic_.History().Entry(1), "5");
}

TEST_F(WindowLogicTest, BackspaceTakesTheLastCharacterOfTheCutText) {
  // An empty text stays empty; there is no last character to take.
  logic_.ImmBkSpClick();
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "");
  window_.edits[Edit::ImmLin].text = "12";
  logic_.ImmBkSpClick();
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "1");
  // The text is cut to 255 characters first and then loses one, so 300 sevens become 254, not 299.
  window_.edits[Edit::ImmLin].text = std::string(300, '7');
  logic_.ImmBkSpClick();
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, std::string(254, '7'));
}

TEST_F(WindowLogicTest, ImmediateLineRunsOnEnterAndIsNotRemembered) {
  window_.SelectImmediate(true);
  window_.edits[Edit::ImmLin].text = "12";
  logic_.ImmLinKeyPress('\r');
  Settle();
  EXPECT_EQ(StackView(), Lines{"a +12 ;"});
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "");
  EXPECT_EQ(logic_.History().Entry(1), "");
}

// --- Palette clicks ---

TEST_F(WindowLogicTest, CommandLineClicksInsertSeparatedTexts) {
  window_.edits[Edit::CmdLin].text = "3 4";
  // A command's name gets a blank in front only where one is missing: "3 4" needs it, while the
  // KEY click below finds a blank already there and adds none.
  ClickCell(kAddColumn, kAddRow);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "3 4 add ");
  ClickCell(10, 6);  // the Q0 name
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "3 4 add /q0 ");
  // The caret stands after the inserted blank, at the end of the 12 characters, so the next click
  // or key continues from there.
  EXPECT_EQ(window_.edits[Edit::CmdLin].caret, 12);
  window_.edits[Edit::CmdLin].text = "5";
  ClickCell(10, 6);
  // The slash itself separates the name from the 5, so no blank goes in front.
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "5/q0 ");
  ClickCell(KeyColumn('A'), kKeyRow);
  ClickCell(0, kKeyRow);  // the blank key draws nothing but inserts a blank
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "5/q0 A ");
  ClickCell(1, 4);  // KEY is grey but inserts in command-line mode
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "5/q0 A KEY ");
  EXPECT_EQ(StackView(), (Lines{"x", "y", "z", "..."}));  // nothing ran
}

TEST_F(WindowLogicTest, ClicksOutsideTheCellsOrInEmptyCellsChangeNothing) {
  // A point on no cell. The click that follows acts on the hovered cell, and with none it does not
  // even repaint.
  logic_.FormMouseMove(400, 300);
  EXPECT_FALSE(logic_.HoverOn());
  int repaints = window_.repaints;
  logic_.FormClick();
  Settle();
  EXPECT_EQ(window_.repaints, repaints);
  // An empty cell still counts as a cell: the click repaints once but inserts nothing.
  ClickCell(10, 4);  // empty
  EXPECT_EQ(window_.repaints, repaints + 1);
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "");
}

TEST_F(WindowLogicTest, ImmediateKeysGreyTheCommandsUntilTheLineRuns) {
  Enter("7");
  window_.SelectImmediate(true);
  EXPECT_EQ(InkOf(kDupColumn, kDupRow), Ink::Black);
  ClickCell(KeyColumn('1'), kKeyRow);
  ClickCell(KeyColumn('2'), kKeyRow);
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "12");
  EXPECT_EQ(window_.edits[Edit::ImmLin].caret, 2);
  // Dup was live a moment ago. The pending digits turn it grey, along with the register names,
  // while the digit keys stay black so that the number can go on.
  EXPECT_EQ(InkOf(kDupColumn, kDupRow), Ink::Silver);
  EXPECT_EQ(InkOf(10, 6), Ink::Silver);
  EXPECT_EQ(InkOf(KeyColumn('5'), kKeyRow), Ink::Black);
  ClickCell(kDupColumn, kDupRow);  // grey: does nothing
  EXPECT_EQ(StackView(), Lines{"a +7 ;"});
  logic_.ImmEnterClick();
  Settle();
  // A single 12 on top shows that the click on the grey cell neither ran the pending text nor left
  // a dup to run later.
  EXPECT_EQ(StackView(), (Lines{"a +12 ;", "a +7 ;"}));
  EXPECT_EQ(InkOf(kAddColumn, kAddRow), Ink::Black);
}

TEST_F(WindowLogicTest, ClosingParenthesisKeyRunsTheTextAtOnce) {
  window_.SelectImmediate(true);
  // No Enter follows: the closing parenthesis completes the text and starts it.
  for (char key : {'(', 'A', 'B', ')'}) ClickCell(KeyColumn(key), kKeyRow);
  EXPECT_EQ(StackView(), Lines{"t AB"});
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "");
}

TEST_F(WindowLogicTest, TypedNumberRunsBeforeALiveCommand) {
  Enter("1");
  window_.SelectImmediate(true);  // paints: dup is live
  // The cell therefore still has its live ink, and the click must deal with the pending text
  // itself.
  window_.edits[Edit::ImmLin].text = "5";  // typing does not repaint
  ClickCell(kDupColumn, kDupRow);
  // The order shows in the result: 5 and then dup gives 5 5 1, while dup before the 5 would give 5
  // 1 1.
  EXPECT_EQ(StackView(), (Lines{"a +5 ;", "a +5 ;", "a +1 ;"}));
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "");
}

TEST_F(WindowLogicTest, FailingTypedTextIsReportedAndTheCommandStillRuns) {
  Enter("1");
  window_.SelectImmediate(true);
  // This text fails with the ordinary notice, and that does not stop the click: dup still copies
  // the 1. Text that is abandoned, as by KEY without an answer, does stop it.
  window_.edits[Edit::ImmLin].text = "5x";
  ClickCell(kDupColumn, kDupRow);
  EXPECT_EQ(window_.messages, Lines{"See Console"});
  EXPECT_EQ(StackView(), (Lines{"a +1 ;", "a +1 ;"}));
}

TEST_F(WindowLogicTest, ImmediateTextCellsPushTheirContent) {
  Enter("/q2 42 def");
  window_.SelectImmediate(true);
  // The cell without the slash pushes the value, 42; the one with the slash pushes the name
  // itself.
  ClickCell(2, 6);   // q2
  ClickCell(12, 6);  // /q2
  EXPECT_EQ(StackView(), (Lines{"q /q2", "a +42 ;"}));
}

TEST_F(WindowLogicTest, HoverShowsTheCommandsHelpAndEmptiesOnOtherCells) {
  logic_.FormMouseMove(Palette::TextX(9) + 1, Palette::TextY(2) + 1);
  EXPECT_EQ(LabelText(Label::Label3), "sbs : SuBString y chars, starting at x, of t");
  EXPECT_EQ(LabelText(Label::Label4), "aat");
  EXPECT_EQ(LabelText(Label::Label5), "t x y sbs t");
  EXPECT_TRUE(logic_.HoverOn());
  logic_.FormMouseMove(Palette::TextX(3), Palette::TextY(kKeyRow));
  EXPECT_EQ(LabelText(Label::Label3), "");
  EXPECT_EQ(LabelText(Label::Label4), "");
  EXPECT_EQ(LabelText(Label::Label5), "");
  // Hovering means being on a cell, whether or not that cell has help to show.
  EXPECT_TRUE(logic_.HoverOn());
}

// --- Errors that abandon a line, and hlt ---

TEST_F(WindowLogicTest, KeyboardReadAbandonsTheLineIntoTheErrorBox) {
  Enter("1");
  // With no answer prepared for KEY, the line ends there: the 2 is already on the stack and the 3
  // never runs.
  Enter("2 KEY 3");
  ASSERT_EQ(window_.errors.size(), 1u);
  EXPECT_TRUE(window_.messages.empty());
  // The views were not refreshed, the line stays in the edit box and in
  // the history; the DataStack kept what the line had done.
  EXPECT_EQ(StackView(), Lines{"a +1 ;"});
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "2 KEY 3");
  EXPECT_EQ(logic_.History().Entry(1), "2 KEY 3");
  // Must stop the test here, since the next check reads through this pointer.
  ASSERT_NE(machine_.stack(), nullptr);
  EXPECT_EQ(machine_.engine().GroupedForm(machine_.stack()->D.Num), "+2");
  // The window goes on working.
  window_.edits[Edit::CmdLin].text = "pop";
  logic_.CmdEnterClick();
  Settle();
  // The same text as before, but now from a refresh: pop removed the 2 that the abandoned line had
  // left, which uncovers the 1.
  EXPECT_EQ(StackView(), Lines{"a +1 ;"});
}

TEST_F(WindowLogicTest, AbandonedTextBeforeAClickedCommandStopsTheClick) {
  Enter("1");
  window_.SelectImmediate(true);
  window_.edits[Edit::ImmLin].text = "KEY";
  ClickCell(kDupColumn, kDupRow);
  EXPECT_EQ(window_.errors.size(), 1u);
  EXPECT_EQ(StackView(), Lines{"a +1 ;"});
  EXPECT_EQ(window_.edits[Edit::ImmLin].text, "KEY");
}

TEST_F(WindowLogicTest, HaltEndsTheProgram) {
  Enter("1 hlt 2");
  // Exactly one request to quit, and no error box: hlt ends the line through the same early exit
  // from a line, yet is no failure.
  EXPECT_EQ(window_.quits, 1);
  EXPECT_TRUE(window_.errors.empty());
}

TEST_F(WindowLogicTest, HelpShowsTwoSentencesSeparatedByOneEmptyLine) {
  logic_.HelpButtonClick();
  EXPECT_EQ(window_.messages,
            Lines{"There is no Help.\r\n\nIf you find a GUI restriction, consider using "
                  "DORNAX for DOS."});
  EXPECT_EQ(StackView(), (Lines{"x", "y", "z", "..."}));
}

TEST_F(WindowLogicTest, BaseLabelFollowsTheBase) {
  Enter("16 bas");
  EXPECT_EQ(LabelText(Label::BaseLbl), "Base 16");
}

}  // namespace
}  // namespace quelbrim::ui::testing

namespace quelbrim::ui::testing {
namespace {

// Must outlast every check made while it runs. If it could finish by itself, the Busy() checks and
// the search for the Break message would fail.
constexpr std::string_view kLongLine = "0 (add) 1 100000000 for";

// Searches the Console itself, not the memo that shows it, and accepts a part of a line, since the
// Break message goes on after its comma. A text split over two lines is not found.
bool ConsoleHas(const Console& console, std::string_view text) {
  for (const std::string& line : console.Lines()) {
    if (line.find(text) != std::string::npos) return true;
  }
  return false;
}

TEST_F(WindowLogicTest, WhileALineRunsEnterKeepsTheTextAndTheButtonStops) {
  window_.edits[Edit::CmdLin].text = kLongLine;
  // No Settle() here: the checks below need the line still running.
  logic_.CmdLinKeyPress('\r');
  EXPECT_TRUE(logic_.Busy());
  EXPECT_EQ(window_.running, std::vector<bool>{true});
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "");
  window_.edits[Edit::CmdLin].text = "(typed)";
  logic_.CmdLinKeyPress('\r');  // not run, not remembered
  // The button that starts a line stops it while one runs, so this click must not run "(typed)".
  logic_.CmdEnterClick();        // Stop
  Settle();
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "(typed)");
  EXPECT_EQ(logic_.History().Entry(1), kLongLine);
  EXPECT_EQ(logic_.History().Entry(2), "");
  EXPECT_TRUE(ConsoleHas(console_, " Break: interrupted,"));
  EXPECT_EQ(window_.messages, std::vector<std::string>{"See Console"});
  EXPECT_EQ(window_.running, (std::vector<bool>{true, false}));
  // "t typed" is how the stack view would show the text if it had run.
  for (const std::string& line : StackView()) EXPECT_NE(line, "t typed");
}

TEST_F(WindowLogicTest, PastedLinesRunInTurnAndStopDropsTheRest) {
  logic_.PasteLines(Edit::CmdLin, {std::string(kLongLine), "(seven)", "8"}, 0);
  // The last pasted line is not run but left in the edit box to be finished; the lines before it
  // run in turn.
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "8");
  EXPECT_TRUE(logic_.Busy());
  logic_.EscapePressed();
  Settle();
  for (const std::string& line : StackView()) EXPECT_NE(line, "t seven");  // never ran
  EXPECT_EQ(window_.edits[Edit::CmdLin].text, "8");
  // A waiting line is remembered although Esc dropped it before it ran, so it can be recalled.
  EXPECT_EQ(logic_.History().Entry(1), "(seven)");
  EXPECT_EQ(logic_.History().Entry(2), kLongLine);
}

TEST_F(WindowLogicTest, RefusedInputRunsNothing) {
  // The last value is the code of the refused character. The text itself would run, so only that
  // code can cause the refusal.
  window_.edits[Edit::CmdLin] = {"5 3 add", true, 0, 0x2212};
  logic_.CmdLinKeyPress('\r');
  Settle();
  logic_.PasteLines(Edit::CmdLin, {"1", "2"}, 0x201C);
  logic_.RunScript("a)b.rpn", "/");
  ASSERT_EQ(window_.messages.size(), 3u);
  EXPECT_NE(window_.messages[0].find("U+2212 (MINUS SIGN)"), std::string::npos);
  EXPECT_NE(window_.messages[1].find("U+201C (LEFT DOUBLE QUOTATION MARK)"), std::string::npos);
  EXPECT_NE(window_.messages[2].find("parenthesis"), std::string::npos);
  EXPECT_EQ(StackView(), (Lines{"x", "y", "z", "..."}));
  EXPECT_EQ(logic_.History().Entry(1), "");
  // No line was even started: a start would have recorded a true here.
  EXPECT_TRUE(window_.running.empty());
}

// A long line's output shows while it runs, line by complete line; the
// line's end brings the memo to the Console exactly.
TEST_F(WindowLogicTest, OutputOfARunningLineShowsLineByLine) {
  // wln completes the first two output lines. The third has none, so it stays open for as long as
  // the loop runs.
  window_.edits[Edit::CmdLin].text = "(first) wrt wln (second) wrt wln (third) wrt " +
                                     std::string(kLongLine);
  logic_.CmdLinKeyPress('\r');
  auto shows = [this](std::string_view text) {
    // Each look first asks the logic to bring the memo up to date, since nothing else does so in
    // this test.
    logic_.WhileRunning();
    const auto& memo = window_.memos[Memo::Console];
    return std::find(memo.begin(), memo.end(), text) != memo.end();
  };
  bool second_shown = false;
  // Polls because the line's output arrives in its own time; the sleeps allow at least two seconds
  // before the check fails.
  for (int i = 0; i < 2000 && !second_shown; ++i) {
    second_shown = shows("second");
    if (!second_shown) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  EXPECT_TRUE(second_shown);
  EXPECT_TRUE(shows("first"));
  EXPECT_FALSE(shows("third"));  // the last line is still being written
  EXPECT_TRUE(logic_.Busy());
  logic_.EscapePressed();
  Settle();
  const std::vector<std::string> model(console_.Lines().begin(), console_.Lines().end());
  EXPECT_EQ(window_.memos[Memo::Console], model);
  // The Break message continues the line that was still open, so "third" and the message share one
  // line.
  EXPECT_TRUE(ConsoleHas(console_, "third Break: interrupted,"));
}

TEST_F(WindowLogicTest, KeyAsksTheWindowForItsLine) {
  // One answer for one KEY. It is run as a line of its own, so 3 4 add leaves 7, and 2 mul then
  // makes 14.
  window_.key_answers = {"3 4 add"};
  Enter("KEY 2 mul");
  EXPECT_EQ(window_.key_prompts, std::vector<std::string>{" ? "});
  EXPECT_EQ(StackView(), Lines{"a +14 ;"});
}

}  // namespace
}  // namespace quelbrim::ui::testing
