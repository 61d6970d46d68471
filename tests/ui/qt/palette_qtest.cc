// The palette as painted on the window: greying read back from pixels,
// hover help, and clicks at pixel positions that insert or execute.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include "tests/ui/qt/form_fixture.h"
#include "ui/logic/palette.h"
#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"

using namespace quelbrim::ui;
using namespace quelbrim::ui::testing;

namespace {

constexpr int kKeyRow = 7;
// The position of a character in kKeys is also its column in the key row, so the character passed
// must occur there.
int KeyColumn(char key) {
  return static_cast<int>(Palette::kKeys.find(key));
}

// The legend is kept beside the position so that Ink can warn when the palette layout no longer
// matches these constants. It is compared exactly, including the leading space of qa.
struct Where {
  const char* legend;
  int column, row;
};
constexpr Where kAdd{"add", 16, 1}, kDup{"dup", 3, 1}, kCat{"cat", 8, 2}, kWrt{"wrt", 7, 1},
    kNop{"nop", 0, 0}, kHlt{"hlt", 6, 4}, kKey{"KEY", 1, 4}, kOut{"OUT", 0, 4},
    kQa{" qa", 14, 5}, kQ0Name{"/q0", 10, 6};

}  // namespace

class PaletteTest : public FormTestBase {
  Q_OBJECT

 private slots:
  void init() { StartForm(); }
  void cleanup() { EndForm(); }

  void commandLineModeGreysOnlyKeyAndOut();
  void immediateModeGreysBySignature();
  void immediateModeFollowsTheStack();
  void commandLineClicksInsertTexts();
  void immediateKeyClicksBuildTheLineAndGreyTheRest();
  void closingParenthesisRunsTheText();
  void typedNumberRunsBeforeTheClickedCommand();
  void hoverShowsTheHelpInTheThreeLabels();
  void clicksOutsideTheCellsDoNothing();

 private:
  // Grabs a new image on each call, so it sees the palette as it is now. A wrong legend only logs
  // a warning; the ink is read all the same.
  CellInk Ink(const Where& w) {
    const PaletteCell& cell = form().logic().palette().Cell(w.column, w.row);
    if (cell.Legend != w.legend) qWarning("cell %d,%d is not %s", w.column, w.row, w.legend);
    return InkAt(Painted(form()), w.column, w.row);
  }
  void Immediate() {
    QTest::mouseClick(form().findChild<QRadioButton*>("ImmKey"), Qt::LeftButton);
  }
  QString LabelText(const char* name) { return form().findChild<QLabel*>(name)->text(); }
};

void PaletteTest::commandLineModeGreysOnlyKeyAndOut() {
  QImage image = Painted(form());
  for (int row = 0; row < Palette::kRows; ++row) {
    for (int column = 0; column < Palette::kColumns; ++column) {
      const PaletteCell& cell = form().logic().palette().Cell(column, row);
      CellInk expected = CellInk::Black;
      if (cell.Legend == "KEY" || cell.Legend == "OUT") expected = CellInk::Silver;
      // The test for blanks comes last so that it overrides Black: cells with no legend, or one of
      // three spaces, must show no ink.
      if (cell.Legend.empty() || cell.Legend == "   ") expected = CellInk::None;
      QVERIFY2(InkAt(image, column, row) == expected, cell.Legend.c_str());
    }
  }
}

// The stack is empty here, so add, which needs two operands, is grey, while nop and qa need
// nothing from it and stay black.
void PaletteTest::immediateModeGreysBySignature() {
  Immediate();
  QCOMPARE(Ink(kNop), CellInk::Black);
  QCOMPARE(Ink(kAdd), CellInk::Silver);
  QCOMPARE(Ink(kWrt), CellInk::Silver);
  QCOMPARE(Ink(kHlt), CellInk::Silver);
  QCOMPARE(Ink(kKey), CellInk::Silver);
  QCOMPARE(Ink(kOut), CellInk::Silver);
  QCOMPARE(Ink(kQa), CellInk::Black);
  QCOMPARE(InkAt(Painted(form()), KeyColumn('7'), kKeyRow), CellInk::Black);
}

// With two numbers, add is live and cat is grey. With the text x below 3, neither fits, but dup is
// still live.
void PaletteTest::immediateModeFollowsTheStack() {
  EnterLine(form(), "1 2");
  Immediate();
  QCOMPARE(Ink(kAdd), CellInk::Black);
  QCOMPARE(Ink(kCat), CellInk::Silver);
  // The command line is disabled in immediate mode, so the mode goes back before EnterLine types
  // into it.
  QTest::mouseClick(form().findChild<QRadioButton*>("NotImm"), Qt::LeftButton);
  EnterLine(form(), "pop pop (x) 3");
  Immediate();
  QCOMPARE(Ink(kAdd), CellInk::Silver);
  QCOMPARE(Ink(kCat), CellInk::Silver);
  QCOMPARE(Ink(kDup), CellInk::Black);
}

