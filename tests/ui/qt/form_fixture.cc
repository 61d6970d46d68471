/*
 * Drives a MainForm with synthetic key and mouse events and reads back what it shows, as lists of
 * lines or as ink in a grabbed image. StartForm builds a shown window with a CountingHost, which
 * records messages and answers questions from prepared values; EndForm fails the test if the
 * watchdog had to close a dialog. EnterLine and ClickCell send their events and then wait, because
 * a line may outlast the event that started it. For real dialogs, BoxCloser and InputBoxAnswerer
 * filter the application's events and queue an answer when a box is shown.
 */
#include "tests/ui/qt/form_fixture.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThread>

#include "ui/logic/palette.h"
#include "ui/logic/window_logic.h"
#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"

namespace quelbrim::ui::testing {

namespace {

bool OnWindowThread() { return QThread::currentThread() == qApp->thread(); }

}  // namespace

void CountingHost::Message(QWidget* parent, const QString& text) {
  // The flag is sticky: once a call has come from another thread, later calls on the window's
  // thread do not reset it.
  off_window_thread = off_window_thread || !OnWindowThread();
  messages << text;
  auto* form = qobject_cast<MainForm*>(parent);
  // A parent that is not a MainForm still adds an empty list, so console_at_message and messages
  // keep matching indexes.
  console_at_message.push_back(form != nullptr ? Lines(form->View(Memo::Console))
                                               : QStringList());
}

void CountingHost::Error(QWidget*, const QString& text) {
  off_window_thread = off_window_thread || !OnWindowThread();
  errors << text;
}

// The prompt is recorded even when no answer is left. In that case the result is false, for a
// cancelled box, and line is not touched.
bool CountingHost::AskLine(QWidget*, const QString& prompt, QString& line) {
  off_window_thread = off_window_thread || !OnWindowThread();
  key_prompts << prompt;
  if (key_answers.isEmpty()) return false;
  line = key_answers.takeFirst();
  return true;
}

ModalWatchdog::ModalWatchdog() {
  timer_.setInterval(500);  // later than the closers of the tests that want a box
  // A modal dialog runs its own event loop, in which this timer still fires, so a blocked test
  // gets free again. Message boxes are recorded by their text, other dialogs by their object name.
  connect(&timer_, &QTimer::timeout, this, [this] {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal == nullptr) return;
    auto* box = qobject_cast<QMessageBox*>(modal);
    closed << (box != nullptr ? box->text() : modal->objectName());
    if (box != nullptr) {
      box->accept();
    } else {
      modal->close();
    }
  });
  timer_.start();
}

BoxCloser::BoxCloser() { qApp->installEventFilter(this); }

BoxCloser::~BoxCloser() { qApp->removeEventFilter(this); }

bool BoxCloser::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QMessageBox*>(watched);
  if (box != nullptr && event->type() == QEvent::Show) {
    texts << box->text();
    icons.push_back(box->icon());
    // The click is queued because the box is only just being shown; it is delivered once the event
    // loop runs again. With box as the context, Qt drops the call if the box is destroyed first.
    QMetaObject::invokeMethod(
        box, [box] { QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton); },
        Qt::QueuedConnection);
  }
  return false;
}

InputBoxAnswerer::InputBoxAnswerer(QStringList given) : answers(std::move(given)) {
  qApp->installEventFilter(this);
}

InputBoxAnswerer::~InputBoxAnswerer() { qApp->removeEventFilter(this); }

bool InputBoxAnswerer::eventFilter(QObject* watched, QEvent* event) {
  auto* box = qobject_cast<QInputDialog*>(watched);
  if (box != nullptr && event->type() == QEvent::Show) {
    prompts << box->labelText();
    QString answer = answers.isEmpty() ? QString() : answers.takeFirst();
    // A null string means cancel, whether the answers ran out or the test supplied one. An empty
    // string that is not null is accepted as an empty answer.
    bool cancel = answer.isNull();
    QMetaObject::invokeMethod(
        box,
        [box, answer, cancel] {
          if (cancel) {
            box->reject();
          } else {
            box->setTextValue(answer);
            box->accept();
          }
        },
        Qt::QueuedConnection);
  }
  return false;
}

bool ShowAndActivate(QWidget& window) {
  window.show();
  if (!QTest::qWaitForWindowExposed(&window)) return false;
  window.activateWindow();
  return QTest::qWaitForWindowActive(&window);
}

// The form keeps a pointer to host, which is declared before it in the struct, so the host is
// built first and destroyed last.
ShownForm::ShownForm() : form(std::make_unique<MainForm>(&host)) {
  ShowAndActivate(*form);
}

ShownForm::~ShownForm() = default;

void EnterLine(MainForm& form, const QString& line) {
  QLineEdit* edit = form.EditWidget(Edit::CmdLin);
  QTest::keyClicks(edit, line);
  QTest::keyClick(edit, Qt::Key_Return);
  WaitIdle(form);
}

bool WaitIdle(MainForm& form, int timeout_ms) {
  return QTest::qWaitFor([&form] { return !form.logic().Busy(); }, timeout_ms);
}

QPoint CellPoint(int column, int row) {
  return {Palette::TextX(column) + 10, Palette::TextY(row) + 6};
}

void ClickCell(MainForm& form, int column, int row) {
  QTest::mouseMove(&form, CellPoint(column, row));
  QTest::mouseClick(&form, Qt::LeftButton, Qt::NoModifier, CellPoint(column, row));
  WaitIdle(form);
}

QImage Painted(MainForm& form) { return form.grab().toImage(); }

// Takes the darkest grey in a strip 35 pixels wide, since one dark stroke is enough to prove ink
// on a pale ground. Below 100 is Black, 100 to 224 is Silver and 225 or more is None, so a darkest
// value of 192 reads as Silver.
CellInk InkAt(const QImage& image, int column, int row) {
  int darkest = 255;
  for (int y = Palette::TextY(row); y < Palette::TextY(row) + Palette::kCellHeight - 2; ++y) {
    for (int x = Palette::TextX(column); x < Palette::TextX(column) + 35; ++x) {
      darkest = std::min(darkest, qGray(image.pixel(x, y)));
    }
  }
  if (darkest < 100) return CellInk::Black;
  if (darkest < 225) return CellInk::Silver;
  return CellInk::None;
}

QStringList Lines(LineView* view) {
  QStringList lines;
  for (int i = 0; i < view->LineCount(); ++i) lines << Text(view->Line(i));
  return lines;
}

QString Text(std::string_view s) {
  // The length is passed along because a string_view need not end in a null. Latin-1 maps each
  // byte to one character.
  return QString::fromLatin1(s.data(), static_cast<qsizetype>(s.size()));
}

void FormTestBase::StartForm() {
  // The watchdog outlives the single test, so its record is cleared to keep one test's dialog from
  // failing the next.
  watchdog_.closed.clear();
  shown_ = std::make_unique<ShownForm>();
}

void FormTestBase::EndForm() {
  QVERIFY2(watchdog_.closed.isEmpty(), qPrintable(watchdog_.closed.join("; ")));
  shown_.reset();
}

QStringList FormTestBase::stack() { return Lines(form().View(Memo::Stack)); }

}  // namespace quelbrim::ui::testing
