// What the window hands to the desktop rather than draws itself: its modal
// message boxes, its error box, KEY's input box, the file dialog and the
// end of the program. Tests put a host
// in place that counts the boxes instead of opening them.
#pragma once

#include <QString>

class QWidget;

namespace quelbrim::ui {

class FormHost {
 public:
  virtual ~FormHost() = default;
  // A modal box with the text and an OK button ("See Console", the help).
  virtual void Message(QWidget* parent, const QString& text) = 0;
  // The standard error box for a run-time error that abandoned a line.
  virtual void Error(QWidget* parent, const QString& text) = 0;
  // KEY: a modal box asking for one line beside the prompt; false when
  // cancelled (as a host that asks nobody does).
  virtual bool AskLine(QWidget* parent, const QString& prompt, QString& line) {
    (void)parent, (void)prompt, (void)line;
    return false;
  }
  // Ctrl+O: the script file to run, or an empty text when none was chosen.
  virtual QString ChooseScript(QWidget* parent) {
    (void)parent;
    return {};
  }
  // hlt: ends the program.
  virtual void Quit() = 0;
};

// The boxes as QMessageBox shows them, and the end of the event loop.
class QtFormHost : public FormHost {
 public:
  static constexpr const char* kTitle = "Quelbrim";
  void Message(QWidget* parent, const QString& text) override;
  void Error(QWidget* parent, const QString& text) override;
  bool AskLine(QWidget* parent, const QString& prompt, QString& line) override;
  QString ChooseScript(QWidget* parent) override;
  void Quit() override;
};

}  // namespace quelbrim::ui
