// quelbrim_screenshot FILE.png: renders the window offscreen after a few
// lines have run, with its caption drawn above it, and writes the picture.
// `make screenshot` uses it for docs/screenshot.png.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTest>

#include <cstdio>

#include "ui/logic/window_logic.h"
#include "ui/qt/controls.h"
#include "ui/qt/main_form.h"

namespace {

// The boxes a line may raise are not shown: the picture is the window.
class SilentHost : public quelbrim::ui::FormHost {
 public:
  void Message(QWidget*, const QString&) override {}
  void Error(QWidget*, const QString&) override {}
  void Quit() override {}
};

void Enter(quelbrim::ui::MainForm& form, const char* line) {
  QLineEdit* edit = form.EditWidget(quelbrim::ui::Edit::CmdLin);
  edit->setFocus();
  QTest::keyClicks(edit, line);
  QTest::keyClick(edit, Qt::Key_Return);
  while (form.logic().Busy()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

QImage WithCaption(const QImage& window, const QString& caption, const QFont& font) {
  constexpr int kBar = 22;
  QImage framed(window.width(), window.height() + kBar, QImage::Format_RGB32);
  framed.fill(QColor(60, 64, 72));
  QPainter painter(&framed);
  QFont bar_font = font;
  bar_font.setPixelSize(12);
  painter.setFont(bar_font);
  painter.setPen(Qt::white);
  painter.drawText(QRect(8, 0, window.width() - 16, kBar), Qt::AlignVCenter, caption);
  painter.drawImage(0, kBar, window);
  return framed;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s FILE.png\n", argv[0]);
    return 2;
  }
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  SilentHost host;
  quelbrim::ui::MainForm form(&host);
  form.show();
  form.activateWindow();
  QCoreApplication::processEvents();
  form.resize(800, 600);
  for (const char* line : {"2 200 pow", "(Hello, world) 12345 -7",
                           "/q1 355 def 113 /q2 fed", "(x) 1 0 div", "1234567 dup mul"}) {
    Enter(form, line);
  }
  QTest::keyClicks(form.EditWidget(quelbrim::ui::Edit::CmdLin), "3 4 add");
  // Hover over the sbs cell so that the help labels show.
  QTest::mouseMove(&form, QPoint(9 * 39 + 10, 2 * 15 + 450));
  QCoreApplication::processEvents();
  QImage shot = WithCaption(form.grab().toImage(), form.windowTitle(), form.font());
  if (!shot.save(QString::fromLocal8Bit(argv[1]))) {
    std::fprintf(stderr, "cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
