// quelbrim-gui: the calculator's window. The quelbrim front end starts it
// when a display is available; it can also be started on its own.
#include <QApplication>

#include "engine/process_allocator.h"
#include "ui/qt/main_form.h"

int main(int argc, char** argv) {
  quelbrim::SetUpProcessAllocator();
  QApplication app(argc, argv);
  QApplication::setApplicationName("quelbrim");
  QApplication::setApplicationVersion(QB_VERSION);
  QGuiApplication::setDesktopFileName("quelbrim");
  quelbrim::ui::MainForm form;
  form.show();
  return QApplication::exec();
}
