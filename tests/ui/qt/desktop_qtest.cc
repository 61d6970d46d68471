// Desktop manners: the focus after the buttons, Up and Down in the command
// line, pasting several lines, characters outside Latin-1, scripts dropped
// on the window or chosen with Ctrl+O, and the window's own icon.
#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include "tests/ui/qt/form_fixture.h"
#include "ui/logic/window_logic.h"
#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"

using namespace quelbrim::ui;
using namespace quelbrim::ui::testing;

// The window is new for each case, but dir_ lives as long as the test object, so scripts written
// by one case stay on disk until the whole run ends. Each case therefore uses its own file name.
class DesktopTest : public FormTestBase {
  Q_OBJECT

 private slots:
  void init() { StartForm(); }
  void cleanup() { EndForm(); }

  void focusGoesBackToTheCommandLineAfterTheButtons();
  void spinArrowsGiveTheFocusBackButTypingKeepsIt();
  void upAndDownWalkTheHistory();
  void pasteOfSeveralLinesRunsAllButTheLast_data();
  void pasteOfSeveralLinesRunsAllButTheLast();
  void pasteWhileALineRunsIsRefused();
  void characterOutsideLatin1IsRefusedByName_data();
  void characterOutsideLatin1IsRefusedByName();
  void droppedScriptRunsWithScr();
  void scriptNameThatWouldEndTheTextIsRefused();
  void ctrlOChoosesAScriptToRun();
  void windowHasItsOwnIcon();

