// On a screen of 800 x 600 the window, designed at
// 800 x 693 and activated at 800 x 600, is placed fully on the screen: the
// command line and its buttons are in view.
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include "tests/ui/qt/form_fixture.h"

using namespace quelbrim::ui;
using namespace quelbrim::ui::testing;

class SmallScreenTest : public QObject {
  Q_OBJECT

 private slots:
  void windowStaysOnTheScreen();
};

void SmallScreenTest::windowStaysOnTheScreen() {
  ShownForm shown;
  MainForm& form = *shown.form;
  QTest::qWait(20);
  const QRect area = form.screen()->availableGeometry();
  QVERIFY2(area.height() <= 600, "the test wants a small screen");
  QVERIFY2(area.contains(form.frameGeometry()),
           qPrintable(QString("frame %1,%2 %3x%4").arg(form.frameGeometry().x())
                          .arg(form.frameGeometry().y()).arg(form.frameGeometry().width())
                          .arg(form.frameGeometry().height())));
  for (const char* name : {"CmdLin", "CmdEnter", "CmdLast", "CmdClear"}) {
    auto* w = form.findChild<QWidget*>(name);
    QRect global(w->mapToGlobal(QPoint(0, 0)), w->size());
    QVERIFY2(area.contains(global), name);
  }
  // Where the screen allows it, the size is kept.
  QVERIFY(form.width() >= 790);
  QVERIFY(form.height() >= 580);
}

QTEST_MAIN(SmallScreenTest)
#include "small_screen_qtest.moc"
