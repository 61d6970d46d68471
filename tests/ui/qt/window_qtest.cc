// The window at start-up: controls, captions, hints, tab order, access
// keys, the first paint, the size rule, the help and error boxes.
#include <QApplication>
#include <QFontInfo>
#include <QGroupBox>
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

// Checks the window's look and its first reactions to keys, clicks and errors. Each test, and each
// data row, gets a fresh form from init(), so none sees texts or modes left by another. Most tests
// use the fixture's host, which records messages and errors instead of opening boxes. The two
// tests named "real" build their own MainForm with actual message boxes and need helper objects to
// close them.
class WindowTest : public FormTestBase {
  Q_OBJECT

 private slots:
  void init() { StartForm(); }
  void cleanup() { EndForm(); }

  void controlsStandAtTheirPlacesWithTheirTextsAndHints_data();
  void controlsStandAtTheirPlacesWithTheirTextsAndHints();
  void labelsStandAtTheirPlacesSizedToTheirCaptions();
  void firstPaintShowsCaptionBaseAndBanner();
  void viewsShowTheirDesignTexts();
  void startsInCommandLineModeWithTheWindowFont();
  void everyActivationSetsEightHundredBySixHundred();
  void tabVisitsTheControlsInOrder();
  void accessKeysSelectTheModes();
  void helpShowsTheTwoSentences();
  void realHelpBoxIsModalAndClosesWithOk();
  void runTimeErrorGoesToTheErrorBoxAndTheWindowGoesOn();
  void realErrorBoxIsAQtCriticalBox();

 private:
};

// Supplies the rows for the test of the same name without "_data". A place is relative to the
// widget's parent, as geometry() reports it, and a text keeps its "&" access key mark.
void WindowTest::controlsStandAtTheirPlacesWithTheirTextsAndHints_data() {
  QTest::addColumn<QString>("name");
  QTest::addColumn<QRect>("place");
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("hint");
  auto row = [](const char* name, QRect r, const char* text, const char* hint) {
    QTest::newRow(name) << QString(name) << r << QString(text) << QString(hint);
  };
  row("ImmBkSp", {680, 416, 49, 25}, "BkSp", "BackSpace one character");
  row("CmdLin", {64, 24, 633, 19}, "", "Command Line");
  row("CmdEnter", {736, 32, 50, 25}, "Enter", "Execute Command Line");
  row("Stack", {8, 64, 777, 113}, "", "Stack");
  row("RegMemo", {8, 200, 385, 201}, "",
      "Add, Subtract, Multiply, Divide. Remainder, Power, Q0..Q9");
  row("CmdClear", {8, 16, 50, 25}, "Clear", "Clear Command Line");
  row("Console", {400, 200, 385, 201}, "", "Console");
  row("StaticText1", {64, 8, 88, 15}, "Command Line", "");
  row("StaticText2", {400, 184, 53, 15}, "Console", "");
  row("ImmEnter", {736, 416, 50, 25}, "Enter", "Execute");
  row("CmdLast", {736, 4, 50, 25}, "Last", "Last Command Line");
  row("CmdHistory", {698, 20, 33, 28}, "0", "History");
  row("StaticText3", {680, 5, 53, 15}, "History", "");
  row("ImmLin", {424, 424, 249, 19}, "", "Immediate Numbers");
  row("GroupBox1", {344, 402, 73, 41}, "", "");
  row("NotImm", {6, 8, 65, 17}, "&CmdLin", "Command Line");
  row("ImmKey", {6, 23, 65, 17}, "&ImmLin", "");
  row("RichEdit1", {8, 600, 777, 201}, "", "");
  row("HelpButton", {384, 0, 25, 25}, "?", "NoHelp Button");
}

// The text is read according to the widget's type. For a type not asked here, such as a view or
// the group box, it stays empty, so those rows expect "" whatever the widget displays.
void WindowTest::controlsStandAtTheirPlacesWithTheirTextsAndHints() {
  QFETCH(QString, name);
  QFETCH(QRect, place);
  QFETCH(QString, text);
  QFETCH(QString, hint);
  QWidget* widget = form().findChild<QWidget*>(name);
  QVERIFY(widget != nullptr);
  QCOMPARE(widget->geometry(), place);
  QCOMPARE(widget->toolTip(), hint);
  QString shown;
  if (auto* b = qobject_cast<QAbstractButton*>(widget)) shown = b->text();
  if (auto* l = qobject_cast<QLabel*>(widget)) shown = l->text();
  if (auto* e = qobject_cast<QLineEdit*>(widget)) shown = e->text();
  if (auto* s = qobject_cast<QSpinBox*>(widget)) shown = s->text();
  QCOMPARE(shown, text);
}

