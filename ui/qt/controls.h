// Small control classes of the window: an edit box that does not select its
// text when it gets the focus, hands a paste with line breaks to the window
// whole (a line edit would flatten it), reports Up and Down and leaves
// dropped files to the window; and the history spin edit, which reports
// every change of its text (a text that is not a number included) and the
// clicks on its arrows.
#pragma once

#include <QFont>
#include <QLineEdit>
#include <QSpinBox>

namespace quelbrim::ui {

class EditBox : public QLineEdit {
  Q_OBJECT

 public:
  using QLineEdit::QLineEdit;
  // Pastes `text` at the caret (over the selection), as Ctrl+V does.
  void PasteText(const QString& text);

 signals:
  // A paste with line breaks: the box's text as the paste would leave it,
  // split at its line breaks.
  void LinesPasted(const QStringList& pieces);
  // Up (older true) or Down.
  void HistoryKey(bool older);

 protected:
  void focusInEvent(QFocusEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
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
  // An arrow was clicked with the mouse.
  void Picked();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// The first character of `text` that is not Latin-1 (a code point above
// 255), or 0.
char32_t FirstForeignCharacter(const QString& text);

// "Lucida Console" where installed, else the system's fixed-pitch font, at
// a character height of 11 pixels, regular style.
QFont WindowFont();

}  // namespace quelbrim::ui