// A clicked command is set off by spaces: 3 4 becomes 3 4 add with a space after it, and no second
// space is put in before /q0. A name with a slash needs none after a number either, so 5 becomes
// 5/q0. Key cells insert just their character.
void PaletteTest::commandLineClicksInsertTexts() {
  QTest::keyClicks(cmdLin(), "3 4");
  ClickCell(form(), kAdd.column, kAdd.row);
  QCOMPARE(cmdLin()->text(), QString("3 4 add "));
  ClickCell(form(), kQ0Name.column, kQ0Name.row);
  QCOMPARE(cmdLin()->text(), QString("3 4 add /q0 "));
  QCOMPARE(cmdLin()->cursorPosition(), 12);
  cmdLin()->setText("5");
  ClickCell(form(), kQ0Name.column, kQ0Name.row);
  QCOMPARE(cmdLin()->text(), QString("5/q0 "));
  ClickCell(form(), KeyColumn('C'), kKeyRow);
  ClickCell(form(), KeyColumn(' '), kKeyRow);
  QCOMPARE(cmdLin()->text(), QString("5/q0 C "));
  QCOMPARE(stack(), QStringList({"x", "y", "z", "..."}));  // nothing ran
}

void PaletteTest::immediateKeyClicksBuildTheLineAndGreyTheRest() {
  EnterLine(form(), "7");
  Immediate();
  ClickCell(form(), KeyColumn('1'), kKeyRow);
  ClickCell(form(), KeyColumn('2'), kKeyRow);
  QCOMPARE(immLin()->text(), QString("12"));
  QCOMPARE(immLin()->cursorPosition(), 2);
  // Once the line holds 12, commands such as dup and qa turn grey, though the stack has a number
  // for dup, while the keys stay black so that the entry can go on.
  QImage image = Painted(form());
  QCOMPARE(InkAt(image, kDup.column, kDup.row), CellInk::Silver);
  QCOMPARE(InkAt(image, kQa.column, kQa.row), CellInk::Silver);
  QCOMPARE(InkAt(image, KeyColumn('F'), kKeyRow), CellInk::Black);
  ClickCell(form(), kAdd.column, kAdd.row);  // grey: nothing happens
  QCOMPARE(stack(), QStringList("a +7 ;"));
  QTest::mouseClick(form().findChild<QWidget*>("ImmEnter"), Qt::LeftButton);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), QStringList({"a +12 ;", "a +7 ;"}));
  // Running the line empties it and makes add live again. One click then gives 12 + 7 = 19 without
  // Enter, and qa pushes a second 19.
  QCOMPARE(Ink(kAdd), CellInk::Black);
  ClickCell(form(), kAdd.column, kAdd.row);  // live: runs at once
  QCOMPARE(stack(), QStringList("a +19 ;"));
  ClickCell(form(), kQa.column, kQa.row);
  QCOMPARE(stack(), QStringList({"a +19 ;", "a +19 ;"}));
}

// The closing parenthesis completes the text and runs the line at once, with no Return or Enter.
// The view marks texts with a leading t.
void PaletteTest::closingParenthesisRunsTheText() {
  Immediate();
  for (char key : {'(', 'A', 'B', ')'}) ClickCell(form(), KeyColumn(key), kKeyRow);
  QCOMPARE(stack(), QStringList("t AB"));
  QCOMPARE(immLin()->text(), QString());
}

void PaletteTest::typedNumberRunsBeforeTheClickedCommand() {
  EnterLine(form(), "1");
  Immediate();
  QTest::keyClicks(immLin(), "5");
  // Typing does not repaint the palette: dup is still live.
  QCOMPARE(form().logic().palette().Cell(kDup.column, kDup.row).Live, true);
  // The pending 5 runs first and dup then copies it, which gives 5, 5, 1. Had dup run first, it
  // would have copied the 1.
  ClickCell(form(), kDup.column, kDup.row);
  QCOMPARE(stack(), QStringList({"a +5 ;", "a +5 ;", "a +1 ;"}));
  QCOMPARE(immLin()->text(), QString());
}

void PaletteTest::hoverShowsTheHelpInTheThreeLabels() {
  QCOMPARE(LabelText("Label3"), QString("Cmnd : PGen^"));
  QTest::mouseMove(&form(), CellPoint(9, 2));
  // The help may appear only after the move event has been handled, so this check retries. Once
  // Label3 has changed, the other two can be read directly.
  QTRY_COMPARE(LabelText("Label3"), QString("sbs : SuBString y chars, starting at x, of t"));
  QCOMPARE(LabelText("Label4"), QString("aat"));
  QCOMPARE(LabelText("Label5"), QString("t x y sbs t"));
  auto* label3 = form().findChild<QLabel*>("Label3");
  // The label must be at least as wide as its text, or the end of the help would be cut off.
  QVERIFY(label3->width() >= QFontMetrics(label3->font()).horizontalAdvance(label3->text()));
  // Key cells have no help, so moving onto one must clear all three labels and not leave the text
  // for sbs behind.
  QTest::mouseMove(&form(), CellPoint(KeyColumn('4'), kKeyRow));
  QTRY_COMPARE(LabelText("Label3"), QString());
  QCOMPARE(LabelText("Label4"), QString());
  QCOMPARE(LabelText("Label5"), QString());
}

// Immediate mode is used because a click on a live cell would run at once there, so a stray hit
// would show in the stack or in the line.
void PaletteTest::clicksOutsideTheCellsDoNothing() {
  EnterLine(form(), "1");
  Immediate();
  QTest::mouseClick(&form(), Qt::LeftButton, Qt::NoModifier, QPoint(420, 590));
  QTest::mouseClick(&form(), Qt::LeftButton, Qt::NoModifier, CellPoint(12, 4));  // empty
  QCOMPARE(stack(), QStringList("a +1 ;"));
  QCOMPARE(immLin()->text(), QString());
}

QTEST_MAIN(PaletteTest)
#include "palette_qtest.moc"