// Labels are kept apart from the table above because their width is not a fixed number: it must
// equal the advance of the caption in the window's font, so it changes with the font found on the
// machine.
void WindowTest::labelsStandAtTheirPlacesSizedToTheirCaptions() {
  struct Row {
    const char* name;
    QPoint place;
    const char* caption;
  } rows[] = {{"Label1", {8, 48}, "Stack"},          {"Label2", {8, 184}, "Registers"},
              {"Label3", {8, 408}, "Cmnd : PGen^"},  {"Label4", {8, 424}, "Sk"},
              {"Label5", {136, 424}, "Aid"},         {"Label6", {424, 408}, "Immediate Line"}};
  QFontMetrics metrics(form().font());
  for (const Row& r : rows) {
    auto* label = Find<QLabel>(r.name);
    QVERIFY(label != nullptr);
    QCOMPARE(label->pos(), r.place);
    QCOMPARE(label->text(), QString(r.caption));
    QCOMPARE(label->width(), metrics.horizontalAdvance(r.caption));
  }
  QCOMPARE(Find<QLabel>("BaseLbl")->pos(), QPoint(376, 48));
}

void WindowTest::firstPaintShowsCaptionBaseAndBanner() {
  QCOMPARE(form().windowTitle(),
           QString("QUELBRIM   Olvek integer RPN calculator    %1 >= 2000-02-18").arg(QB_CONTACT));
  QCOMPARE(Find<QLabel>("BaseLbl")->text(), QString("Base 10"));
  QCOMPARE(Lines(form().View(Memo::Console)),
           QStringList({QString("Uses DORNAX: %1 >= 2000-02-18").arg(QB_CONTACT),
                        " compiled with Harbek Quintel.", ""}));
  form().repaint();
  // Painting again must not write the banner a second time: the count stays at the two banner
  // lines and the empty last one.
  QCOMPARE(form().console().LineCount(), std::size_t{3});
}

// Until a line is entered, the views show fixed texts and not the machine's state, and the stack
// label carries no count.
void WindowTest::viewsShowTheirDesignTexts() {
  QCOMPARE(Lines(form().View(Memo::Stack)), QStringList({"x", "y", "z", "..."}));
  QCOMPARE(Find<QLabel>("Label1")->text(), QString("Stack"));
  QStringList regs = Lines(form().View(Memo::RegMemo));
  // Six operation registers, Add to Power, and the ten from Q0 to Q9.
  QCOMPARE(regs.size(), 16);
  QCOMPARE(regs.first(), QString("Add"));
  QCOMPARE(regs.last(), QString("Q9"));
  LineView* hidden = form().View(Memo::RichEdit1);
  QCOMPARE(hidden->LineCount(), 17);
  QVERIFY(!hidden->isVisible());
  // All sixteen register lines fit the register view.
  QVERIFY(form().View(Memo::RegMemo)->VisibleLines() >= 16);
}

void WindowTest::startsInCommandLineModeWithTheWindowFont() {
  QVERIFY(Find<QRadioButton>("NotImm")->isChecked());
  QVERIFY(form().EditWidget(Edit::CmdLin)->isEnabled());
  QVERIFY(!form().EditWidget(Edit::ImmLin)->isEnabled());
  QCOMPARE(form().font().pixelSize(), 11);
  // QFontInfo describes the font actually matched, not the one asked for, so this fails where no
  // fixed pitch font is found.
  QVERIFY(QFontInfo(form().font()).fixedPitch());
  QCOMPARE(Find<QSpinBox>("CmdHistory")->minimum(), -999);
  QCOMPARE(Find<QSpinBox>("CmdHistory")->maximum(), 999);
}

// The size is set by activation, not by a one-time setup. The form is enlarged and another window
// takes the activation, which must leave 900 x 700 alone; only activating the form again brings
// back 800 x 600.
void WindowTest::everyActivationSetsEightHundredBySixHundred() {
  QCOMPARE(form().size(), QSize(800, 600));
  form().resize(900, 700);
  QWidget other;
  other.resize(100, 100);
  QVERIFY(ShowAndActivate(other));
  QCOMPARE(form().size(), QSize(900, 700));
  QVERIFY(ShowAndActivate(form()));
  QCOMPARE(form().size(), QSize(800, 600));
}

