#include "ui/qt/controls.h"

#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>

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

namespace {

// Lucida Console where installed, else the system's fixed-pitch font. Some
// font setups name a family for the fixed font that resolves to glyphs of
// varying width; then the first installed fixed-pitch family serves.
QFont FixedPitchFamily() {
  static const QString kFamily = QStringLiteral("Lucida Console");
  const QStringList families = QFontDatabase::families();
  if (families.contains(kFamily)) return QFont(kFamily);
  QFont system = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  if (QFontInfo(system).fixedPitch()) return system;
  for (const QString& family : families) {
    if (QFontDatabase::isFixedPitch(family)) return QFont(family);
  }
  return system;
}

}  // namespace

QFont WindowFont() {
  QFont font = FixedPitchFamily();
  font.setPixelSize(11);
  font.setStyleHint(QFont::TypeWriter);
  font.setWeight(QFont::Normal);
  font.setItalic(false);
  font.setUnderline(false);
  font.setKerning(false);  // every character one advance wide
  return font;
}

}  // namespace quelbrim::ui
