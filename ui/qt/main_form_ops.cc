// The widget operations of the window logic, carried out on the window's Qt
// controls. Texts are 8-bit (Latin-1) on the logic's side.
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>

#include "ui/logic/input_checks.h"
#include "ui/logic/texts.h"
#include "ui/qt/controls.h"
#include "ui/qt/line_view.h"
#include "ui/qt/main_form.h"

namespace quelbrim::ui {
namespace {

QString ToQt(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

std::string FromQt(const QString& text) { return text.toLatin1().toStdString(); }

// Boxes break lines at LF; the machine's texts break them at CR LF.
QString BoxText(std::string_view text) {
  return ToQt(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

}  // namespace

void MainForm::SetCaption(std::string_view text) { setWindowTitle(ToQt(text)); }

void MainForm::SetSize(int width, int height) {
  resize(width, height);
  if (isVisible()) FitSize();
}

void MainForm::DrawText(int x, int y, std::string_view text, Ink ink) {
  if (painter_ == nullptr) return;
  painter_->setPen(ink == Ink::Black ? QColor(0, 0, 0) : QColor(192, 192, 192));
  painter_->drawText(x, y + painter_->fontMetrics().ascent(), ToQt(text));
}

void MainForm::RepaintPalette() { update(PaletteBand()); }

std::string MainForm::EditText(Edit edit) { return FromQt(EditWidget(edit)->text()); }

void MainForm::SetEditText(Edit edit, std::string_view text) {
  EditWidget(edit)->setText(ToQt(text));
}

void MainForm::SetEditEnabled(Edit edit, bool enabled) {
  EditWidget(edit)->setEnabled(enabled);
}

void MainForm::FocusEdit(Edit edit) { EditWidget(edit)->setFocus(Qt::OtherFocusReason); }

void MainForm::SetEditCaret(Edit edit, int position) {
  EditWidget(edit)->setCursorPosition(position);
}

char32_t MainForm::ForeignCharacter(Edit edit) {
  return FirstForeignCharacter(EditWidget(edit)->text());
}

int MainForm::MemoLineCount(Memo memo) { return View(memo)->LineCount(); }

std::string MainForm::MemoLine(Memo memo, int index) {
  LineView* view = View(memo);
  if (index < 0 || index >= view->LineCount()) return {};
  return view->Line(index);
}

void MainForm::SetMemoLine(Memo memo, int index, std::string text) {
  View(memo)->SetLine(index, std::move(text));
}

void MainForm::AddMemoLine(Memo memo, std::string text) {
  View(memo)->AddLine(std::move(text));
}

void MainForm::SetMemoLine(Memo memo, int index, LineSourcePtr line) {
  View(memo)->SetLine(index, std::move(line));
}

void MainForm::AddMemoLine(Memo memo, LineSourcePtr line) { View(memo)->AddLine(std::move(line)); }

void MainForm::DeleteMemoLine(Memo memo, int index) { View(memo)->DeleteLine(index); }

void MainForm::ClearMemo(Memo memo) { View(memo)->Clear(); }

void MainForm::ScrollMemoUp(Memo memo, int lines) { View(memo)->ScrollUp(lines); }

void MainForm::ScrollMemoHome(Memo memo) { View(memo)->ScrollHome(); }

void MainForm::ScrollMemoToEnd(Memo memo) { View(memo)->ScrollToEnd(); }

// Labels size themselves to their caption.
void MainForm::SetLabel(Label label, std::string_view caption) {
  QLabel* widget = LabelWidget(label);
  QString text = ToQt(caption);
  if (widget->text() == text) return;
  widget->setText(text);
  QFontMetrics metrics(widget->font());
  widget->resize(metrics.horizontalAdvance(text), metrics.height());
}

int MainForm::SpinValue() { return cmd_history_->ShownValue(); }

// A change of the value raises the change event again (through the spin
// box's textChanged); when only the shown text was no number, setting the
// value the box already had rewrites the text without an event.
void MainForm::SetSpinValue(int value) { cmd_history_->setValue(value); }

bool MainForm::ImmKeySelected() { return imm_key_->isChecked(); }

void MainForm::ShowMessage(std::string_view text) { host_->Message(this, BoxText(text)); }

void MainForm::ShowError(std::string_view text) { host_->Error(this, BoxText(text)); }

// A text with a character outside Latin-1 is refused with a message naming
// it, and the box asks again.
bool MainForm::AskLine(std::string_view prompt, std::string& line) {
  for (;;) {
    QString text;
    if (!host_->AskLine(this, ToQt(prompt), text)) return false;
    char32_t foreign = FirstForeignCharacter(text);
    if (foreign == 0) {
      line = FromQt(text);
      return true;
    }
    ShowMessage(ForeignCharacterText(foreign));
  }
}

// The Enter buttons become Stop, and the time the line has run shows beside
// them, once it has run a tenth of a second (a quick line changes nothing).
void MainForm::SetRunning(bool running) {
  if (running) {
    run_clock_.start();
    run_timer_.start();
    return;
  }
  run_timer_.stop();
  run_lbl_->clear();
  SetRunningLook(false);
}

void MainForm::SetRunningLook(bool running) {
  if (running == (cmd_enter_->text() == ToQt(kStopCaption))) return;
  cmd_enter_->setText(running ? ToQt(kStopCaption) : QStringLiteral("Enter"));
  cmd_enter_->setToolTip(running ? ToQt(kStopHint) : QStringLiteral("Execute Command Line"));
  imm_enter_->setText(running ? ToQt(kStopCaption) : QStringLiteral("Enter"));
  imm_enter_->setToolTip(running ? ToQt(kStopHint) : QStringLiteral("Execute"));
  setCursor(running ? Qt::BusyCursor : Qt::ArrowCursor);
}

void MainForm::Quit() {
  close();
  host_->Quit();
}

}  // namespace quelbrim::ui