void WindowTest::tabVisitsTheControlsInOrder() {
  form().EditWidget(Edit::CmdLin)->setFocus();
  QStringList visited;
  // Eleven steps close the circle, ending on CmdLin where it began. ImmLin is missing from the
  // list because it is disabled in command line mode.
  for (int i = 0; i < 11; ++i) {
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // The focus may sit on an unnamed inner widget, so the loop climbs to the nearest ancestor
    // with a name.
    QWidget* w = QApplication::focusWidget();
    while (w != nullptr && w->objectName().isEmpty()) w = w->parentWidget();
    visited << (w != nullptr ? w->objectName() : "?");
  }
  QCOMPARE(visited, QStringList({"CmdHistory", "CmdEnter", "Stack", "RegMemo", "CmdClear",
                                 "Console", "ImmEnter", "CmdLast", "NotImm", "HelpButton",
                                 "CmdLin"}));
  // No select-all on entry.
  QVERIFY(!form().EditWidget(Edit::CmdLin)->hasSelectedText());
}

void WindowTest::accessKeysSelectTheModes() {
  QTest::keyClick(&form(), Qt::Key_I, Qt::AltModifier);
  QTRY_VERIFY(Find<QRadioButton>("ImmKey")->isChecked());
  QVERIFY(form().EditWidget(Edit::ImmLin)->isEnabled());
  QVERIFY(!form().EditWidget(Edit::CmdLin)->isEnabled());
  QTest::keyClick(&form(), Qt::Key_C, Qt::AltModifier);
  QTRY_VERIFY(Find<QRadioButton>("NotImm")->isChecked());
  QVERIFY(form().EditWidget(Edit::CmdLin)->isEnabled());
}

void WindowTest::helpShowsTheTwoSentences() {
  QTest::mouseClick(Find<QPushButton>("HelpButton"), Qt::LeftButton);
  QCOMPARE(host().messages,
           QStringList("There is no Help.\n\nIf you find a GUI restriction, consider using "
                       "DORNAX for DOS."));
  // Asking for help runs no line, so the stack view still has its start texts.
  QCOMPARE(Lines(form().View(Memo::Stack)), QStringList({"x", "y", "z", "..."}));
}

void WindowTest::realHelpBoxIsModalAndClosesWithOk() {
  MainForm real;  // the real QMessageBox host
  QVERIFY(ShowAndActivate(real));
  // Made before the click, because a modal box holds up the click until something closes it.
  BoxCloser closer;
  QTest::mouseClick(real.findChild<QPushButton*>("HelpButton"), Qt::LeftButton);
  QCOMPARE(closer.texts.size(), 1);
  QVERIFY(closer.texts[0].startsWith("There is no Help.\n\nIf you find"));
  QVERIFY(QApplication::activeModalWidget() == nullptr);
}

// KEY gets no answer here, so the second line is abandoned with an error and without the "See
// Console" notice. The line stays in its box and the stack view is not refreshed.
void WindowTest::runTimeErrorGoesToTheErrorBoxAndTheWindowGoesOn() {
  EnterLine(form(), "1");
  EnterLine(form(), "2 KEY 3");
  QCOMPARE(host().errors.size(), 1);
  QVERIFY(host().messages.isEmpty());
  QCOMPARE(form().EditWidget(Edit::CmdLin)->text(), QString("2 KEY 3"));
  QCOMPARE(Lines(form().View(Memo::Stack)), QStringList("a +1 ;"));
  // The abandoned line is still in the box and has to go before the next one is entered.
  form().EditWidget(Edit::CmdLin)->clear();
  EnterLine(form(), "add");
  // The 2 pushed before KEY failed is still on the machine's stack, although the view did not show
  // it: 1 + 2 = 3.
  QCOMPARE(Lines(form().View(Memo::Stack)), QStringList("a +3 ;"));
}

void WindowTest::realErrorBoxIsAQtCriticalBox() {
  MainForm real;
  QVERIFY(ShowAndActivate(real));
  // Both helpers must exist before the line is entered, since two boxes follow one another: KEY's
  // input box, which is cancelled, and then the error box, whose icon is recorded.
  BoxCloser closer;
  InputBoxAnswerer answerer;  // KEY's box, cancelled: an I/O error
  EnterLine(real, "KEY");
  QCOMPARE(answerer.prompts, QStringList(" ? "));
  QCOMPARE(closer.icons, std::vector<int>{QMessageBox::Critical});
}

// The test class is declared in this .cc file, so moc's output is included below it, where the
// class is already known.
QTEST_MAIN(WindowTest)
#include "window_qtest.moc"
