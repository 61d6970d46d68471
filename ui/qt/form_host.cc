#include "ui/qt/form_host.h"

#include <QCoreApplication>
#include <QMessageBox>

namespace quelbrim::ui {

void QtFormHost::Message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, parent);
  box.setObjectName("MessageBox");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtFormHost::Error(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, parent);
  box.setObjectName("ErrorBox");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtFormHost::Quit() { QCoreApplication::exit(0); }

}  // namespace quelbrim::ui
