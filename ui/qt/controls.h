// Small control classes of the window: an edit box that does not select its
// text when it gets the focus, and the history spin edit, which reports
// every change of its text (a text that is not a number included).
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QSpinBox>

namespace quelbrim::ui {

class EditBox : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;

 protected:
  void focusInEvent(QFocusEvent* event) override;
};

class HistorySpin : public QSpinBox {
  Q_OBJECT

 public:
  explicit HistorySpin(QWidget* parent = nullptr);
  // The value as the text shows it; a text that is not a number reads as
  // the lowest value of the range.
  int ShownValue() const;
  QLineEdit* Editor() const { return lineEdit(); }

 signals:
  void Changed();
};

// "Lucida Console" where installed, else the system's fixed-pitch font, at
// a character height of 11 pixels, regular style.
QFont WindowFont();

}  // namespace quelbrim::ui
