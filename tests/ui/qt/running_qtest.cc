// A line that runs long: the window stays alive (timers fire, it repaints),
// shows that the line runs, and Esc, the Stop button and closing the window
// end it; what is typed meanwhile is kept and not run. The "See Console"
// notice and KEY's input box, asked for by the line's thread, are shown on
// the window's thread.
#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/qt/form_fixture.h"
#include "ui/logic/window_logic.h"
#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"

using namespace quelbrim::ui;
using namespace quelbrim::ui::testing;

namespace {

// Runs for many seconds unless stopped.
const QString kLongLine = "0 (add) 1 100000000 for";

}  // namespace

class RunningTest : public FormTestBase {
  Q_OBJECT

 private slots:
  void init() {
    watchdog_.closed.clear();
    shown_ = std::make_unique<ShownForm>();
  }
  void cleanup() {
    QVERIFY(!host().off_window_thread);
    EndForm();
  }

  void timersFireAndTheWindowShowsTheRunningLine();
  void stopEndsTheLineAsAnInterrupt_data();
  void stopEndsTheLineAsAnInterrupt();
  void inputTypedMeanwhileStaysAndIsNotRun();
  void viewsKeepWhatTheyShowedWhileALineRuns();
  void closingWhileALineRunsStopsItFirst();
  void noticeOfAFailingLineShowsOnTheWindowsThread();
  void keyAsksForItsLineWithAnInputBox();
  void keyRefusesACharacterOutsideLatin1AndAsksAgain();
  void cancelledKeyBoxAbandonsTheLine();

 private:
  QPushButton* enter() { return form().findChild<QPushButton*>("CmdEnter"); }
  void StartLongLine(const QString& before = QString()) {
    QTest::keyClicks(cmdLin(), before + kLongLine);
    QTest::keyClick(cmdLin(), Qt::Key_Return);
    QVERIFY(form().logic().Busy());
  }
  QString LastConsoleLines() { return Lines(form().View(Memo::Console)).join("\n"); }

};

void RunningTest::timersFireAndTheWindowShowsTheRunningLine() {
  StartLongLine("(started) wrt wln ");
  int ticks = 0;
  QTimer timer;
  timer.setInterval(10);
  connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
  timer.start();
  QTest::qWait(400);
  QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
  QVERIFY(form().logic().Busy());
  QCOMPARE(enter()->text(), QString("Stop"));
  QCOMPARE(form().findChild<QPushButton*>("ImmEnter")->text(), QString("Stop"));
  QVERIFY2(form().RunLabel()->text().startsWith("running "), qPrintable(form().RunLabel()->text()));
  QVERIFY2(Lines(form().View(Memo::Console)).contains("started"), qPrintable(LastConsoleLines()));
  // The window paints meanwhile, the palette included.
  QImage image = Painted(form());
  QCOMPARE(InkAt(image, 0, 0), CellInk::Black);
  QTest::keyClick(cmdLin(), Qt::Key_Escape);
  QVERIFY(WaitIdle(form(), 2000));
  QCOMPARE(enter()->text(), QString("Enter"));
  QCOMPARE(form().RunLabel()->text(), QString());
}

void RunningTest::stopEndsTheLineAsAnInterrupt_data() {
  QTest::addColumn<bool>("button");
  QTest::newRow("Esc") << false;
  QTest::newRow("Stop button") << true;
}

void RunningTest::stopEndsTheLineAsAnInterrupt() {
  QFETCH(bool, button);
  StartLongLine();
  QTest::qWait(150);
  QElapsedTimer clock;
  clock.start();
  if (button) {
    QTest::mouseClick(enter(), Qt::LeftButton);
  } else {
    QTest::keyClick(cmdLin(), Qt::Key_Escape);
  }
  // The line must end; how fast it ends is measured by bench/window_bench
  // (BM_StopTakes), not asserted here.
  QVERIFY(WaitIdle(form(), 2000));
  qInfo("stopped %lld ms after the key", static_cast<long long>(clock.elapsed()));
  // As any failing line: the trail, the notice, the views refreshed.
  QVERIFY2(LastConsoleLines().contains(" Break: interrupted,"), qPrintable(LastConsoleLines()));
  QCOMPARE(host().messages, QStringList("See Console"));
  QVERIFY(!stack().isEmpty() && stack().front().startsWith("a +"));
  QCOMPARE(form().logic().History().Entry(1), kLongLine.toStdString());
  QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(cmdLin()));
}