 private:
  QWidget* Focused() { return QApplication::focusWidget(); }
  QString Console() { return Lines(form().View(Memo::Console)).join("\n"); }
  // Returns the full path, or a null string when the file can't be opened. The QFile closes as it
  // leaves scope, so the text is on disk before the caller hands the path to the window.
  QString WriteScript(const QString& name, const QByteArray& text) {
    QString path = dir_.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return {};
    file.write(text);
    return path;
  }
  // Plays a file drop on the middle of the target. The enter event must come first and be
  // accepted, as Qt hands a drop to the widget that took the enter. sendEvent delivers at once, so
  // the mime data may live on this function's stack.
  void Drop(QWidget* target, const QString& path) {
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    QPoint at(target->width() / 2, target->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QVERIFY(enter.isAccepted());
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    QVERIFY(WaitIdle(form()));
  }

  QTemporaryDir dir_;
};

void DesktopTest::focusGoesBackToTheCommandLineAfterTheButtons() {
  EnterLine(form(), "1 2 add");
  QTest::mouseClick(Find<QPushButton>("CmdLast"), Qt::LeftButton);
  QCOMPARE(Focused(), static_cast<QWidget*>(cmdLin()));
  QCOMPARE(cmdLin()->text(), QString("1 2 add"));
  QTest::mouseClick(Find<QPushButton>("CmdEnter"), Qt::LeftButton);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(Focused(), static_cast<QWidget*>(cmdLin()));
  // The key goes to whichever widget has the focus, not to cmdLin() by name, so the text below
  // shows where a user's next digit would land.
  QTest::keyClicks(Focused(), "4");  // typed digits land in the command line
  QCOMPARE(cmdLin()->text(), QString("4"));
  QTest::mouseClick(Find<QRadioButton>("ImmKey"), Qt::LeftButton);
  QTest::keyClicks(immLin(), "9");
  QTest::mouseClick(Find<QPushButton>("ImmEnter"), Qt::LeftButton);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(Focused(), static_cast<QWidget*>(immLin()));
  // The newest value is first in the view, so front() is the 9 just run. The 4 typed earlier is
  // still waiting in the command line.
  QCOMPARE(stack().front(), QString("a +9 ;"));
}

void DesktopTest::spinArrowsGiveTheFocusBackButTypingKeepsIt() {
  EnterLine(form(), "5");
  auto* spin = Find<HistorySpin>("CmdHistory");
  // The position of the arrow depends on the widget style, so the style is asked for the rectangle
  // of the up button, and the click goes to its centre.
  QStyleOptionSpinBox option;
  option.initFrom(spin);
  option.subControls = QStyle::SC_All;
  QRect up = spin->style()->subControlRect(QStyle::CC_SpinBox, &option, QStyle::SC_SpinBoxUp, spin);
  QTest::mouseClick(spin, Qt::LeftButton, Qt::NoModifier, up.center());
  QCOMPARE(spin->value(), 1);
  QCOMPARE(cmdLin()->text(), QString("5"));
  QCOMPARE(Focused(), static_cast<QWidget*>(cmdLin()));
  // A click on the arrow handed the focus to the command line, so the spin edit must be focused
  // again for typing. A typed 1 leaves the focus there, so that more digits can follow.
  spin->setFocus();
  spin->selectAll();
  QTest::keyClicks(spin, "1");
  QCOMPARE(Focused(), static_cast<QWidget*>(spin));
}

// The unfinished text counts as the newest place in the walk: from draft, Up gives 2, then 1, and
// stays at 1; Down gives 2, then draft, and stays there. Walking only changes the text, so the
// stack keeps 2 above 1.
void DesktopTest::upAndDownWalkTheHistory() {
  EnterLine(form(), "1");
  EnterLine(form(), "2");
  QTest::keyClicks(cmdLin(), "draft");
  // Presses one key and returns the text it leaves. Each call moves one step from where the last
  // one stopped, so the comparisons below depend on their order.
  auto key = [this](Qt::Key k) {
    QTest::keyClick(cmdLin(), k);
    return cmdLin()->text();
  };
  QCOMPARE(key(Qt::Key_Up), QString("2"));
  QCOMPARE(cmdLin()->cursorPosition(), 1);
  QCOMPARE(key(Qt::Key_Up), QString("1"));
  QCOMPARE(key(Qt::Key_Up), QString("1"));  // no older line
  QCOMPARE(key(Qt::Key_Down), QString("2"));
  QCOMPARE(key(Qt::Key_Down), QString("draft"));
  QCOMPARE(key(Qt::Key_Down), QString("draft"));
  QCOMPARE(stack(), QStringList({"a +2 ;", "a +1 ;"}));  // nothing ran
}

// For each row: the text typed first, the clipboard text, the stack view afterwards, what is left
// in the command line and the newest history entry.
void DesktopTest::pasteOfSeveralLinesRunsAllButTheLast_data() {
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("pasted");
  QTest::addColumn<QStringList>("shown");
  QTest::addColumn<QString>("left");
  QTest::addColumn<QString>("newest");
  // Here 1 2 runs, then 3 add turns the 2 into 5, and mul stays in the line because no break
  // follows it.
  QTest::newRow("LF, last line left") << "" << "1 2\n3 add\nmul" << QStringList({"a +5 ;", "a +1 ;"})
                                      << "mul" << "3 add";
  // The text ends in a break, so 4 and 5 both run and nothing is left to edit.
  QTest::newRow("CR LF, ends in a break") << "" << "4\r\n5\r\n" << QStringList({"a +5 ;", "a +4 ;"})
                                          << "" << "5";
  // The first pasted line joins what was already typed: 1 and 0 make 10, which runs as one line.
  QTest::newRow("after typed text") << "1" << "0\n" << QStringList("a +10 ;") << "" << "10";
  // Without a break this is a plain paste. The stack view keeps the placeholder rows of a new
  // window, which shows that no line has run.
  QTest::newRow("no break: no line runs") << "" << "7 8" << QStringList({"x", "y", "z", "..."})
                                          << "7 8" << "";
}

void DesktopTest::pasteOfSeveralLinesRunsAllButTheLast() {
  QFETCH(QString, typed);
  QFETCH(QString, pasted);
  QFETCH(QStringList, shown);
  QFETCH(QString, left);
  QFETCH(QString, newest);
  QTest::keyClicks(cmdLin(), typed);
  QApplication::clipboard()->setText(pasted);
  QTest::keyClick(cmdLin(), Qt::Key_V, Qt::ControlModifier);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), shown);
  QCOMPARE(cmdLin()->text(), left);
  QCOMPARE(QString::fromStdString(form().logic().History().Entry(1)), newest);
  QCOMPARE(host().messages, QStringList());
}

