// LineView: a read-only, non-wrapping view of text lines that lays out only
// what is visible, so that a line of a million digits costs no more to show
// than a short one.
//
// Lines are kept as 8-bit strings, or as a LineSource (ui/logic/view_line.h)
// that makes its characters on demand; a paint draws, for each visible line,
// only the slice of characters that falls inside the viewport (the font is
// fixed-pitch, so a column is a character). Scrolling reaches every
// character: the horizontal scroll bar counts columns. The text can be
// selected with the mouse and copied (Ctrl+C, Ctrl+A, context menu).
//
// A source that is not Readable (a line runs, or the machine moved on) is
// drawn from the copy of the slice last drawn; columns outside it show
// blank until the source is replaced, and a selection that holds it copies
// nothing.
#pragma once

#include <QAbstractScrollArea>

#include <cstddef>
#include <deque>
#include <string>

#include "ui/logic/view_line.h"

namespace quelbrim::ui {

class LineView : public QAbstractScrollArea {
  Q_OBJECT

 public:
  explicit LineView(QWidget* parent = nullptr);

  int LineCount() const { return static_cast<int>(lines_.size()); }
  // The line as it was set (tabs and control characters unexpanded); the
  // whole text of a source line.
  std::string Line(int index) const;
  void SetLine(int index, std::string text);
  void AddLine(std::string text);
  void SetLine(int index, LineSourcePtr source);
  void AddLine(LineSourcePtr source);
  void DeleteLine(int index);
  void Clear();

  // Scrolls up by `lines` lines, keeping the horizontal position.
  void ScrollUp(int lines);
  // First line, leftmost column.
  void ScrollHome();
  // Last line in view, leftmost column.
  void ScrollToEnd();

  // The first line and column in view, the counts that fit, the pixel
  // pitch of a line and the width of a character.
  int FirstVisibleLine();
  int FirstVisibleColumn();
  int VisibleLines() const;
  int VisibleColumns() const;
  int LinePitch() const { return pitch_; }
  double CharWidth() const { return char_width_; }
  // The widest line, in columns.
  std::size_t Widest();

  QString SelectedText() const;
  void SelectAll();
  void CopySelection() const;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void changeEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  struct Entry {
    std::string text;
    std::string shown;  // tabs expanded, control characters blanked; empty
                        // when the text shows as it is
    LineSourcePtr source;     // set for a line made on demand
    std::size_t length = 0;   // the source's length
    mutable std::string kept; // the source's slice last drawn or copied
    mutable std::size_t kept_from = 0;
    const std::string& Display() const { return shown.empty() ? text : shown; }
    std::size_t Width() const { return source ? length : Display().size(); }
    // Characters [from, from + count) as shown, cut at the end.
    std::string Slice(std::size_t from, std::size_t count) const;
  };
  struct Pos {
    int line = 0;
    std::size_t column = 0;
    bool operator<(const Pos& o) const {
      return line != o.line ? line < o.line : column < o.column;
    }
  };

  static Entry MakeEntry(std::string text);
  static Entry MakeEntry(LineSourcePtr source);
  void Put(int index, Entry entry);
  void Changed(std::size_t removed_width, std::size_t added_width);
  void ScheduleBars();
  void UpdateBars();
  void UpdateMetrics();
  Pos PosAt(QPoint point);
  void PaintLine(QPainter& painter, int line, int y, std::size_t first, std::size_t count);

  std::deque<Entry> lines_;
  std::size_t widest_ = 0;
  bool widest_stale_ = false;
  bool bars_stale_ = false;
  bool bars_scheduled_ = false;
  int pitch_ = 11;
  int baseline_ = 9;
  double char_width_ = 7;  // the fixed pitch's advance, fractional
  Pos anchor_, cursor_;
  bool selecting_ = false;
  bool has_selection_ = false;
};

}  // namespace quelbrim::ui
