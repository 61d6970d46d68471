// The command line, its history and spin edit, the mode switch and the
// immediate line, driven by real key and mouse events.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include "tests/ui/qt/form_fixture.h"
#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"

using namespace quelbrim::ui;
using namespace quelbrim::ui::testing;

// QtTest calls init before and cleanup after each test slot, so every case starts on a fresh
// window and none relies on what an earlier one typed or left on the stack.
class CommandLineTest : public FormTestBase {
  Q_OBJECT

 private slots:
  void init() { StartForm(); }
  void cleanup() { EndForm(); }

  void typedLineRunsAndRefreshesTheViews();
  void enterButtonRunsTheLineToo();
  void emptyLineRefreshesWithoutRemembering();
  void lastRecallsTheNewestLine();
  void spinEditRecallsAndClamps();
  void clearEmptiesTheLineAndFocusesIt();
  void modeSwitchByClicksMovesFocusAndKeepsTexts();
  void immediateLineRunsOnReturnAndBackspaceTrims();
  void failingLineRaisesOneNoticeWithTheTrailShown();
  void realNoticeBoxShowsSeeConsole();

 private:
};

// The stack view lists the top first, so 0, typed last, comes before -5 and 1234. The line is
// emptied once it has run, and history entry 1 is the newest line.
void CommandLineTest::typedLineRunsAndRefreshesTheViews() {
  EnterLine(form(), "1234 -5 0");
  QCOMPARE(stack(), QStringList({"a 0 ;", "a -5 ;", "a +1,234 ;"}));
  QCOMPARE(Find<QLabel>("Label1")->text(), QString("Stack 3"));
  QCOMPARE(cmdLin()->text(), QString());
  QCOMPARE(form().logic().History().Entry(1), std::string("1234 -5 0"));
  // The second line stores abc under q1 and leaves 5 from 2 3 add. The register view has 16 lines,
  // with QA at index 0 and Q1 at index 7, and RichEdit1 must open with the same 16, so mid cuts
  // off whatever follows them.
  EnterLine(form(), "/q1 (abc) def 2 3 add");
  QStringList regs = Lines(form().View(Memo::RegMemo));
  QCOMPARE(regs.size(), 16);
  QCOMPARE(regs[0], QString("QA a +5 ;"));
  QCOMPARE(regs[7], QString("Q1 t abc"));
  QCOMPARE(Lines(form().View(Memo::RichEdit1)).mid(0, 16), regs);
}

void CommandLineTest::enterButtonRunsTheLineToo() {
  QTest::keyClicks(cmdLin(), "6 7 mul");
  QTest::mouseClick(Find<QPushButton>("CmdEnter"), Qt::LeftButton);
  // A click returns while the line may still be running, so the stack can be read only after
  // WaitIdle. EnterLine does this wait itself.
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), QStringList("a +42 ;"));
  QCOMPARE(form().logic().History().Entry(1), std::string("6 7 mul"));
}

// A new window shows placeholder rows in the stack view, so an empty list here proves that Return
// on an empty line did refresh it. Entry 1 reads as an empty string because nothing was
// remembered.
void CommandLineTest::emptyLineRefreshesWithoutRemembering() {
  QTest::keyClick(cmdLin(), Qt::Key_Return);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), QStringList());
  QCOMPARE(Find<QLabel>("Label1")->text(), QString("Stack 0"));
  QCOMPARE(form().logic().History().Entry(1), std::string());
}

void CommandLineTest::lastRecallsTheNewestLine() {
  EnterLine(form(), "1 2 add");
  QTest::mouseClick(Find<QPushButton>("CmdLast"), Qt::LeftButton);
  QCOMPARE(cmdLin()->text(), QString("1 2 add"));
  QCOMPARE(stack(), QStringList("a +3 ;"));  // recalled, not run
}

// Ten lines, 11 to 110, go into the history, and entry 1 is the newest. So 1 recalls 110, 2
// recalls 99 and 9 recalls 22, while the oldest line, 11, lies beyond the highest value the spin
// edit takes.
void CommandLineTest::spinEditRecallsAndClamps() {
  for (int n = 1; n <= 10; ++n) EnterLine(form(), QString::number(n * 11));
  auto* spin = Find<HistorySpin>("CmdHistory");
  spin->setFocus();
  QTest::keyClick(spin, Qt::Key_Up);  // 0 -> 1
  QCOMPARE(spin->value(), 1);
  QCOMPARE(cmdLin()->text(), QString("110"));
  QTest::keyClick(spin, Qt::Key_Down);  // 0 is held at 1
  QCOMPARE(spin->value(), 1);
  QCOMPARE(cmdLin()->text(), QString("110"));
  QTest::keyClick(spin, Qt::Key_Up);
  QCOMPARE(cmdLin()->text(), QString("99"));
  // With the old 2 selected, the typed digits replace it instead of being added to it.
  spin->selectAll();
  QTest::keyClicks(spin, "12");  // 1, then 12 is held at 9
  QCOMPARE(spin->value(), 9);
  QCOMPARE(spin->text(), QString("9"));
  QCOMPARE(cmdLin()->text(), QString("22"));
  spin->selectAll();
  QTest::keyClick(spin, Qt::Key_Backspace);  // no number: held at 1
  QCOMPARE(spin->text(), QString("1"));
  QCOMPARE(cmdLin()->text(), QString("110"));
}

