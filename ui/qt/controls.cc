#include "ui/qt/controls.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QStyleOptionSpinBox>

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

void EditBox::PasteText(const QString& text) {
  static const QRegularExpression kBreak(QStringLiteral("\r\n|\r|\n"));
  if (!text.contains(kBreak)) {
    insert(text);
    return;
  }
  int start = hasSelectedText() ? selectionStart() : cursorPosition();
  int end = hasSelectedText() ? start + static_cast<int>(selectedText().size()) : start;
  QString whole = this->text().left(start) + text + this->text().mid(end);
  emit LinesPasted(whole.split(kBreak));
}

void EditBox::keyPressEvent(QKeyEvent* event) {
  if (event->matches(QKeySequence::Paste)) {
    if (!isReadOnly()) PasteText(QApplication::clipboard()->text(QClipboard::Clipboard));
    return;
  }
  if (event->modifiers() == Qt::NoModifier &&
      (event->key() == Qt::Key_Up || event->key() == Qt::Key_Down)) {
    emit HistoryKey(event->key() == Qt::Key_Up);
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// The middle button pastes the X11 selection.
void EditBox::mouseReleaseEvent(QMouseEvent* event) {
  QClipboard* clipboard = QApplication::clipboard();
  if (event->button() == Qt::MiddleButton && clipboard->supportsSelection() && !isReadOnly()) {
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    PasteText(clipboard->text(QClipboard::Selection));
    return;
  }
  QLineEdit::mouseReleaseEvent(event);
}

// The standard menu, its Paste going through PasteText.
void EditBox::contextMenuEvent(QContextMenuEvent* event) {
  QMenu* menu = createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    if (action->objectName() != QLatin1String("edit-paste")) continue;
    action->disconnect();
    connect(action, &QAction::triggered, this,
            [this] { PasteText(QApplication::clipboard()->text(QClipboard::Clipboard)); });
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

// Files dropped on the box are the window's (it runs them); dropped text is
// pasted.
void EditBox::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasUrls()) {
    event->ignore();
    return;
  }
  QLineEdit::dragEnterEvent(event);
}

void EditBox::dropEvent(QDropEvent* event) {
  if (event->mimeData()->hasUrls() || !event->mimeData()->hasText()) {
    event->ignore();
    return;
  }
  setCursorPosition(cursorPositionAt(event->position().toPoint()));
  PasteText(event->mimeData()->text());
  event->acceptProposedAction();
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

void HistorySpin::mouseReleaseEvent(QMouseEvent* event) {
  QSpinBox::mouseReleaseEvent(event);
  if (event->button() != Qt::LeftButton) return;
  QStyleOptionSpinBox option;
  initStyleOption(&option);
  QStyle::SubControl hit = style()->hitTestComplexControl(
      QStyle::CC_SpinBox, &option, event->position().toPoint(), this);
  if (hit == QStyle::SC_SpinBoxUp || hit == QStyle::SC_SpinBoxDown) emit Picked();
}

char32_t FirstForeignCharacter(const QString& text) {
  for (char32_t c : text.toUcs4()) {
    if (c > 0xFF) return c;
  }
  return 0;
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
