// Helpers for the window's QtTest cases on the offscreen platform: a host
// that counts boxes instead of opening them, a watchdog that closes (and
// records) any modal dialog that would block a test, and ways to type,
// click and read the painted palette back from pixels.
#pragma once

#include <QImage>
#include <QLineEdit>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

#include "ui/qt/controls.h"
#include "ui/qt/form_host.h"
#include "ui/qt/main_form.h"

namespace quelbrim::ui::testing {

class CountingHost : public FormHost {
 public:
  void Message(QWidget* parent, const QString& text) override;
  void Error(QWidget*, const QString& text) override;
  // KEY's box answers with the next of `key_answers`, or is cancelled when
  // none is left.
  bool AskLine(QWidget* parent, const QString& prompt, QString& line) override;
  QString ChooseScript(QWidget*) override { return script; }
  void Quit() override { ++quits; }

  QStringList messages, errors;
  QStringList key_answers, key_prompts;
  QString script;  // what the file dialog chooses
  // Whether any box was asked for on a thread other than the window's.
  bool off_window_thread = false;
  // The Console memo's lines when each message was shown.
  std::vector<QStringList> console_at_message;
  int quits = 0;
};

// Closes every modal dialog that opens while it lives, recording its text.
class ModalWatchdog : public QObject {
  Q_OBJECT

 public:
  ModalWatchdog();
  QStringList closed;

 private:
  QTimer timer_;
};

// Answers every QMessageBox that opens while it lives by clicking its OK
// button as soon as the box is on screen, recording the text and icon.
class BoxCloser : public QObject {
  Q_OBJECT

 public:
  BoxCloser();
  ~BoxCloser() override;
  QStringList texts;
  std::vector<int> icons;  // QMessageBox::Icon values

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// Answers every QInputDialog (KEY's box) that opens while it lives: with
// the next of `answers`, or by cancelling when none is left; records the
// prompts.
class InputBoxAnswerer : public QObject {
  Q_OBJECT

 public:
  explicit InputBoxAnswerer(QStringList answers = {});
  ~InputBoxAnswerer() override;
  QStringList answers, prompts;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
};

// A shown, active window with a counting host.
struct ShownForm {
  ShownForm();
  ~ShownForm();
  CountingHost host;
  std::unique_ptr<MainForm> form;
};

// The base of the window's QtTest classes: their init and cleanup slots call
// StartForm and EndForm, which give every test a fresh shown window and fail
// it when a modal dialog opened that the test did not expect.
class FormTestBase : public QObject {
 protected:
  void StartForm();
  void EndForm();

  MainForm& form() { return *shown_->form; }
  CountingHost& host() { return shown_->host; }
  QLineEdit* cmdLin() { return form().EditWidget(Edit::CmdLin); }
  QLineEdit* immLin() { return form().EditWidget(Edit::ImmLin); }
  QStringList stack();
  template <typename W>
  W* Find(const char* name) {
    return form().findChild<W*>(name);
  }

  ModalWatchdog watchdog_;
  std::unique_ptr<ShownForm> shown_;
};

// Shows and activates the window; false when the platform would not.
bool ShowAndActivate(QWidget& window);

// Types the text into the edit box with real key events, then Return, and
// waits until the line has ended.
void EnterLine(MainForm& form, const QString& line);
// Runs the event loop until no line runs; false after `timeout_ms`.
bool WaitIdle(MainForm& form, int timeout_ms = 20000);
// The pixel positions of a palette cell: inside its text, and its centre.
QPoint CellPoint(int column, int row);
// Moves the mouse onto the cell and clicks it with real mouse events, and
// waits for any line it runs.
void ClickCell(MainForm& form, int column, int row);

enum class CellInk { None, Black, Silver };
// The ink of a palette cell as painted, read from the window's pixels.
CellInk InkAt(const QImage& image, int column, int row);
QImage Painted(MainForm& form);

QStringList Lines(LineView* view);
QString Text(std::string_view s);

}  // namespace quelbrim::ui::testing
