#include "ui/qt/controls.h"

#include <QFocusEvent>
#include <QFontDatabase>

namespace quelbrim::ui {

void EditBox::focusInEvent(QFocusEvent* event) {
  int caret = cursorPosition();
  QLineEdit::focusInEvent(event);
  // Entering by Tab must not select the text; the caret stays where it was.
  if (hasSelectedText()) {
    deselect();
    setCursorPosition(caret);
  }
}

// A new value changes the text (arrows, typing, setValue); a typed text that
// is no number changes only the editor's text.
HistorySpin::HistorySpin(QWidget* parent) : QSpinBox(parent) {
  connect(this, &QSpinBox::textChanged, this, &HistorySpin::Changed);
  connect(lineEdit(), &QLineEdit::textChanged, this, [this](const QString& text) {
    bool number = false;
    (void)text.trimmed().toInt(&number);
    if (!number) emit Changed();
  });
}

int HistorySpin::ShownValue() const {
  bool ok = false;
  int value = lineEdit()->text().trimmed().toInt(&ok);
  return ok ? value : minimum();
}

QFont WindowFont() {
  static const QString kFamily = QStringLiteral("Lucida Console");
  QFont font = QFontDatabase::families().contains(kFamily)
                   ? QFont(kFamily)
                   : QFontDatabase::systemFont(QFontDatabase::FixedFont);
  font.setPixelSize(11);
  font.setStyleHint(QFont::TypeWriter);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setKerning(false);  // every character one advance wide
  return font;
}

}  // namespace quelbrim::ui
