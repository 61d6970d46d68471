/*
 * Opens real desktop dialogs for the window. The message, error and input boxes live on the stack
 * and run their own event loop in exec(), so the caller waits until they close, while Quit only
 * asks the application's event loop to end and returns.
 */
#include "ui/qt/form_host.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace quelbrim::ui {

void QtFormHost::Message(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, kTitle, text, QMessageBox::Ok, parent);
  box.setObjectName("MessageBox");
  // Keeps a text holding < or & from being read as markup.
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

void QtFormHost::Error(QWidget* parent, const QString& text) {
  QMessageBox box(QMessageBox::Critical, kTitle, text, QMessageBox::Ok, parent);
  box.setObjectName("ErrorBox");
  box.setTextFormat(Qt::PlainText);
  box.exec();
}

bool QtFormHost::AskLine(QWidget* parent, const QString& prompt, QString& line) {
  QInputDialog box(parent);
  box.setObjectName("KeyBox");
  box.setWindowTitle(kTitle);
  box.setLabelText(prompt);
  box.setTextValue(QString());
  // On cancel `line` keeps what the caller had in it.
  if (box.exec() != QDialog::Accepted) return false;
  line = box.textValue();
  return true;
}

QString QtFormHost::ChooseScript(QWidget* parent) {
  return QFileDialog::getOpenFileName(parent, QStringLiteral("Run a script (SCR)"), QString(),
                                      QStringLiteral("RPN scripts (*.rpn *.txt);;All files (*)"));
}

void QtFormHost::Quit() { QCoreApplication::exit(0); }

}  // namespace quelbrim::ui