void CommandLineTest::clearEmptiesTheLineAndFocusesIt() {
  QTest::keyClicks(cmdLin(), "1 2");
  QTest::mouseClick(Find<QPushButton>("CmdClear"), Qt::LeftButton);
  QCOMPARE(cmdLin()->text(), QString());
  // QTRY_VERIFY keeps running the event loop while it checks, so the focus may also arrive after
  // the click has been handled.
  QTRY_VERIFY(cmdLin()->hasFocus());
}

// Only the line of the chosen mode is enabled, and it takes the focus. The other one is disabled
// but keeps its text, so 3 4 is still there after 12 was typed into the immediate line.
void CommandLineTest::modeSwitchByClicksMovesFocusAndKeepsTexts() {
  QTest::keyClicks(cmdLin(), "3 4");
  QTest::mouseClick(Find<QRadioButton>("ImmKey"), Qt::LeftButton);
  QVERIFY(!cmdLin()->isEnabled());
  QVERIFY(immLin()->isEnabled());
  QTRY_VERIFY(immLin()->hasFocus());
  QTest::keyClicks(immLin(), "12");
  QTest::mouseClick(Find<QRadioButton>("NotImm"), Qt::LeftButton);
  QVERIFY(cmdLin()->isEnabled());
  QVERIFY(!immLin()->isEnabled());
  QTRY_VERIFY(cmdLin()->hasFocus());
  QCOMPARE(cmdLin()->text(), QString("3 4"));
  QCOMPARE(immLin()->text(), QString("12"));
}

// The immediate line goes from 12 to 1 by the backspace button, then to 15 by typing 5, and Return
// runs it. Return and the ImmEnter button both empty the line, and neither adds to the command
// history, so entry 1 stays empty.
void CommandLineTest::immediateLineRunsOnReturnAndBackspaceTrims() {
  QTest::mouseClick(Find<QRadioButton>("ImmKey"), Qt::LeftButton);
  auto* bksp = Find<QToolButton>("ImmBkSp");
  QTest::mouseClick(bksp, Qt::LeftButton);  // empty: nothing
  QCOMPARE(immLin()->text(), QString());
  QTest::keyClicks(immLin(), "12");
  QTest::mouseClick(bksp, Qt::LeftButton);
  QCOMPARE(immLin()->text(), QString("1"));
  QTest::keyClicks(immLin(), "5");
  QTest::keyClick(immLin(), Qt::Key_Return);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), QStringList("a +15 ;"));
  QCOMPARE(immLin()->text(), QString());
  QTest::keyClicks(immLin(), "7");
  QTest::mouseClick(Find<QPushButton>("ImmEnter"), Qt::LeftButton);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), QStringList({"a +7 ;", "a +15 ;"}));
  QCOMPARE(form().logic().History().Entry(1), std::string());
}

void CommandLineTest::failingLineRaisesOneNoticeWithTheTrailShown() {
  EnterLine(form(), "1 0 div");
  QCOMPARE(host().messages, QStringList("See Console"));
  // The host copied the console at the moment the message was asked for, so these checks prove
  // that the error trail was already on view when the box came up, not just afterwards.
  QStringList console = host().console_at_message[0];
  // The size is checked first because the lines below are counted back from the end, down to size
  // - 4.
  QVERIFY(console.size() >= 4);
  QCOMPARE(console[console.size() - 4], QString(" Divide: by 0, in Fdiv, fail in"));
  QCOMPARE(console[console.size() - 3], QString("** '1 0 div' **"));
  QCOMPARE(console[console.size() - 2], QString("**         ^ "));
  QCOMPARE(console.last(), QString());
  // The failed div leaves both operands in place, 0 on top of 1.
  QCOMPARE(stack(), QStringList({"a 0 ;", "a +1 ;"}));
  QCOMPARE(cmdLin()->text(), QString());
}

void CommandLineTest::realNoticeBoxShowsSeeConsole() {
  // Built without a host, this window opens a real message box, which holds up the line until it
  // is answered. The BoxCloser must therefore exist before the failing line is entered.
  MainForm real;
  QVERIFY(ShowAndActivate(real));
  BoxCloser closer;
  EnterLine(real, "1 0 div");
  QCOMPARE(closer.texts, QStringList("See Console"));
  QCOMPARE(Lines(real.View(Memo::Stack)), QStringList({"a 0 ;", "a +1 ;"}));
  // The two pops remove the operands the failed div left, so a lone 5 shows that the window still
  // runs lines after the box has closed.
  EnterLine(real, "pop pop 5");
  QCOMPARE(Lines(real.View(Memo::Stack)), QStringList("a +5 ;"));
}

// QTEST_MAIN supplies main. As the class with Q_OBJECT is declared in a .cc file, its moc output
// has to be included here too, or the test slots would have no meta-object.
QTEST_MAIN(CommandLineTest)
#include "command_line_qtest.moc"
