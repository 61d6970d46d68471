// The stack, register and Console views on screen: every digit of a long
// number can be scrolled to, copied, and the scroll positions follow the
// refresh rules.
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QScrollBar>
#include <QTest>

#include "engine/bignum.h"
#include "tests/ui/qt/form_fixture.h"
#include "ui/qt/line_view.h"

using namespace quelbrim;
using namespace quelbrim::ui;
using namespace quelbrim::ui::testing;

// Checks the line views against a live form, which init() starts and cleanup() ends around every
// test. Lines go through EnterLine, which runs them and refreshes the views; numbers too long to
// type are put on the machine's stack by PushBig, and an empty line then brings them to the
// screen. The tests read back lines, scroll positions, selected text and pixels.
class ViewsTest : public FormTestBase {
  Q_OBJECT

 private slots:
  void init() { StartForm(); }
  void cleanup() { EndForm(); }

  void everyDigitOfAMillionIsReachable();
  void selectAllAndCopyTakesTheWholeLine();
  void stackViewShowsItsTopAndKeepsItsColumn();
  void registerViewReturnsToTheFirstColumn();
  void consoleShowsItsLastLine();
  void tabsAreExpandedForDisplayOnly();

 private:
  LineView* view(Memo m) { return form().View(m); }
  // Pushes a positive number of `digits` digits, all 7 but a leading 1.
  void PushBig(int32_t digits);
  bool HasInk(LineView* v);
};

// Executes "0" for a stack entry, then swaps that entry's number for one built by hand. Digits lie
// from index 1 upwards, least significant first, so index `digits` holds the leading 1: PushBig(4)
// gives 1777. The old number goes to Farr before its pointer is overwritten. A failing QVERIFY
// leaves only this helper, not the calling test.
void ViewsTest::PushBig(int32_t digits) {
  Machine& m = form().machine();
  QVERIFY(m.ExecRPN("0", m.stack()));
  BigNum* big = nullptr;
  QVERIFY(m.engine().Garr(big, Sfix + digits));
  big->Sg = 1;
  big->Sz = digits;
  std::fill(Ar(big) + 1, Ar(big) + digits + 1, uint8_t{7});
  Ar(big)[digits] = 1;
  QVERIFY(m.engine().Farr(m.stack()->D.Num));
  m.stack()->D.Num = big;
}

// True at the first dark pixel (gray below 100) of the grabbed viewport, so a blank view gives
// false.
bool ViewsTest::HasInk(LineView* v) {
  QImage image = v->viewport()->grab().toImage();
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (qGray(image.pixel(x, y)) < 100) return true;
    }
  }
  return false;
}

void ViewsTest::everyDigitOfAMillionIsReachable() {
  PushBig(1'000'000);
  EnterLine(form(), "");
  LineView* stack = view(Memo::Stack);
  QCOMPARE(stack->LineCount(), 1);
  // "a ", the sign, the digits, a comma per three digits after the first, (1,000,000 - 1) / 3 =
  // 333,333, and " ;": 1,333,338 columns.
  const std::size_t width = 2 + 1 + 1'000'000 + 333'333 + 2;  // "a +1,777,...,777 ;"
  QCOMPARE(stack->Line(0).size(), width);
  QCOMPARE(stack->Widest(), width);
  stack->setFocus();
  QTest::keyClick(stack, Qt::Key_End);
  QScrollBar* bar = stack->horizontalScrollBar();
  QCOMPARE(bar->value(), bar->maximum());
  QVERIFY(static_cast<std::size_t>(stack->FirstVisibleColumn() + stack->VisibleColumns()) >= width);
  // The scroll position alone does not prove that text is drawn at the far end, so the pixels are
  // checked too.
  QVERIFY(HasInk(stack));
  QTest::keyClick(stack, Qt::Key_Home);
  QCOMPARE(stack->FirstVisibleColumn(), 0);
}

void ViewsTest::selectAllAndCopyTakesTheWholeLine() {
  PushBig(10'000);
  EnterLine(form(), "");
  LineView* stack = view(Memo::Stack);
  stack->setFocus();
  QTest::keyClick(stack, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(stack, Qt::Key_C, Qt::ControlModifier);
  QString copied = QApplication::clipboard()->text();
  QCOMPARE(copied.size(), qsizetype(stack->Line(0).size()));
  QVERIFY(copied.startsWith("a +1,777,777,"));
  QVERIFY(copied.endsWith(",777 ;"));
}

void ViewsTest::stackViewShowsItsTopAndKeepsItsColumn() {
  EnterLine(form(), "(1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20) exe");
  EnterLine(form(), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20 21 22 23 24 25");
  PushBig(500);
  EnterLine(form(), "");
  LineView* stack = view(Memo::Stack);
  // 20 numbers from the executed list, 25 typed and the big one make 46.
  QCOMPARE(stack->LineCount(), 46);
  QCOMPARE(form().findChild<QLabel*>("Label1")->text(), QString("Stack 46"));
  stack->verticalScrollBar()->setValue(20);
  stack->horizontalScrollBar()->setValue(30);
  // The refresh after dup must reset the line to 0 but leave column 30, which the 500-digit number
  // keeps within range.
  EnterLine(form(), "dup");
  QCOMPARE(stack->FirstVisibleLine(), 0);
  QCOMPARE(stack->FirstVisibleColumn(), 30);
}

void ViewsTest::registerViewReturnsToTheFirstColumn() {
  EnterLine(form(), "2 300 pow");
  LineView* regs = view(Memo::RegMemo);
  // Without a scroll range the move to the maximum would do nothing and the test would prove
  // nothing.
  QVERIFY(regs->horizontalScrollBar()->maximum() > 0);
  regs->horizontalScrollBar()->setValue(regs->horizontalScrollBar()->maximum());
  EnterLine(form(), "");
  QCOMPARE(regs->FirstVisibleColumn(), 0);
  QCOMPARE(regs->FirstVisibleLine(), 0);
  QVERIFY(testing::Text(regs->Line(5)).startsWith("QP a +2,037,035,976,334,486,"));
}

void ViewsTest::consoleShowsItsLastLine() {
  for (int i = 0; i < 30; ++i) EnterLine(form(), QString("%1 wrt wln").arg(i));
  LineView* console = view(Memo::Console);
  // The banner's two lines, 30 written ones and the empty line begun by the last wln make 33; the
  // line for i = 29 is therefore at index 2 + 29 = 31.
  QCOMPARE(console->LineCount(), 33);
  QCOMPARE(console->FirstVisibleLine() + console->VisibleLines() >= console->LineCount(), true);
  QCOMPARE(testing::Text(console->Line(31)), QString("+29 "));
}

void ViewsTest::tabsAreExpandedForDisplayOnly() {
  EnterLine(form(), "1 wrt tab 2 wrt");
  LineView* console = view(Memo::Console);
  QCOMPARE(testing::Text(console->Line(console->LineCount() - 1)), QString("+1 \t+2 "));
  console->SelectAll();
  // The stored line keeps its tab, while the selection has spaces: "+1 " fills three columns and
  // the tab adds five, up to column 8.
  QVERIFY(console->SelectedText().endsWith("+1      +2 "));
}

QTEST_MAIN(ViewsTest)
#include "views_qtest.moc"