// The loop bound of 100000000 keeps the first line busy while the paste arrives. Return is sent by
// keyClick because EnterLine would wait for the line to end.
void DesktopTest::pasteWhileALineRunsIsRefused() {
  QTest::keyClicks(cmdLin(), "0 (add) 1 100000000 for");
  QTest::keyClick(cmdLin(), Qt::Key_Return);
  QApplication::clipboard()->setText("(pasted)\n(pasted)\n");
  QTest::keyClick(cmdLin(), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(host().messages.size(), 1);
  QVERIFY(host().messages.front().startsWith("A line is running."));
  // Escape stops the long loop, so WaitIdle doesn't have to sit through it.
  QTest::keyClick(cmdLin(), Qt::Key_Escape);
  QVERIFY(WaitIdle(form()));
  // Gives the event loop a little more time, so that a paste that had been put off instead of
  // refused would run and show up in the check below.
  QTest::qWait(50);
  QVERIFY(!stack().contains("t pasted"));
}

void DesktopTest::characterOutsideLatin1IsRefusedByName_data() {
  QTest::addColumn<bool>("paste");
  QTest::newRow("typed") << false;
  QTest::newRow("pasted with a line break") << true;
}

// The line starts with U+2212, which looks like a minus but is not the ASCII hyphen. Typed or
// pasted, it must raise one message that names the character and offers a replacement, and nothing
// may run or be remembered.
void DesktopTest::characterOutsideLatin1IsRefusedByName() {
  QFETCH(bool, paste);
  const QString line = QString::fromUtf8("\u22125 3 add");
  if (paste) {
    QApplication::clipboard()->setText(line + "\n");
    QTest::keyClick(cmdLin(), Qt::Key_V, Qt::ControlModifier);
  } else {
    // The minus sign is sent as the text of an unknown key, since keyClicks is meant for
    // characters with a key of their own. The rest of the line is plain ASCII.
    QTest::sendKeyEvent(QTest::Click, cmdLin(), Qt::Key_unknown, line.left(1), Qt::NoModifier);
    QTest::keyClicks(cmdLin(), line.mid(1));
    QTest::keyClick(cmdLin(), Qt::Key_Return);
  }
  QVERIFY(WaitIdle(form()));
  QCOMPARE(host().messages.size(), 1);
  const QString& message = host().messages.front();
  QVERIFY2(message.contains("U+2212 (MINUS SIGN)") && message.contains("not run") &&
               message.contains("Type - in its place"),
           qPrintable(message));
  QCOMPARE(stack(), QStringList({"x", "y", "z", "..."}));  // nothing ran
  QCOMPARE(form().logic().History().Entry(1), std::string());
  // A typed line stays in the box, where it can be corrected, while a refused paste puts nothing
  // there.
  QCOMPARE(cmdLin()->text(), paste ? QString() : line);
}

// A dropped file runs as the line (path) SCR, which is remembered like a typed one. The script
// pushes 6 and 7 and multiplies them, so each drop adds one 42 to the stack.
void DesktopTest::droppedScriptRunsWithScr() {
  QString path = WriteScript("six.rpn", "6 7\r\nmul\r\n");
  Drop(&form(), path);
  QCOMPARE(stack(), QStringList("a +42 ;"));
  QVERIFY2(Console().contains(QFile::encodeName(path) + " found"), qPrintable(Console()));
  QVERIFY(Console().contains(" SCR done"));
  QCOMPARE(QString::fromStdString(form().logic().History().Entry(1)),
           "(" + path + ") SCR");
  // Dropped on the command line, it runs too (the box takes no file).
  Drop(cmdLin(), path);
  QCOMPARE(stack(), QStringList({"a +42 ;", "a +42 ;"}));
  // The command line stays empty, so the drop did not also insert the path as text.
  QCOMPARE(cmdLin()->text(), QString());
}

// Put between parentheses, this name would close the text at its first ) and leave 1 2 add to run
// as commands. Its parentheses match in number, so counting them would not reveal the trouble;
// their order does.
void DesktopTest::scriptNameThatWouldEndTheTextIsRefused() {
  QString path = WriteScript("a) 1 2 add (b.rpn", "9\r\n");
  Drop(&form(), path);
  QCOMPARE(host().messages.size(), 1);
  QVERIFY2(host().messages.front().contains("parenthesis"), qPrintable(host().messages.front()));
  QCOMPARE(stack(), QStringList({"x", "y", "z", "..."}));
  QCOMPARE(form().logic().History().Entry(1), std::string());
}

void DesktopTest::ctrlOChoosesAScriptToRun() {
  // The host returns this path in place of a file dialog. An empty path stands for a cancelled
  // dialog, which must leave the stack at the single 5.
  host().script = WriteScript("five.rpn", "5\r\n");
  QTest::keyClick(cmdLin(), Qt::Key_O, Qt::ControlModifier);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), QStringList("a +5 ;"));
  host().script.clear();  // the dialog cancelled: nothing
  QTest::keyClick(cmdLin(), Qt::Key_O, Qt::ControlModifier);
  QVERIFY(WaitIdle(form()));
  QCOMPARE(stack(), QStringList("a +5 ;"));
}

void DesktopTest::windowHasItsOwnIcon() {
  QIcon icon = form().windowIcon();
  QVERIFY(!icon.isNull());
  QVERIFY(icon.availableSizes().contains(QSize(32, 32)));
  QImage image = icon.pixmap(QSize(32, 32)).toImage();
  // An opaque pixel near the bottom centre shows that the image has content, which isNull and the
  // list of sizes do not prove.
  QVERIFY(image.pixelColor(16, 28).alpha() == 255);  // drawn, not empty
}

// The main made here creates the QApplication before the test object, which needs it for the
// watchdog's timer and the windows.
QTEST_MAIN(DesktopTest)
#include "desktop_qtest.moc"