void RunningTest::inputTypedMeanwhileStaysAndIsNotRun() {
  StartLongLine();
  QCOMPARE(cmdLin()->text(), QString());  // the running line left the box
  QTest::keyClicks(cmdLin(), "(typed)");
  QTest::keyClick(cmdLin(), Qt::Key_Return);  // an impatient Enter
  QTest::qWait(50);
  QVERIFY(form().logic().Busy());
  QTest::keyClick(cmdLin(), Qt::Key_Escape);
  QVERIFY(WaitIdle(form(), 2000));
  QTest::qWait(50);  // anything replayed would run now
  QCOMPARE(cmdLin()->text(), QString("(typed)"));
  QVERIFY(!stack().contains("t typed"));
  QCOMPARE(form().logic().History().Entry(1), kLongLine.toStdString());
}

// The line frees the long number the stack view shows; the view, painted
// and scrolled meanwhile, draws what it kept and reads no record.
void RunningTest::viewsKeepWhatTheyShowedWhileALineRuns() {
  EnterLine(form(), "1 5000 shl");
  LineView* view = form().View(Memo::Stack);
  view->viewport()->repaint();
  const QString shown = stack().front().left(20);
  QVERIFY(shown.startsWith("a +100,000,"));
  QTest::keyClicks(cmdLin(), "pop " + kLongLine);
  QTest::keyClick(cmdLin(), Qt::Key_Return);
  QTest::qWait(50);
  view->horizontalScrollBar()->setValue(view->horizontalScrollBar()->maximum());
  view->viewport()->repaint();
  view->horizontalScrollBar()->setValue(0);
  view->viewport()->repaint();
  QCOMPARE(stack().front().left(20), shown);
  QApplication::clipboard()->setText("before");
  view->SelectAll();
  view->CopySelection();  // the number cannot be read now: nothing is copied
  QCOMPARE(QApplication::clipboard()->text(), QString("before"));
  QVERIFY(form().logic().Busy());
  QTest::keyClick(cmdLin(), Qt::Key_Escape);
  QVERIFY(WaitIdle(form(), 2000));
  QVERIFY(!stack().front().startsWith("a +100,000,"));
}

void RunningTest::closingWhileALineRunsStopsItFirst() {
  StartLongLine();
  QTest::qWait(50);
  QElapsedTimer clock;
  clock.start();
  QVERIFY(form().close());
  QVERIFY(!form().logic().Busy());
  qInfo("closed %lld ms after the request", static_cast<long long>(clock.elapsed()));
  QVERIFY(!form().isVisible());
  QTest::qWait(50);
  QCOMPARE(host().messages, QStringList());  // no notice once closing
  QCOMPARE(host().errors, QStringList());
}

void RunningTest::noticeOfAFailingLineShowsOnTheWindowsThread() {
  EnterLine(form(), "1 0 div 7");
  QCOMPARE(host().messages, QStringList("See Console"));
  // The memo showed the trail while the notice was open.
  QVERIFY(host().console_at_message.front().join("\n").contains(" Divide: by 0,"));
  QCOMPARE(stack(), QStringList({"a 0 ;", "a +1 ;"}));
}

void RunningTest::keyAsksForItsLineWithAnInputBox() {
  host().key_answers = QStringList({"20 1 add", "2"});
  EnterLine(form(), "KEY KEY mul");
  QCOMPARE(host().key_prompts, QStringList({" ? ", " ? "}));
  QCOMPARE(stack(), QStringList("a +42 ;"));
  QCOMPARE(host().errors, QStringList());
}

void RunningTest::keyRefusesACharacterOutsideLatin1AndAsksAgain() {
  host().key_answers = QStringList({QString::fromUtf8("\u22125"), "-5"});
  EnterLine(form(), "KEY");
  QCOMPARE(host().key_prompts.size(), 2);
  QCOMPARE(host().messages.size(), 1);
  QVERIFY2(host().messages.front().contains("U+2212 (MINUS SIGN)"), qPrintable(host().messages.front()));
  QCOMPARE(stack(), QStringList("a -5 ;"));
}

void RunningTest::cancelledKeyBoxAbandonsTheLine() {
  EnterLine(form(), "7 KEY 8");
  QCOMPARE(host().key_prompts, QStringList(" ? "));
  QCOMPARE(host().errors, QStringList("KEY: no line was given"));
  QCOMPARE(cmdLin()->text(), QString("7 KEY 8"));  // kept, as after any abandoned line
  QVERIFY(!form().logic().Busy());
}

QTEST_MAIN(RunningTest)
#include "running_qtest.moc"
